# engine_render: the desktop window and its events, meshes, materials, cameras, lights,
# particles, skid strips and the renderer with its OpenGL and null backends.
find_package(SDL2 REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
openmoto_library(engine_render
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/Camera.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/DrawList2D.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/GlBackend.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/Image.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/Light.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/MeshBuilder.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/MeshRenderer.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/ParticleEmitter.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/RenderQuality.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/Renderer.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/Resources.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/SdlEvents.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/SdlWindow.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/SkidStrip.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/render/WindowSettings.cpp
  PUBLIC_DEPS engine_core engine_platform engine_input engine_log
  PRIVATE_DEPS SDL2::SDL2 PkgConfig::EPOXY PkgConfig::STB)
target_include_directories(engine_render PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
