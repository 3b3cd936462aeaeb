#pragma once

#include <chrono>

namespace engine {

/// Source of real (wall-clock) time for the frame loop, in seconds from an arbitrary origin.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;
};

/// The machine's monotonic clock.
class SteadyClock final : public Clock {
public:
    double Now() const override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

/// A clock that moves only when told to: tests and `--dt` runs step exact frame times with it.
class ManualClock final : public Clock {
public:
    double Now() const override { return mNow; }
    void Advance(double seconds) { mNow += seconds; }

private:
    double mNow = 0.0;
};

}  // namespace engine
