openmoto_test(game_persistence_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/NrbfTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SaveDataManagerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SaveInspectorTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SaveSettingsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SlotTextTests.cpp
  DEPS game_persistence engine_platform engine_log SQLite::SQLite3)
target_compile_definitions(game_persistence_tests PRIVATE
  OPENMOTO_PERSISTENCE_FIXTURES="${CMAKE_CURRENT_LIST_DIR}"
  OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content"
  OPENMOTO_SAVE_TOOL="$<TARGET_FILE:openmoto-save>")
add_dependencies(game_persistence_tests openmoto-save)

# The fuzz target needs clang's libFuzzer; see docs/fuzzing.md.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  include(${PROJECT_SOURCE_DIR}/tests/fuzz/fuzz.cmake)
endif()
