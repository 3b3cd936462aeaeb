#pragma once

#include <span>
#include <vector>

namespace engine::audio {

/// The master bus's guard: keeps an interleaved stereo mix within a ceiling. It looks a
/// millisecond ahead, so the gain is already down when a loud peak arrives: no sample goes
/// beyond the ceiling and none is flattened against it. The gain then recovers smoothly;
/// both channels share it, so the stereo picture stays. A mix that never reaches the ceiling
/// comes out sample for sample as it went in, only that much later.
class PeakLimiter {
public:
    /// `ceiling` linear (1 = full scale); times in seconds.
    explicit PeakLimiter(int sampleRate, float ceiling = 1.0f, float lookAheadSeconds = 0.001f,
                         float releaseSeconds = 0.1f);

    /// In place: what comes out is the input of GetDelayFrames() frames earlier, limited.
    void Process(std::span<float> interleavedStereo);
    int GetDelayFrames() const { return mLookAhead; }

private:
    float mCeiling;
    int mLookAhead;                // frames
    float mRelease;                // how much of the way back to full gain is left after a frame
    std::vector<float> mDelayed;   // the last mLookAhead frames, interleaved
    std::vector<float> mRequired;  // the gain each of the last mLookAhead + 1 frames needs
    int mReducing = 0;             // how many of those need less than full gain
    std::vector<float> mPlanned;   // the gain planned for each of those frames
    double mPlannedSum;
    float mLastPlanned = 1.0f;
    size_t mAt = 0;       // ring position of the newest frame in mRequired and mPlanned
    size_t mDelayAt = 0;  // and in mDelayed
};

}  // namespace engine::audio
