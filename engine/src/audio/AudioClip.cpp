#include "engine/audio/AudioClip.h"

#include "engine/log/Log.h"

#include <cmath>

namespace engine::audio {

AudioClip::AudioClip(Key, std::string name, int sampleRate, int channels,
                     std::vector<float> samples)
    : mName(std::move(name)),
      mSampleRate(sampleRate),
      mChannels(channels),
      mFrameCount(static_cast<int64_t>(samples.size()) / channels),
      mSamples(std::move(samples)) {}

std::shared_ptr<const AudioClip> AudioClip::Create(std::string name, int sampleRate, int channels,
                                                   std::vector<float> samples) {
    if (channels != 1 && channels != 2) {
        log::Error("Audio clip '{}': {} channels; only mono and stereo are supported", name,
                   channels);
        return nullptr;
    }
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
        log::Error("Audio clip '{}': sample rate {} Hz is outside {}..{}", name, sampleRate,
                   kMinSampleRate, kMaxSampleRate);
        return nullptr;
    }
    if (samples.size() % static_cast<size_t>(channels) != 0) {
        log::Error("Audio clip '{}': {} samples do not make whole {}-channel frames", name,
                   samples.size(), channels);
        return nullptr;
    }
    size_t bad = 0;
    for (float& s : samples) {
        if (!std::isfinite(s)) {
            s = 0.0f;
            ++bad;
        }
    }
    if (bad > 0) {
        log::Warning("Audio clip '{}': {} non-finite samples replaced by silence", name, bad);
    }
    return std::make_shared<const AudioClip>(Key{}, std::move(name), sampleRate, channels,
                                             std::move(samples));
}

std::shared_ptr<const AudioClip> AudioClip::CreateFromInt16(std::string name, int sampleRate,
                                                            int channels,
                                                            std::span<const int16_t> samples) {
    std::vector<float> converted(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        converted[i] = static_cast<float>(samples[i]) / 32768.0f;
    }
    return Create(std::move(name), sampleRate, channels, std::move(converted));
}

}  // namespace engine::audio
