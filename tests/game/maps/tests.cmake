openmoto_test(game_maps_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MapFileTests.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MapRoadProbeTests.cpp
  DEPS game_maps game_lanes engine_log)
