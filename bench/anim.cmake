# anim_bench: one frame's animation stage of the rider (blends over 17 bones, IK of both
# hands and feet), with and without the IK.
add_executable(anim_bench ${CMAKE_CURRENT_LIST_DIR}/anim_bench.cpp)
target_link_libraries(anim_bench PRIVATE openmoto_options game engine_anim
                                         benchmark::benchmark_main)
target_compile_definitions(anim_bench PRIVATE OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
