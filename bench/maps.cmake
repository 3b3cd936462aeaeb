# map_load: the cost of loading each checked-in map, stage by stage.
add_executable(map_load ${CMAKE_CURRENT_LIST_DIR}/map_load.cpp)
target_link_libraries(map_load PRIVATE openmoto_options game_maps game_lanes engine_core
                                       engine_log)
target_compile_definitions(map_load PRIVATE OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
