/*
 * Holds a sound as float samples, given at creation or made on first demand by a maker function.
 * The factories check their input and return null when it is unusable, so callers must test the
 * result. LoadAudioData takes a deferred clip from Unloaded through Loading to Loaded or Failed; a
 * lock lets one thread do the work while others wait, and the atomic state publishes the result.
 */
#include "engine/audio/AudioClip.h"

#include "engine/log/Log.h"

#include <cmath>

namespace engine::audio {

namespace {

bool SampleRateIsValid(const std::string& name, int sampleRate) {
    if (sampleRate < AudioClip::kMinSampleRate || sampleRate > AudioClip::kMaxSampleRate) {
        log::Error("Audio clip '{}': sample rate {} Hz is outside {}..{}", name, sampleRate,
                   AudioClip::kMinSampleRate, AudioClip::kMaxSampleRate);
        return false;
    }
    return true;
}

bool ChannelsAreValid(const std::string& name, int channels) {
    if (channels != 1 && channels != 2) {
        log::Error("Audio clip '{}': {} channels; only mono and stereo are supported", name,
                   channels);
        return false;
    }
    return true;
}

/// Repairs what can be repaired.
bool SamplesAreValid(const std::string& name, int channels, std::vector<float>& samples) {
    // The channel count must have passed ChannelsAreValid first, since 0 would divide by zero
    // here. With 2 channels, 5 samples leave half a frame over and are refused.
    if (samples.size() % static_cast<size_t>(channels) != 0) {
        log::Error("Audio clip '{}': {} samples do not make whole {}-channel frames", name,
                   samples.size(), channels);
        return false;
    }
    size_t bad = 0;
    for (float& s : samples) {
        // A NaN or infinity would spoil any sum it is mixed into, so it becomes silence and the
        // clip stays usable.
        if (!std::isfinite(s)) {
            s = 0.0f;
            ++bad;
        }
    }
    if (bad > 0) {
        log::Warning("Audio clip '{}': {} non-finite samples replaced by silence", name, bad);
    }
    return true;
}

}  // namespace

// The frame count is read from samples before they are moved away, so mFrameCount has to stay
// declared ahead of mSamples.
AudioClip::AudioClip(Key, std::string name, int sampleRate, int channels,
                     std::vector<float> samples)
    : mName(std::move(name)),
      mSampleRate(sampleRate),
      mChannels(channels),
      mFrameCount(static_cast<int64_t>(samples.size()) / channels),
      mSamples(std::move(samples)),
      mState(LoadState::Loaded) {}

AudioClip::AudioClip(Key, std::string name, int sampleRate, Maker make)
    : mName(std::move(name)),
      mSampleRate(sampleRate),
      mState(LoadState::Unloaded),
      mMake(std::move(make)) {}

AudioClip::~AudioClip() = default;

std::shared_ptr<const AudioClip> AudioClip::Create(std::string name, int sampleRate, int channels,
                                                   std::vector<float> samples) {
    if (!ChannelsAreValid(name, channels) || !SampleRateIsValid(name, sampleRate) ||
        !SamplesAreValid(name, channels, samples)) {
        return nullptr;
    }
    return std::make_shared<const AudioClip>(Key{}, std::move(name), sampleRate, channels,
                                             std::move(samples));
}

std::shared_ptr<const AudioClip> AudioClip::CreateFromInt16(std::string name, int sampleRate,
                                                            int channels,
                                                            std::span<const int16_t> samples) {
    std::vector<float> converted(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Dividing by 32768 maps -32768 to exactly -1.0 and 16384 to 0.5; the largest input,
        // 32767, lands just below 1.0.
        converted[i] = static_cast<float>(samples[i]) / 32768.0f;
    }
    return Create(std::move(name), sampleRate, channels, std::move(converted));
}

std::shared_ptr<const AudioClip> AudioClip::CreateDeferred(std::string name, int sampleRate,
                                                           Maker make) {
    if (!SampleRateIsValid(name, sampleRate)) {
        return nullptr;
    }
    return std::make_shared<const AudioClip>(Key{}, std::move(name), sampleRate, std::move(make));
}

bool AudioClip::LoadAudioData() const {
    if (const LoadState state = GetLoadState();
        state == LoadState::Loaded || state == LoadState::Failed) {
        return state == LoadState::Loaded;
    }
    // Whoever comes second waits here for the first to finish.
    std::lock_guard lock(mLoading);
    // The state may have changed while waiting for the lock, so it is read again; otherwise the
    // maker could run twice.
    if (GetLoadState() != LoadState::Unloaded) {
        return IsLoaded();
    }
    mState.store(LoadState::Loading, std::memory_order_release);
    Data data = mMake ? mMake() : Data{};
    mMake = nullptr;  // let go of whatever the maker held
    if (!ChannelsAreValid(mName, data.Channels) ||
        !SamplesAreValid(mName, data.Channels, data.Samples)) {
        // Failed is final: the maker has been dropped, and later calls return false from the first
        // check.
        mState.store(LoadState::Failed, std::memory_order_release);
        return false;
    }
    mChannels = data.Channels;
    mFrameCount = static_cast<int64_t>(data.Samples.size()) / data.Channels;
    mSamples = std::move(data.Samples);
    // Stored last and with release order, so that a thread which acquires Loaded also sees the
    // channels, frame count and samples written above.
    mState.store(LoadState::Loaded, std::memory_order_release);
    return true;
}

}  // namespace engine::audio
