#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine::physics {
class Rigidbody;
class WheelCollider;
}  // namespace engine::physics

namespace openmoto {

class Skidmarks;

/// Leaves tyre marks behind a sliding wheel: sits on the node of a physics wheel and, each
/// physics step while enabled, adds a section to the scene's Skidmarks when the wheel's
/// sideways slip passes startSlipValue.
class WheelSkidmarks : public engine::Copyable<WheelSkidmarks> {
public:
    /// Radians of sideways slip above which a mark is laid.
    float startSlipValue = 0.4f;
    /// The section the next mark continues; -1 starts a new strip.
    int lastSkidmark = -1;

    void Start() override;
    void FixedUpdate() override;

private:
    engine::Ref<engine::physics::Rigidbody> mBody;
    engine::Ref<engine::physics::WheelCollider> mWheel;
    engine::Ref<Skidmarks> mSkidmarks;
};

}  // namespace openmoto
