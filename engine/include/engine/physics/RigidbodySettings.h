#pragma once

#include <cstdint>

namespace engine::physics {

/// The tuning of a rigid body: what a designer sets, kept apart from its running state.
struct RigidbodySettings {
    enum class Interpolation : uint8_t {
        None,         ///< the node shows the pose of the last physics step
        Interpolate,  ///< between the last two steps' poses (one step behind, smooth)
        Extrapolate,  ///< the last pose moved on by the body's velocity
    };

    /// Axes a body may not move along or turn about, on world axes; combine with |.
    enum Constraints : uint32_t {
        None = 0,
        FreezePositionX = 2,
        FreezePositionY = 4,
        FreezePositionZ = 8,
        FreezeRotationX = 16,
        FreezeRotationY = 32,
        FreezeRotationZ = 64,
        FreezePosition = 14,
        FreezeRotation = 112,
        FreezeAll = 126,
    };

    float mass = 1.0f;                       ///< kg, above 0
    float drag = 0.0f;                       ///< 1/s: v ← v · max(0, 1 − drag · dt) per step
    float angularDrag = 0.05f;               ///< 1/s, the same for the angular velocity
    float maxAngularVelocity = 7.0f;         ///< rad/s, applied after the drag
    float maxDepenetrationVelocity = 10.0f;  ///< m/s a contact may use to push the body out
    /// J/kg: mass-normalised kinetic energy below which the body may fall asleep.
    float sleepThreshold = 0.005f;
    bool useGravity = true;
    /// Moved only by MovePosition/MoveRotation or its node; pushes dynamic bodies.
    bool isKinematic = false;
    /// Off: the body's colliders touch nothing (queries still see them).
    bool detectCollisions = true;
    Interpolation interpolation = Interpolation::None;
    /// Sweeps the body along each step's motion so that, however fast, it cannot pass
    /// through thin or static colliders between two steps (costs a cast per fast step).
    bool continuousCollision = false;
    uint32_t constraints = None;
};

}  // namespace engine::physics
