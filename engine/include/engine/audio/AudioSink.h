#pragma once

#include <span>

namespace engine::audio {

/// Receives the engine's own mix as time passes: interleaved stereo floats at the
/// AudioSystem's output rate (a WAV recorder, a test's capture).
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void Write(std::span<const float> interleavedStereo) = 0;
};

}  // namespace engine::audio
