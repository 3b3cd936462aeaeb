# bike_handling: the first bike's handling figures on the test ground (a plain program, not a
# Google Benchmark): 0-60, top speed, braking, lean, turning circles and the nitro burn.
add_executable(bike_handling ${CMAKE_CURRENT_LIST_DIR}/bike_handling.cpp)
target_link_libraries(bike_handling PRIVATE openmoto_options openmoto_test_options game game_platform engine_physics engine_platform
                                            engine_core engine_log)
target_compile_definitions(bike_handling PRIVATE
  OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
