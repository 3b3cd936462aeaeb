#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RigidbodySettings.h"

namespace engine::physics {

namespace detail {
struct BodyRecord;
class WorldImpl;
}  // namespace detail

/// Puts its node under physics: the world moves the node, and a node moved by the game
/// teleports the body. Colliders on the node and below it (down to the next Rigidbody) make
/// its shape. The body itself lives in the scene's PhysicsWorld; without one this only keeps
/// its settings.
class Rigidbody : public Copyable<Rigidbody> {
public:
    explicit Rigidbody(const RigidbodySettings& settings = {});
    /// The copy has the same settings, no velocity and no pending forces.
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    const RigidbodySettings& GetSettings() const { return mSettings; }
    void SetSettings(const RigidbodySettings& settings);

    float GetMass() const { return mSettings.mass; }
    /// kg; values at or below 0 are replaced by a tiny mass (logged).
    void SetMass(float kg);
    float GetDrag() const { return mSettings.drag; }
    void SetDrag(float perSecond);
    float GetAngularDrag() const { return mSettings.angularDrag; }
    void SetAngularDrag(float perSecond);
    bool GetUseGravity() const { return mSettings.useGravity; }
    void SetUseGravity(bool use);
    bool IsKinematic() const { return mSettings.isKinematic; }
    void SetKinematic(bool kinematic);
    bool GetDetectCollisions() const { return mSettings.detectCollisions; }
    void SetDetectCollisions(bool detect);
    uint32_t GetConstraints() const { return mSettings.constraints; }
    void SetConstraints(uint32_t constraints);
    RigidbodySettings::Interpolation GetInterpolation() const { return mSettings.interpolation; }
    void SetInterpolation(RigidbodySettings::Interpolation interpolation);
    float GetMaxAngularVelocity() const { return mSettings.maxAngularVelocity; }
    void SetMaxAngularVelocity(float radiansPerSecond);
    float GetMaxDepenetrationVelocity() const { return mSettings.maxDepenetrationVelocity; }
    void SetMaxDepenetrationVelocity(float metresPerSecond);
    float GetSleepThreshold() const { return mSettings.sleepThreshold; }
    void SetSleepThreshold(float joulesPerKilogram);

    /// m/s, of the centre of mass.
    Vec3 GetVelocity() const;
    void SetVelocity(const Vec3& velocity);
    /// rad/s about world axes.
    Vec3 GetAngularVelocity() const;
    void SetAngularVelocity(const Vec3& velocity);
    /// m/s of a world point moving with the body.
    Vec3 GetPointVelocity(const Vec3& worldPoint) const;

    /// The physics pose of the node (world); with interpolation the node may show another.
    Vec3 GetPosition() const;
    Quat GetRotation() const;
    /// Teleports: the node and the body jump, velocities stay.
    void SetPosition(const Vec3& position);
    void SetRotation(const Quat& rotation);
    /// Kinematic bodies travel there during the next step, pushing what is in the way;
    /// dynamic bodies are teleported.
    void MovePosition(const Vec3& position);
    void MoveRotation(const Quat& rotation);

    /// Metres, relative to the node in its rotated (unscaled) frame. Computed from the
    /// colliders until set; setting it keeps it until ResetCenterOfMass.
    Vec3 GetCenterOfMass() const;
    void SetCenterOfMass(const Vec3& local);
    void ResetCenterOfMass();
    Vec3 GetWorldCenterOfMass() const;
    /// kg·m², diagonal in the node's frame.
    Vec3 GetInertiaTensor() const;

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    /// Applied during the next step (see ForceMode); wakes the body. Ignored while kinematic.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    /// N·m about world axes (or its ForceMode counterpart).
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    /// The force, and the torque (position − centre of mass) × force.
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPosition,
                            ForceMode mode = ForceMode::Force);
    /// A push away from `center` applied at the point of the body's colliders nearest to it
    /// (the centre of mass when the centre is inside them or there are none): magnitude
    /// force · (1 − distance / radius), nothing beyond `radius`, full force for radius 0.
    /// `upwardsModifier` (metres) lowers the explosion's centre by that much first.
    void AddExplosionForce(float force, const Vec3& center, float radius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class detail::WorldImpl;

    RigidbodySettings mSettings;
    // What the body starts with when it joins a world (kept while there is none).
    Vec3 mPendingVelocity{0.0f};
    Vec3 mPendingAngularVelocity{0.0f};
    Vec3 mCenterOfMass{0.0f};
    bool mCenterOfMassSet = false;
    detail::BodyRecord* mRecord = nullptr;
    detail::WorldImpl* mWorld = nullptr;
};

}  // namespace engine::physics
