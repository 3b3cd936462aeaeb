# Every case generates a whole map: half a minute each under the sanitizers, so they run in
# the optimised pass.
openmoto_test(mapgen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MapGenTests.cpp
  DEPS mapgen_core game_maps game_lanes engine_core engine_log
  LABELS slow)
target_compile_definitions(mapgen_tests PRIVATE OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
