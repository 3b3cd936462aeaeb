/*
 * Each physics step, multiplies the stiffness the bike's controller set by the factor for the
 * ground under that wheel, and writes the result to both friction curves. It remembers its last
 * written value per wheel to tell its own output from a new one.
 */
#include "game/vehicles/SurfaceGrip.h"

#include "engine/core/Node.h"
#include "engine/physics/Collider.h"
#include "engine/physics/WheelCollider.h"
#include "game/vehicles/BikeControl.h"

namespace openmoto {

float SurfaceGrip::GripUnder(size_t wheel) const {
    const BikeControl* bike = Bike.Get();
    if (bike == nullptr || wheel >= bike->Wheels.size()) {
        return 1.0f;
    }
    const engine::physics::WheelCollider* collider = bike->Wheels[wheel].Collider.Get();
    engine::physics::WheelHit hit;
    if (collider == nullptr || !collider->GetGroundHit(hit) || hit.collider == nullptr) {
        return 1.0f;
    }
    const auto it = Grip.find(hit.collider->GetNode().GetTag());
    return it != Grip.end() ? it->second : 1.0f;
}

void SurfaceGrip::FixedUpdate() {
    BikeControl* bike = Bike.Get();
    if (bike == nullptr) {
        return;
    }
    for (size_t i = 0; i < bike->Wheels.size() && i < mBase.size(); ++i) {
        engine::physics::WheelCollider* collider = bike->Wheels[i].Collider.Get();
        if (collider == nullptr) {
            continue;
        }
        engine::physics::WheelFrictionCurve forward = collider->GetForwardFriction();
        // An exact comparison works because the stored value is the one written. With a base of
        // 1.2 and a factor of 0.5 it writes 0.6; reading 0.6 back keeps the base at 1.2, so the
        // next result is again 0.6 and not 0.3.
        if (forward.stiffness != mWritten[i]) {
            // The controller set a new value since the last step (or this is the first).
            mBase[i] = forward.stiffness;
        }
        const float stiffness = mBase[i] * GripUnder(i);
        forward.stiffness = stiffness;
        collider->SetForwardFriction(forward);
        engine::physics::WheelFrictionCurve sideways = collider->GetSidewaysFriction();
        // Sideways grip follows the forward base, so one base per wheel is enough.
        sideways.stiffness = stiffness;
        collider->SetSidewaysFriction(sideways);
        mWritten[i] = stiffness;
    }
}

}  // namespace openmoto
