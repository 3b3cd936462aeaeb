#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace engine::audio {

class AudioClip;

/// What a device is told about one sound each frame. Gains and pitch are final: the
/// AudioSystem has already applied volumes, mixer groups, distance and direction.
struct VoiceState {
    /// New for every start of a sound; a device keeps its own playback per id.
    uint64_t Id = 0;
    std::shared_ptr<const AudioClip> Clip;
    /// Seconds into the clip where the engine's playback stands.
    double Position = 0.0;
    /// Linear gain of the left and right output; a mono clip plays into both.
    float Gains[2] = {1.0f, 1.0f};
    /// Playback-rate factor; 0 holds the sound.
    float Pitch = 1.0f;
    bool Loop = false;
    bool Paused = false;
};

/// A sound that left the engine's playback since the previous frame.
struct VoiceEnd {
    uint64_t Id = 0;
    /// Reached the end of its clip (a device may let its own copy finish) rather than stopped.
    bool Finished = false;
};

/// Where sound goes: a sound card (OpenAL) or nowhere (the null device). The engine's
/// playback state is the truth; a device follows it once per frame.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    /// For logs: "OpenAL Soft: ...", "null".
    virtual std::string_view GetName() const = 0;
    /// Called once per frame with every sound that plays or is paused, and those that ended.
    virtual void Submit(std::span<const VoiceState> voices, std::span<const VoiceEnd> ended) = 0;
};

/// A device that plays nothing; the engine's playback state advances as with a sound card.
std::unique_ptr<AudioDevice> CreateNullAudioDevice();

/// The machine's sound card through OpenAL Soft, or the null device (logged) when there is
/// none or `headless` is set.
std::unique_ptr<AudioDevice> CreateDefaultAudioDevice(bool headless);

}  // namespace engine::audio
