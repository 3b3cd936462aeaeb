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
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/ClipLoader.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/Decibels.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/OpenAlDevice.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/PeakLimiter.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/WavFile.cpp
  PUBLIC_DEPS engine_core engine_log
  PRIVATE_DEPS OpenAL::OpenAL Threads::Threads)
target_include_directories(engine_audio PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)

# engine_audio_synth: oscillators, envelopes, noise, filters and a step sequencer, and the
# clip library that makes named sounds from a JSON catalogue of recipes. The shipped
# catalogue is compiled in as the fallback for a damaged one.
set(OPENMOTO_CLIP_CATALOGUE ${PROJECT_SOURCE_DIR}/content/audio/clips.json)
set(_builtin_clips ${CMAKE_CURRENT_BINARY_DIR}/generated/audio/BuiltInClips.cpp)
add_custom_command(
  OUTPUT ${_builtin_clips}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${OPENMOTO_CLIP_CATALOGUE} -DOUTPUT=${_builtin_clips}
          -DNAMESPACE=engine::audio::synth::detail -DFUNCTION=BuiltInCatalogueText
          -P ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/EmbedText.cmake
  DEPENDS ${OPENMOTO_CLIP_CATALOGUE} ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/EmbedText.cmake
  COMMENT "Embedding the audio clip catalogue")
openmoto_library(engine_audio_synth
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/synth/ClipLibrary.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/synth/ClipParams.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/synth/EffectRecipes.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/synth/Envelope.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/synth/Filter.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/synth/InterfaceRecipes.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/synth/MusicRecipe.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/synth/Noise.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/synth/Oscillator.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/synth/RecipeTools.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/synth/Sequencer.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/src/audio/synth/VehicleRecipes.cpp
    ${_builtin_clips}
  PUBLIC_DEPS engine_audio
  PRIVATE_DEPS engine_log nlohmann_json::nlohmann_json Threads::Threads)

# The clip tool lives with the tools but builds from here, beside the library it measures.
include(${PROJECT_SOURCE_DIR}/tools/render-audio/render-audio.cmake)
