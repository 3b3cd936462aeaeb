find_package(SDL2 REQUIRED)
openmoto_test(game_input_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ControllerRumbleTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InputManagerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OnScreenControlsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SdlPadTests.cpp
  DEPS game engine_input engine_ui engine_core engine_log
    SDL2::SDL2)
target_compile_definitions(game_input_tests PRIVATE
  OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
