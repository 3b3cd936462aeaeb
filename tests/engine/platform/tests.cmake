openmoto_test(engine_platform_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ContentFolderTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataFolderTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LogTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreferenceStoreTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SqlitePreferenceStoreTests.cpp
  DEPS engine_platform engine_log SQLite::SQLite3)
