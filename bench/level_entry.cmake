# level_entry: what entering a free ride costs beyond its fixed waits (the frames of the
# entry, headless, on a manual clock), and the wall time of a headless launch of the game
# to its main menu and to riding on map 0.
add_executable(level_entry ${CMAKE_CURRENT_LIST_DIR}/level_entry.cpp)
target_link_libraries(level_entry PRIVATE openmoto_options game engine_physics engine_audio
                                          engine_input engine_platform engine_core engine_log
                                          benchmark::benchmark_main)
target_compile_definitions(level_entry PRIVATE
  OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content"
  OPENMOTO_GAME="$<TARGET_FILE:openmoto>")
add_dependencies(level_entry openmoto)
