#pragma once

namespace engine {

/// What the program asks of its platform while it runs, beside the scene: whether the
/// display may dim and sleep, and whether frames go on while the window has lost the
/// focus. The game sets these; the main loop and the window carry them out, and headless
/// runs, which have neither a display nor a focus, only keep them.
class Application {
public:
    enum class SleepTimeout {
        SystemSetting,  ///< the display sleeps as the system's settings say (the default)
        NeverSleep,     ///< the display stays lit while the program runs
    };

    SleepTimeout GetSleepTimeout() const { return mSleepTimeout; }
    void SetSleepTimeout(SleepTimeout timeout) { mSleepTimeout = timeout; }
    /// False (the default): once the window loses the focus the loop waits for it to come
    /// back instead of running frames.
    bool GetRunInBackground() const { return mRunInBackground; }
    void SetRunInBackground(bool run) { mRunInBackground = run; }

private:
    SleepTimeout mSleepTimeout = SleepTimeout::SystemSetting;
    bool mRunInBackground = false;
};

}  // namespace engine
