# The rider on the test ground: riding, crashing, respawning.
openmoto_test(game_rider_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BikeAnimationTests.cpp
  DEPS game engine_audio_synth engine_anim engine_physics engine_core engine_log)
target_compile_definitions(game_rider_tests PRIVATE
  OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
