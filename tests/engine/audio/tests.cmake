openmoto_test(engine_audio_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AudioSourceTests.cpp
  DEPS engine_audio)
