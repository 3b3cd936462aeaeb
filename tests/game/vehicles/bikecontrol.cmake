openmoto_test(game_bikecontrol_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BikeControlTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BikeControlRideTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BikeControlEffectsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BikeControlTuningTests.cpp
  DEPS game engine_physics engine_audio engine_render engine_core engine_log)
target_compile_definitions(game_bikecontrol_tests PRIVATE
  OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
