# game_scenario: the scripted runs (openmoto --script) that drive the game deterministically
# and print its state.
openmoto_library(game_scenario
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ScenarioCalls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScenarioDump.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScenarioRunner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScenarioScript.cpp
  PUBLIC_DEPS engine_core
  PRIVATE_DEPS game engine_audio engine_input engine_log engine_render engine_ui
    nlohmann_json::nlohmann_json)
target_include_directories(game_scenario PUBLIC ${PROJECT_SOURCE_DIR})
