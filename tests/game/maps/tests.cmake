openmoto_test(game_maps_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MapFileTests.cpp
  DEPS game_maps engine_log)
