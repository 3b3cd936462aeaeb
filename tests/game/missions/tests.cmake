openmoto_test(game_missions_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MissionCatalogueTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MissionManagerTests.cpp
  DEPS game engine_audio engine_input engine_platform engine_physics engine_log)
target_compile_definitions(game_missions_tests PRIVATE
  OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
