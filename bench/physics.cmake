# physics_bench: one physics step of the bike on a ground mesh, alone and among traffic.
add_executable(physics_bench ${CMAKE_CURRENT_LIST_DIR}/physics_bench.cpp)
target_link_libraries(physics_bench PRIVATE openmoto_options engine_physics
                                            benchmark::benchmark_main)
