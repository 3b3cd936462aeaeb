# render_bench: a city block of 5 000 shadowed boxes drawn at 1280×720 (needs a display, e.g.
# xvfb-run), culling and batching alone, and the headless layout of 500 widgets.
add_executable(render_bench ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp)
target_link_libraries(render_bench PRIVATE openmoto_options engine_render engine_ui
                                           benchmark::benchmark_main)
