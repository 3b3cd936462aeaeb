# engine_render: the desktop window and its OpenGL context.
find_package(SDL2 REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
openmoto_library(engine_render
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/SdlWindow.cpp
  PUBLIC_DEPS engine_log
  PRIVATE_DEPS SDL2::SDL2 PkgConfig::EPOXY)
target_include_directories(engine_render PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
