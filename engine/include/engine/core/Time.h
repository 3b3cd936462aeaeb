#pragma once

#include <cstdint>

namespace engine {

class Clock;
class Scene;

/// Frame timing of one scene. Game time is scaled by the time scale; real time is not.
class Time {
public:
    /// Scaled frame time in seconds, clamped to the maximum frame step; inside
    /// FixedUpdate and physics callbacks it is the physics step.
    float GetDeltaTime() const { return mInFixedStep ? mFixedDeltaTime : mDeltaTime; }
    /// Real seconds since the previous frame.
    float GetUnscaledDeltaTime() const { return mUnscaledDeltaTime; }
    /// Scaled seconds since start-up (the fixed-step time inside physics steps).
    double GetTime() const { return mInFixedStep ? mFixedTime : mTime; }
    double GetUnscaledTime() const { return mUnscaledTime; }
    double GetFixedTime() const { return mFixedTime; }
    /// Real seconds since the scene was created.
    double GetRealtimeSinceStartup() const;
    /// Scaled seconds since the last (non-additive) level load.
    double GetTimeSinceLevelLoad() const { return mTime - mLevelLoadTime; }
    /// Frames run so far; 0 before the first frame, 1 during the first.
    int64_t GetFrameCount() const { return mFrameCount; }

    float GetTimeScale() const { return mTimeScale; }
    void SetTimeScale(float scale);
    /// Physics step in seconds (default 0.02).
    float GetFixedDeltaTime() const { return mFixedDeltaTime; }
    void SetFixedDeltaTime(float seconds);
    /// Largest scaled frame time in seconds (default 1/3); never below the physics step.
    float GetMaximumDeltaTime() const { return mMaximumDeltaTime; }
    void SetMaximumDeltaTime(float seconds);
    /// Frames per second the main loop aims for; -1 = as fast as the display allows.
    int GetTargetFrameRate() const { return mTargetFrameRate; }
    void SetTargetFrameRate(int fps) { mTargetFrameRate = fps; }
    bool IsInFixedStep() const { return mInFixedStep; }

private:
    friend class Scene;

    float mDeltaTime = 0.0f;
    float mUnscaledDeltaTime = 0.0f;
    double mTime = 0.0;
    double mUnscaledTime = 0.0;
    double mFixedTime = 0.0;
    double mLevelLoadTime = 0.0;
    const Clock* mClock = nullptr;
    double mStartReal = 0.0;
    double mLastReal = 0.0;
    double mNowReal = 0.0;
    int64_t mFrameCount = 0;
    float mTimeScale = 1.0f;
    float mFixedDeltaTime = 0.02f;
    float mMaximumDeltaTime = 1.0f / 3.0f;
    int mTargetFrameRate = -1;
    bool mInFixedStep = false;
};

}  // namespace engine
