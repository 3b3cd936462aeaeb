# render_bench: a city block of 5 000 shadowed boxes drawn at 1280×720 (needs a display, e.g.
# xvfb-run), culling and batching alone, and the headless layout of 500 widgets.
add_executable(render_bench ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp)
target_link_libraries(render_bench PRIVATE openmoto_options engine_render engine_ui
                                           benchmark::benchmark_main)

# render_frames: a scene's cost per frame in the game's own loop (menu, demo, the city
# stand-in or any game scene); needs a display, e.g. xvfb-run. Built with the app's service
# and session sources so that it runs the game's scenes as the game does.
add_executable(render_frames ${CMAKE_CURRENT_LIST_DIR}/render_frames.cpp
                             ${PROJECT_SOURCE_DIR}/app/AppServices.cpp
                             ${PROJECT_SOURCE_DIR}/app/GameSession.cpp
                             ${PROJECT_SOURCE_DIR}/app/demo/DemoScene.cpp)
target_include_directories(render_frames PRIVATE ${PROJECT_SOURCE_DIR}/app)
target_compile_definitions(render_frames PRIVATE
                           OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
target_link_libraries(render_frames PRIVATE openmoto_options engine_core engine_platform
                                            engine_render engine_ui engine_input engine_audio
                                            engine_audio_synth engine_physics game
                                            game_scenario_support CLI11::CLI11)
