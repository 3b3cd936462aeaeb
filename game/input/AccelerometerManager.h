#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace openmoto {

/// Reads the device's tilt for steering: a smoothed acceleration, mapped through a
/// calibration taken at level entry so that the pose held then reads (0, 0, -1) and the x
/// part of the result is the sideways tilt.
class AccelerometerManager : public engine::Copyable<AccelerometerManager> {
public:
    static AccelerometerManager* Instance;

    AccelerometerManager() = default;
    AccelerometerManager(const AccelerometerManager& other) = default;
    ~AccelerometerManager() override;

    /// Smoothing rate per second of unscaled time.
    float LerpSpeed = 20.0f;
    /// Maps the raw tilt into the calibrated frame.
    engine::Mat4 CalibrationMatrix{1.0f};

    /// The smoothed device acceleration (g, device frame).
    engine::Vec3 RawSmoothedAngle() const { return mRawSmoothedAngle; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    /// Smooths toward the device acceleration (at once with DoInstant) and returns the
    /// calibrated direction.
    engine::Vec3 GetAngle(bool DoInstant);
    /// Takes the current pose as the neutral one.
    void SetCalibrationAngle();

private:
    engine::Vec3 mRawSmoothedAngle{0.0f};
};

}  // namespace openmoto
