#include "PeakLimiter.h"

#include <algorithm>

#include <cmath>

namespace engine::audio {

PeakLimiter::PeakLimiter(int sampleRate, float ceiling, float lookAheadSeconds,
                         float releaseSeconds)
    : mCeiling(ceiling),
      mLookAhead(std::max(1, static_cast<int>(std::lround(lookAheadSeconds * sampleRate)))),
      mRelease(std::exp(-1.0f / (releaseSeconds * static_cast<float>(sampleRate)))),
      mDelayed(static_cast<size_t>(mLookAhead) * 2, 0.0f),
      mRequired(static_cast<size_t>(mLookAhead) + 1, 1.0f),
      mPlanned(static_cast<size_t>(mLookAhead) + 1, 1.0f),
      mPlannedSum(static_cast<double>(mLookAhead) + 1.0) {}

void PeakLimiter::Process(std::span<float> interleavedStereo) {
    const size_t window = mRequired.size();
    for (size_t i = 0; i + 1 < interleavedStereo.size(); i += 2) {
        float& left = interleavedStereo[i];
        float& right = interleavedStereo[i + 1];
        mAt = (mAt + 1) % window;
        const float peak = std::max(std::abs(left), std::abs(right));
        mReducing -= mRequired[mAt] < 1.0f ? 1 : 0;
        mRequired[mAt] = peak > mCeiling ? mCeiling / peak : 1.0f;
        mReducing += mRequired[mAt] < 1.0f ? 1 : 0;

        // The frame leaving the look-ahead window is the one played now. The lowest gain any
        // frame within the window needs is planned for it, recovering no faster than the
        // release allows. The gain played is the plan averaged over the window: each of the
        // plans averaged saw the frame being played, so the average is never more than that
        // frame needs, and it glides down over the window instead of stepping.
        const float lowest =
            mReducing > 0 ? *std::min_element(mRequired.begin(), mRequired.end()) : 1.0f;
        const float planned =
            lowest < mLastPlanned ? lowest : lowest + (mLastPlanned - lowest) * mRelease;
        mLastPlanned = planned;
        mPlannedSum += static_cast<double>(planned) - mPlanned[mAt];
        mPlanned[mAt] = planned;
        const auto gain = static_cast<float>(mPlannedSum / static_cast<double>(window));

        mDelayAt = (mDelayAt + 1) % static_cast<size_t>(mLookAhead);
        const size_t slot = mDelayAt * 2;
        const float outLeft = mDelayed[slot];
        const float outRight = mDelayed[slot + 1];
        mDelayed[slot] = left;
        mDelayed[slot + 1] = right;
        if (gain < 1.0f) {
            // The clamp only catches rounding in the running sum.
            left = std::clamp(outLeft * gain, -mCeiling, mCeiling);
            right = std::clamp(outRight * gain, -mCeiling, mCeiling);
        } else {
            left = outLeft;
            right = outRight;
        }
    }
}

}  // namespace engine::audio
