openmoto_test(game_core_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GameConfigTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameManagerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameScenesTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LevelFlowTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapSceneTests.cpp
  DEPS game engine_audio engine_input engine_platform engine_physics engine_log)
target_compile_definitions(game_core_tests PRIVATE
  OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
