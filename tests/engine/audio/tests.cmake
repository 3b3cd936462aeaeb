openmoto_test(engine_audio_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AudioMixerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AudioRenderTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AudioSourceTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClipLoadingTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OpenAlDeviceTests.cpp
  DEPS engine_audio)

openmoto_test(engine_audio_synth_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ClipLibraryTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SynthTests.cpp
  DEPS engine_audio_synth)
