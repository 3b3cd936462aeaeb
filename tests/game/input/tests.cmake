find_package(SDL2 REQUIRED)
openmoto_test(game_input_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/InputManagerTests.cpp
  DEPS game_input game_core game_ui game_platform engine_input engine_ui engine_core engine_log
    SDL2::SDL2)
