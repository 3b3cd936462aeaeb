# The script language, the registry, and the subsystems' registrations in a headless game
# (which is why the support objects are linked in).
openmoto_test(game_scenario_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ScenarioRegistryTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScenarioScriptTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScenarioSupportTests.cpp
  DEPS game_scenario game_scenario_support game engine_audio engine_input engine_platform
    engine_log)
target_compile_definitions(game_scenario_tests PRIVATE
  OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
