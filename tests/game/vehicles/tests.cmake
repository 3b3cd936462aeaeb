openmoto_test(game_vehicles_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BikeModelTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RiderModelTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RosterRideTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RosterTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TestRiderTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TestGroundTests.cpp
  DEPS game engine_audio engine_input engine_platform engine_render engine_physics engine_core
    engine_log)
target_compile_definitions(game_vehicles_tests PRIVATE
  OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
