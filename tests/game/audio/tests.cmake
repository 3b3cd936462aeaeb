openmoto_test(game_audio_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SoundManagerTests.cpp
  DEPS game_audio engine_audio engine_core engine_platform engine_log game_persistence)
