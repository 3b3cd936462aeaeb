openmoto_test(game_ui_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ButtonHandlerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FreeRideScreensTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GraphicsTierButtonTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PopupTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScreenManagerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ToastTests.cpp
  DEPS game engine_audio engine_platform engine_ui engine_render
    engine_log)
