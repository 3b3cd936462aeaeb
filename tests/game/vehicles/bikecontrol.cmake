openmoto_test(game_bikecontrol_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BikeControlTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BikeControlRideTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BikeControlEffectsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BikeControlTuningTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BikeControlSoundTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BikeControlScenarioTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BikeControlFiguresTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BikeAutopilotTests.cpp
  DEPS game_scenario game_scenario_support game engine_physics engine_audio engine_render engine_core engine_log engine_audio_synth
    nlohmann_json::nlohmann_json)
target_compile_definitions(game_bikecontrol_tests PRIVATE
  OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
