openmoto_test(game_maps_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MapFileTests.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MapMesherTests.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MapRoadProbeTests.cpp
  DEPS game_maps game_lanes engine_log)
target_compile_definitions(game_maps_tests PRIVATE
  OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
