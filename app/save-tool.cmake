# openmoto-save: prints the save slots of a data folder as JSON, for players and support.
add_executable(openmoto-save ${CMAKE_CURRENT_LIST_DIR}/openmoto-save.cpp)
target_link_libraries(openmoto-save PRIVATE openmoto_options game_persistence engine_platform
                                            engine_log CLI11::CLI11)
