#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "engine/physics/WheelSettings.h"

namespace engine::physics {

class Collider;
class Rigidbody;

namespace detail {
class WorldImpl;
}

/// Where a wheel touches the ground, as of the last physics step.
struct WheelHit {
    Vec3 point{0.0f};        ///< world, metres
    Vec3 normal{0.0f};       ///< the ground's, unit length
    Vec3 forwardDir{0.0f};   ///< the rolling direction on the ground (steer included)
    Vec3 sidewaysDir{0.0f};  ///< to the wheel's right on the ground
    float force = 0.0f;      ///< newtons the suspension presses along the normal
    /// Positive while the tyre turns faster than the ground passes (driving), negative while
    /// it turns slower (braking); 0 when rolling freely.
    float forwardSlip = 0.0f;
    /// Radians of sideways slip; positive while the contact slides to the right.
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;  ///< the ground
};

/// A raycast wheel for vehicles: suspension, tyre grip and spin, pushing on the body its
/// node belongs to (the nearest Rigidbody on the node or above). The suspension and the
/// steering follow the node's own orientation.
class WheelCollider : public Copyable<WheelCollider> {
public:
    explicit WheelCollider(const WheelSettings& settings = {});
    /// The copy has the same settings and is at rest.
    WheelCollider(const WheelCollider& other);
    ~WheelCollider() override;

    const WheelSettings& GetSettings() const { return mSettings; }
    void SetSettings(const WheelSettings& settings);

    Vec3 GetCenter() const { return mSettings.center; }
    void SetCenter(const Vec3& center) { mSettings.center = center; }
    float GetRadius() const { return mSettings.radius; }
    void SetRadius(float metres);
    float GetMass() const { return mSettings.mass; }
    void SetMass(float kg);
    float GetSuspensionDistance() const { return mSettings.suspensionDistance; }
    void SetSuspensionDistance(float metres);
    float GetForceAppPointDistance() const { return mSettings.forceAppPointDistance; }
    void SetForceAppPointDistance(float metres) { mSettings.forceAppPointDistance = metres; }
    float GetWheelDampingRate() const { return mSettings.wheelDampingRate; }
    void SetWheelDampingRate(float rate);
    const JointSpring& GetSuspensionSpring() const { return mSettings.suspensionSpring; }
    void SetSuspensionSpring(const JointSpring& spring);
    const WheelFrictionCurve& GetForwardFriction() const { return mSettings.forwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve) { mSettings.forwardFriction = curve; }
    const WheelFrictionCurve& GetSidewaysFriction() const { return mSettings.sidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve) {
        mSettings.sidewaysFriction = curve;
    }

    /// N·m about the axle; positive drives forward.
    float GetMotorTorque() const { return mMotorTorque; }
    void SetMotorTorque(float torque) { mMotorTorque = torque; }
    /// N·m, never negative.
    float GetBrakeTorque() const { return mBrakeTorque; }
    void SetBrakeTorque(float torque);
    /// Degrees about the node's up axis; positive steers right.
    float GetSteerAngle() const { return mSteerAngle; }
    void SetSteerAngle(float degrees) { mSteerAngle = degrees; }

    /// Revolutions per minute; positive rolls forward.
    float GetRpm() const;
    bool IsGrounded() const { return mGrounded; }
    /// False in the air; otherwise fills `hit`.
    bool GetGroundHit(WheelHit& hit) const;
    /// kg of the body this wheel carries; computed so that the wheels' masses add up to the
    /// body's and balance about its centre of mass.
    float GetSprungMass() const { return mSprungMass; }
    /// Metres the suspension is compressed past its resting (target) position; negative
    /// while extended below it, down to −suspensionDistance · targetPosition.
    float GetCompression() const { return mCompression; }
    /// The wheel's centre (world) and its rotation, steer and spin included.
    void GetWorldPose(Vec3& position, Quat& rotation) const;

    Rigidbody* GetAttachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class detail::WorldImpl;

    WheelSettings mSettings;
    float mMotorTorque = 0.0f;
    float mBrakeTorque = 0.0f;
    float mSteerAngle = 0.0f;

    // Running state, written by the world each step.
    float mAngularVelocity = 0.0f;  // rad/s
    float mSpinAngle = 0.0f;        // degrees, for the pose
    float mSprungMass = 0.0f;
    float mCompression = 0.0f;
    bool mGrounded = false;
    WheelHit mHit;
    Rigidbody* mBody = nullptr;
    detail::WorldImpl* mWorld = nullptr;
};

}  // namespace engine::physics
