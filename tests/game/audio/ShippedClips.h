#pragma once

#include "engine/audio/synth/ClipLibrary.h"

namespace openmoto::testing {

/// The shipped catalogue, one library for every test of the binary: synthesising the music
/// loops is the slow part, so each clip is made once.
inline engine::audio::synth::ClipLibrary& ShippedClips() {
    static engine::audio::synth::ClipLibrary library = engine::audio::synth::ClipLibrary::BuiltIn();
    return library;
}

}  // namespace openmoto::testing
