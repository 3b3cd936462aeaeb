openmoto_test(engine_render_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CullingTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GeometryTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlatformTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RendererTests.cpp
  DEPS engine_render engine_platform SDL2::SDL2)
# The translation of SDL events is private to the library; the tests reach into its folder.
target_include_directories(engine_render_tests PRIVATE ${PROJECT_SOURCE_DIR}/engine/src/render)

# Runs the demo under Xvfb (skipped where xvfb-run is missing).
openmoto_test(engine_render_xvfb_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DemoScreenshotTest.cpp
  DEPS engine_render)
target_compile_definitions(engine_render_xvfb_tests PRIVATE OPENMOTO_BINARY="$<TARGET_FILE:openmoto>")
add_dependencies(engine_render_xvfb_tests openmoto)
