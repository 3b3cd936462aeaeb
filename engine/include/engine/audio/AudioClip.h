#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace engine::audio {

/// A sound held in memory: interleaved float samples in [-1, 1], mono or stereo. Immutable
/// once made and shared between the sources that play it.
///
/// A clip can also be handed out before its samples exist (CreateDeferred), so that making
/// a long one holds up no frame: sources may play it at once and are heard once it is
/// loaded. Until then it has no frames. Loading is safe from any thread.
class AudioClip {
    struct Key {};

public:
    static constexpr int kMinSampleRate = 1000;
    static constexpr int kMaxSampleRate = 192000;

    enum class LoadState { Unloaded, Loading, Loaded, Failed };

    /// What the maker of a deferred clip hands over.
    struct Data {
        int Channels = 1;
        std::vector<float> Samples;
    };
    /// Makes a deferred clip's samples; may run on any thread, once.
    using Maker = std::function<Data()>;

    /// Null (logged) for a channel count other than 1 or 2, a sample rate outside
    /// [kMinSampleRate, kMaxSampleRate] or a sample count that is not a whole number of
    /// frames. Non-finite samples are replaced by 0 with a warning.
    static std::shared_ptr<const AudioClip> Create(std::string name, int sampleRate, int channels,
                                                   std::vector<float> samples);
    /// The same from 16-bit PCM (full scale = 1).
    static std::shared_ptr<const AudioClip> CreateFromInt16(std::string name, int sampleRate,
                                                            int channels,
                                                            std::span<const int16_t> samples);
    /// A clip whose samples `make` gives on the first LoadAudioData. Null (logged) for a bad
    /// sample rate; what `make` gives is checked as Create checks it, and a clip whose data
    /// fails the check is Failed (logged) and stays silent.
    static std::shared_ptr<const AudioClip> CreateDeferred(std::string name, int sampleRate,
                                                           Maker make);

    AudioClip(Key, std::string name, int sampleRate, int channels, std::vector<float> samples);
    AudioClip(Key, std::string name, int sampleRate, Maker make);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& GetName() const { return mName; }
    /// Frames per second.
    int GetSampleRate() const { return mSampleRate; }
    /// 1 (mono) or 2 (stereo, left first); 1 until loaded.
    int GetChannels() const { return IsLoaded() ? mChannels : 1; }
    /// Samples per channel; 0 until loaded.
    int64_t GetFrameCount() const { return IsLoaded() ? mFrameCount : 0; }
    /// Seconds; 0 until loaded.
    double GetLength() const { return static_cast<double>(GetFrameCount()) / mSampleRate; }
    /// Interleaved samples, GetFrameCount() * GetChannels() of them; none until loaded.
    std::span<const float> GetSamples() const {
        return IsLoaded() ? std::span<const float>(mSamples) : std::span<const float>();
    }

    LoadState GetLoadState() const { return mState.load(std::memory_order_acquire); }
    bool IsLoaded() const { return GetLoadState() == LoadState::Loaded; }
    /// Makes the samples now on this thread, or waits for the thread already making them.
    /// True when the clip has its samples (at once for a clip made with them).
    bool LoadAudioData() const;

private:
    std::string mName;
    int mSampleRate;
    // Written once, before the state turns Loaded, and never again.
    mutable int mChannels = 1;
    mutable int64_t mFrameCount = 0;
    mutable std::vector<float> mSamples;
    mutable std::atomic<LoadState> mState;
    mutable std::mutex mLoading;
    mutable Maker mMake;
};

}  // namespace engine::audio
