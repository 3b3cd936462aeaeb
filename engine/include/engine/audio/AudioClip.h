#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine::audio {

/// A sound held in memory: interleaved float samples in [-1, 1], mono or stereo. Immutable
/// once made and shared between the sources that play it.
class AudioClip {
    struct Key {};

public:
    static constexpr int kMinSampleRate = 1000;
    static constexpr int kMaxSampleRate = 192000;

    /// Null (logged) for a channel count other than 1 or 2, a sample rate outside
    /// [kMinSampleRate, kMaxSampleRate] or a sample count that is not a whole number of
    /// frames. Non-finite samples are replaced by 0 with a warning.
    static std::shared_ptr<const AudioClip> Create(std::string name, int sampleRate, int channels,
                                                   std::vector<float> samples);
    /// The same from 16-bit PCM (full scale = 1).
    static std::shared_ptr<const AudioClip> CreateFromInt16(std::string name, int sampleRate,
                                                            int channels,
                                                            std::span<const int16_t> samples);

    AudioClip(Key, std::string name, int sampleRate, int channels, std::vector<float> samples);

    const std::string& GetName() const { return mName; }
    /// Frames per second.
    int GetSampleRate() const { return mSampleRate; }
    /// 1 (mono) or 2 (stereo, left first).
    int GetChannels() const { return mChannels; }
    /// Samples per channel.
    int64_t GetFrameCount() const { return mFrameCount; }
    /// Seconds.
    double GetLength() const { return static_cast<double>(mFrameCount) / mSampleRate; }
    /// Interleaved samples, GetFrameCount() * GetChannels() of them.
    std::span<const float> GetSamples() const { return mSamples; }

private:
    std::string mName;
    int mSampleRate;
    int mChannels;
    int64_t mFrameCount;
    std::vector<float> mSamples;
};

}  // namespace engine::audio
