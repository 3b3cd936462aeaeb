openmoto_test(game_audio_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SoundClipsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundManagerTests.cpp
  DEPS game engine_audio engine_audio_synth engine_core engine_input engine_platform engine_log)
target_compile_definitions(game_audio_tests PRIVATE
  OPENMOTO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")

# Renders the music change and the interface sounds' levels with the shipped synthesised
# clips, and keeps the WAV of the music change.
openmoto_test(game_audio_render_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/InterfaceMixTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MusicChangeTests.cpp
  DEPS game engine_audio engine_audio_synth engine_core engine_platform)
target_compile_definitions(game_audio_render_tests PRIVATE
  OPENMOTO_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
