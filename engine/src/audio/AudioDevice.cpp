/*
 * Chooses where voices are sent: the OpenAL device if it opens, otherwise a null device that
 * discards what it is given, so callers get an object either way.
 */
#include "engine/audio/AudioDevice.h"

#include "engine/audio/OpenAlDevice.h"
#include "engine/log/Log.h"

namespace engine::audio {

namespace {

class NullAudioDevice final : public AudioDevice {
public:
    std::string_view GetName() const override { return "null device (no sound output)"; }
    void Submit(std::span<const VoiceState>, std::span<const VoiceEnd>) override {}
};

}  // namespace

std::unique_ptr<AudioDevice> CreateNullAudioDevice() {
    return std::make_unique<NullAudioDevice>();
}

std::unique_ptr<AudioDevice> CreateDefaultAudioDevice(bool headless) {
    // A headless run wants no sound, so it skips both the device and the warning.
    if (!headless) {
        if (std::unique_ptr<OpenAlDevice> device = OpenAlDevice::Open()) {
            return device;
        }
        log::Warning("Audio: no sound device; the game runs silent");
    }
    return CreateNullAudioDevice();
}

}  // namespace engine::audio
