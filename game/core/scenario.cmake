# game_scenario: the scripted runs (openmoto --script) that drive the game deterministically.
openmoto_library(game_scenario
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ScenarioScript.cpp)
target_include_directories(game_scenario PUBLIC ${PROJECT_SOURCE_DIR})
