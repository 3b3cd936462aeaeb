# audio_bench: the audio service's cost per frame with many sounds, and clip making.
add_executable(audio_bench ${CMAKE_CURRENT_LIST_DIR}/audio_bench.cpp)
target_link_libraries(audio_bench PRIVATE openmoto_options engine_audio_synth engine_log
                                          benchmark::benchmark_main)
