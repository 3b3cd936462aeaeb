/*
 * Keeps a wheel's settings and inputs within range and turns its simulated spin, compression and
 * contact into values the game can read. Enabling registers the wheel with the scene's physics
 * world; disabling or destroying it takes it out again.
 */
#include "engine/physics/WheelCollider.h"

#include "WorldImpl.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include <numbers>

namespace engine::physics {

WheelCollider::WheelCollider(const WheelSettings& settings) {
    SetSettings(settings);
}

// Settings and inputs are copied, but not the world registration, body or contact, so a copy has
// to be registered on its own.
WheelCollider::WheelCollider(const WheelCollider& other)
    : Copyable<WheelCollider>(other),
      mSettings(other.mSettings),
      mMotorTorque(other.mMotorTorque),
      mBrakeTorque(other.mBrakeTorque),
      mSteerAngle(other.mSteerAngle) {}

WheelCollider::~WheelCollider() {
    if (mWorld != nullptr) {
        mWorld->RemoveWheel(*this);
    }
}

void WheelCollider::SetSettings(const WheelSettings& settings) {
    // The full copy brings over fields that have no setter below, such as the centre; the setters
    // then clamp the rest.
    mSettings = settings;
    SetRadius(settings.radius);
    SetMass(settings.mass);
    SetSuspensionDistance(settings.suspensionDistance);
    SetWheelDampingRate(settings.wheelDampingRate);
    SetSuspensionSpring(settings.suspensionSpring);
}

void WheelCollider::SetRadius(float metres) {
    mSettings.radius = std::max(metres, 1e-3f);
}

void WheelCollider::SetMass(float kg) {
    mSettings.mass = std::max(kg, 1e-4f);
}

void WheelCollider::SetSuspensionDistance(float metres) {
    mSettings.suspensionDistance = std::max(metres, 0.0f);
}

void WheelCollider::SetWheelDampingRate(float rate) {
    mSettings.wheelDampingRate = std::max(rate, 0.0f);
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring) {
    mSettings.suspensionSpring.spring = std::max(spring.spring, 0.0f);
    mSettings.suspensionSpring.damper = std::max(spring.damper, 0.0f);
    // A fraction of the suspension travel, which GetWorldPose relies on being within 0 to 1.
    mSettings.suspensionSpring.targetPosition = std::clamp(spring.targetPosition, 0.0f, 1.0f);
}

void WheelCollider::SetBrakeTorque(float torque) {
    mBrakeTorque = std::max(torque, 0.0f);
}

float WheelCollider::GetRpm() const {
    // From radians per second: 10 rad/s is about 95.5 rpm.
    return mAngularVelocity * 60.0f / (2.0f * std::numbers::pi_v<float>);
}

// Leaves hit untouched when the wheel is in the air, so check the result first.
bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!mGrounded) {
        return false;
    }
    hit = mHit;
    return true;
}

// With travel 0.3 and target 0.5 the full compression is 0.15; a compression of 0.05 puts the
// wheel 0.1 below its centre point, and 0.15 puts it right there.
void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
    const Node& node = GetNode();
    const Quat nodeRotation = node.GetRotation();
    const Vec3 up = nodeRotation * Vec3(0.0f, 1.0f, 0.0f);
    const float travel = mSettings.suspensionDistance;
    const float maxCompression = travel * (1.0f - mSettings.suspensionSpring.targetPosition);
    // The compression is measured from the resting position, below the full compression.
    position = node.TransformPoint(mSettings.center) - up * (maxCompression - mCompression);
    // The spin applies first, about the axle, and steering then turns the axle. Swapped, the
    // steering axis would roll with the wheel.
    rotation = nodeRotation * math::AngleAxis(mSteerAngle, Vec3(0.0f, 1.0f, 0.0f)) *
               math::AngleAxis(mSpinAngle, Vec3(1.0f, 0.0f, 0.0f));
}

// Pending structure changes are settled first, so the answer does not predate them.
Rigidbody* WheelCollider::GetAttachedRigidbody() const {
    if (mWorld != nullptr) {
        mWorld->SyncStructure();
    }
    return mBody;
}

void WheelCollider::OnEnable() {
    // In a scene without a physics world the wheel simply stays unregistered.
    if (auto* world = GetScene().GetService<PhysicsWorld>()) {
        world->mImpl->AddWheel(*this);
    }
}

void WheelCollider::OnDisable() {
    if (mWorld != nullptr) {
        mWorld->RemoveWheel(*this);
    }
    // Otherwise GetGroundHit would keep reporting the last contact while the wheel is disabled.
    mGrounded = false;
}

}  // namespace engine::physics
