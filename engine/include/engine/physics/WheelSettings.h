#pragma once

#include "engine/math/Types.h"

namespace engine::physics {

/// Tyre grip against slip: rises from (0, 0) to the extremum with zero slope there, falls or
/// rises to the asymptote with zero slope there, and stays flat beyond it.
struct WheelFrictionCurve {
    float extremumSlip = 1.0f;
    float extremumValue = 1.0f;  ///< a friction coefficient (force per unit of load)
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.5f;  ///< a friction coefficient
    float stiffness = 1.0f;       ///< multiplies the whole curve

    /// The coefficient at |slip|, before the stiffness.
    float Evaluate(float slip) const;
    /// d Evaluate / d slip at |slip| ≥ 0, before the stiffness.
    float Slope(float slip) const;
};

/// A suspension spring.
struct JointSpring {
    float spring = 35000.0f;  ///< N/m
    float damper = 4500.0f;   ///< N·s/m
    /// Where the suspension rests along its travel: 0 fully extended, 1 fully compressed.
    float targetPosition = 0.5f;
};

/// The tuning of one wheel.
struct WheelSettings {
    /// Metres in the wheel node's local space: the wheel's centre at full compression.
    /// The suspension travels along the node's local −Y.
    Vec3 center{0.0f};
    float radius = 0.5f;              ///< metres
    float mass = 20.0f;               ///< kg; the spin inertia is ½ · mass · radius²
    float suspensionDistance = 0.3f;  ///< metres of travel
    /// Metres above the resting wheel's base where suspension and tyre forces act.
    float forceAppPointDistance = 0.0f;
    float wheelDampingRate = 0.25f;  ///< N·m·s: spin lost to the wheel's own friction
    JointSpring suspensionSpring;
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
};

}  // namespace engine::physics
