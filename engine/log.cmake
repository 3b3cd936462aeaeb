# engine_log: the engine's log; every other area links it.
openmoto_library(engine_log
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/src/log/Log.cpp
  PUBLIC_DEPS fmt::fmt
  PRIVATE_DEPS spdlog::spdlog)
target_include_directories(engine_log PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
