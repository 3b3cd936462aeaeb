# engine_platform: preference stores and the persistent data folder.
openmoto_library(engine_platform
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/ContentFolder.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/DataFolder.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/MemoryPreferenceStore.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/SqlitePreferenceStore.cpp
  PUBLIC_DEPS engine_log
  PRIVATE_DEPS SQLite::SQLite3)
target_include_directories(engine_platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
