#pragma once

#include "engine/math/Types.h"

#include <span>
#include <vector>

/// The wheel's formulas on their own, so that they can be checked line by line.
namespace engine::physics::tire {

/// Longitudinal slip of a tyre whose rim moves at `wheelSpeed` (ω · r, m/s) over ground
/// passing at `longSpeed` (m/s). A driven or braked wheel divides by the larger speed plus
/// 0.1 m/s; a free one by at least 4 m/s, so that slow rolling stays calm.
float LongitudinalSlip(float wheelSpeed, float longSpeed, bool driven);
/// d LongitudinalSlip / d wheelSpeed (1/(m/s)), holding the divisor.
float LongitudinalSlipDivisor(float wheelSpeed, float longSpeed, bool driven);
/// Radians: atan(latSpeed / (|longSpeed| + 1)).
float LateralSlip(float latSpeed, float longSpeed);

/// One spin update of a wheel: ω ← (ω + dt/I · (motor + tyre + brake)) / (1 + damping · dt/I)
/// with the brake opposing the spin and stopping it rather than reversing it.
/// `tyreStiffness` (N·m·s, ≥ 0) is how fast the tyre torque falls as ω rises; it is
/// integrated implicitly so that a light wheel under a heavy load does not chatter (0 gives
/// the plain formula).
float IntegrateSpin(float omega, float dt, float inertia, float motorTorque, float tyreTorque,
                    float brakeTorque, float dampingRate, float tyreStiffness);

/// Masses (kg) for wheels at `positions` (body space, metres) that add up to `totalMass` and
/// balance about `centerOfMass` in the ground plane (x, z); the least change from an even
/// share when the wheels leave freedom. Never negative.
std::vector<float> SprungMasses(std::span<const Vec3> positions, const Vec3& centerOfMass,
                                float totalMass);

}  // namespace engine::physics::tire
