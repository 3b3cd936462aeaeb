#pragma once

#include "engine/audio/AudioDevice.h"

#include <memory>
#include <span>
#include <string>

namespace engine::audio {

/// Plays the engine's sounds through OpenAL Soft, taking each sound's left and right gains
/// and pitch from the engine every frame, so that it sounds as the engine's own mix.
class OpenAlDevice final : public AudioDevice {
    struct Key {};

public:
    struct Impl;

    /// The default output device; null (logged) when the machine has none.
    static std::unique_ptr<OpenAlDevice> Open();
    /// A device that makes samples only when Render asks, at `sampleRate`; null (logged) when
    /// OpenAL Soft lacks the loopback extension.
    static std::unique_ptr<OpenAlDevice> OpenLoopback(int sampleRate);

    OpenAlDevice(Key, std::unique_ptr<Impl> impl);
    ~OpenAlDevice() override;

    std::string_view GetName() const override;
    void Submit(std::span<const VoiceState> voices, std::span<const VoiceEnd> ended) override;
    /// Loopback devices only: fills interleaved stereo floats. False on a playback device.
    bool Render(std::span<float> interleavedStereo);
    /// OpenAL sources in use (playing, paused or finishing); a mono sound uses two.
    size_t GetActiveSourceCount() const;

private:
    std::unique_ptr<Impl> mImpl;
};

}  // namespace engine::audio
