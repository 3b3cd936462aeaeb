# persistence_bench: cost of writing and reading save slots.
add_executable(persistence_bench ${CMAKE_CURRENT_LIST_DIR}/persistence_bench.cpp)
target_link_libraries(persistence_bench PRIVATE openmoto_options game_persistence engine_platform
                                                engine_log benchmark::benchmark_main)
