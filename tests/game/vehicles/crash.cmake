openmoto_test(game_crash_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RagdollTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CrashHandlerTests.cpp
  DEPS game engine_physics engine_core engine_log)
