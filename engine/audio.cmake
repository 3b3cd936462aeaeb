# engine_audio: clips, sources, listener, mixers, the audio service with its OpenAL Soft and
# null devices, and WAV recording of the engine's own mix.
find_package(OpenAL REQUIRED)
openmoto_library(engine_audio
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/AudioClip.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/AudioDevice.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/AudioListener.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/AudioMixer.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/AudioMixerGroup.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/AudioSource.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/AudioSystem.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/Decibels.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/OpenAlDevice.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/WavFile.cpp
  PUBLIC_DEPS engine_core engine_log
  PRIVATE_DEPS OpenAL::OpenAL)
target_include_directories(engine_audio PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
