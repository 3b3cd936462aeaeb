openmoto_test(game_bikecontrol_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BikeControlTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BikeControlRideTests.cpp
  DEPS game engine_physics engine_audio engine_render engine_core)
