openmoto_test(game_platform_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/JarLoaderTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OpenUrlTests.cpp
  DEPS game_platform engine_core engine_log engine_render)
