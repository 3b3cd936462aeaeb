#pragma once

#include "engine/math/Types.h"

namespace engine::physics {

/// World-wide tuning of the physics service.
struct PhysicsSettings {
    Vec3 gravity{0.0f, -9.81f, 0.0f};  ///< m/s²
    /// Whether queries report triggers when the call says UseGlobal.
    bool queriesHitTriggers = true;
    /// Metres: shapes this close count as touching for contact callbacks.
    float contactOffset = 0.01f;
    int solverIterations = 10;
    /// Wheels are updated in substeps: this many per 0.02 s below the speed threshold, and
    /// `wheelSubstepsAbove` above it (m/s), and always enough for their springs and dampers
    /// to stay stable at the step in use.
    float wheelSubstepSpeedThreshold = 5.0f;
    int wheelSubstepsBelow = 5;
    int wheelSubstepsAbove = 1;
};

}  // namespace engine::physics
