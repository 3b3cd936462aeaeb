# persistence_fuzz: libFuzzer target for stored slot texts and the save record reader.
# Clang only; build and run it as docs/fuzzing.md describes.
add_executable(persistence_fuzz ${CMAKE_CURRENT_LIST_DIR}/SaveSlotFuzzer.cpp)
target_link_libraries(persistence_fuzz PRIVATE openmoto_options game_persistence engine_platform
                                               engine_log)
target_compile_options(persistence_fuzz PRIVATE -fsanitize=fuzzer)
target_link_options(persistence_fuzz PRIVATE -fsanitize=fuzzer)
