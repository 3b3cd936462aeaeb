#include "game/vehicles/WheelSkidmarks.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/vehicles/Skidmarks.h"

#include <cmath>

namespace openmoto {

// Looked up at Start rather than Awake: the bike builds its wheels while it wakes, possibly
// before the scene's Skidmarks object has woken.
void WheelSkidmarks::Start() {
    mBody = GetNode().GetRoot()->GetComponent<engine::physics::Rigidbody>();
    mWheel = GetComponent<engine::physics::WheelCollider>();
    Skidmarks* marks = Skidmarks::Instance;
    if (marks == nullptr) {
        marks = GetScene().FindFirstActive<Skidmarks>();
    }
    mSkidmarks = marks;
    if (marks == nullptr) {
        engine::log::Warning("No skidmarks object found. Skidmarks will not be drawn");
    }
}

void WheelSkidmarks::FixedUpdate() {
    engine::physics::WheelCollider* wheel = mWheel.Get();
    Skidmarks* marks = mSkidmarks.Get();
    if (wheel == nullptr || marks == nullptr) {
        return;
    }
    engine::physics::WheelHit hit;
    if (!wheel->GetGroundHit(hit)) {
        // In the air there is no slip to read; the next touch-down starts a new strip.
        lastSkidmark = -1;
        return;
    }
    const float slip = std::abs(hit.sidewaysSlip);
    if (slip > startSlipValue) {
        const engine::Vec3 velocity = mBody ? mBody->GetVelocity() : engine::Vec3(0.0f);
        // A little ahead of the contact: the mark is drawn before the next step moves the bike.
        const engine::Vec3 position = hit.point + velocity * 5.0f * GetTime().GetDeltaTime();
        lastSkidmark = marks->AddSkidMark(position, hit.normal, slip * 0.5f, lastSkidmark, 0.275f);
    } else {
        lastSkidmark = -1;
    }
}

}  // namespace openmoto
