#include "engine/core/Time.h"

#include "engine/core/Clock.h"

#include <algorithm>

namespace engine {

double Time::GetRealtimeSinceStartup() const {
    return mClock != nullptr ? mClock->Now() - mStartReal : 0.0;
}

void Time::SetTimeScale(float scale) {
    mTimeScale = std::max(0.0f, scale);
}

void Time::SetFixedDeltaTime(float seconds) {
    // A zero or negative step would make the fixed-step loop spin forever.
    mFixedDeltaTime = std::max(seconds, 1e-4f);
    mMaximumDeltaTime = std::max(mMaximumDeltaTime, mFixedDeltaTime);
}

void Time::SetMaximumDeltaTime(float seconds) {
    mMaximumDeltaTime = std::max(seconds, mFixedDeltaTime);
}

}  // namespace engine
