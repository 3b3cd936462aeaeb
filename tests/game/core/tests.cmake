openmoto_test(game_scenario_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ScenarioScriptTests.cpp
  DEPS game_scenario)
