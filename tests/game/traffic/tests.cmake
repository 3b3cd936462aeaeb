openmoto_test(game_lanes_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CurveTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LaneNetworkTests.cpp
  DEPS game_lanes engine_physics engine_core engine_log)
