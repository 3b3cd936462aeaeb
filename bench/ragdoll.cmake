# ragdoll_bench: one physics step of the rider's ragdoll tumbling on the test ground.
add_executable(ragdoll_bench ${CMAKE_CURRENT_LIST_DIR}/ragdoll_bench.cpp)
target_link_libraries(ragdoll_bench PRIVATE openmoto_options game engine_physics engine_render
                                            engine_core benchmark::benchmark_main)
