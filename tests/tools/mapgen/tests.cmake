openmoto_test(mapgen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MapGenTests.cpp
  DEPS mapgen_core game_maps game_lanes engine_core engine_log)
target_compile_definitions(mapgen_tests PRIVATE OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
