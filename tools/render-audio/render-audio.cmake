# render-audio: renders and measures the synthesised clips (see main.cpp).
add_executable(render-audio ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(render-audio PRIVATE openmoto_options engine_audio_synth engine_log
                      CLI11::CLI11)
