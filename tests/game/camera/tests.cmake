openmoto_test(game_camera_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CameraManagerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CameraOverlayTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WaterDetectionTests.cpp
  DEPS game engine_platform engine_physics engine_render engine_ui engine_log)
