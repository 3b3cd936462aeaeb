/*
 * Keeps a body's settings and reaches its Bullet body through mRecord, which exists while the body
 * is registered with a world. Without a record, getters fall back on stored values or the node's
 * pose, velocities are kept as pending and forces are dropped. The code uses mWorld wherever
 * mRecord is set, so the two must be set and cleared together. Some setters tell the world about
 * the change, while others, such as drag and gravity use, only store the value.
 */
#include "engine/physics/Rigidbody.h"

#include "BulletMath.h"
#include "WorldImpl.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

namespace engine::physics {

namespace {

constexpr float kMinimumMass = 1e-7f;

// With zero as the first argument, std::max turns NaN into zero as well as negative values.
float NonNegative(float value) {
    return std::max(0.0f, value);
}

}  // namespace

Rigidbody::Rigidbody(const RigidbodySettings& settings) {
    SetSettings(settings);
}

// Pending velocities, world and record are not taken over: a copy has the same setup but registers
// for itself.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Copyable<Rigidbody>(other),
      mSettings(other.mSettings),
      mCenterOfMass(other.mCenterOfMass),
      mCenterOfMassSet(other.mCenterOfMassSet) {}

Rigidbody::~Rigidbody() {
    if (mWorld != nullptr) {
        mWorld->RemoveBody(*this);
    }
}

void Rigidbody::SetSettings(const RigidbodySettings& settings) {
    mSettings = settings;
    // Catches zero, negative and NaN masses; -2 becomes 1e-7. The replacement is small but not
    // zero, because Bullet treats a body of zero mass as static.
    if (!(mSettings.mass > 0.0f)) {
        log::Warning("Rigidbody mass {} is not positive; using {} kg", mSettings.mass,
                     kMinimumMass);
        mSettings.mass = kMinimumMass;
    }
    mSettings.drag = NonNegative(mSettings.drag);
    mSettings.angularDrag = NonNegative(mSettings.angularDrag);
    mSettings.maxAngularVelocity = NonNegative(mSettings.maxAngularVelocity);
    mSettings.maxDepenetrationVelocity = NonNegative(mSettings.maxDepenetrationVelocity);
    mSettings.sleepThreshold = NonNegative(mSettings.sleepThreshold);
    if (mWorld != nullptr) {
        mWorld->BodySettingsChanged(*this, true);
    }
}

void Rigidbody::SetMass(float kg) {
    // Goes through SetSettings so that the mass check and the notice to the world are the same for
    // both ways in.
    RigidbodySettings settings = mSettings;
    settings.mass = kg;
    SetSettings(settings);
}

void Rigidbody::SetDrag(float perSecond) {
    mSettings.drag = NonNegative(perSecond);
}

void Rigidbody::SetAngularDrag(float perSecond) {
    mSettings.angularDrag = NonNegative(perSecond);
}

void Rigidbody::SetUseGravity(bool use) {
    mSettings.useGravity = use;
}

void Rigidbody::SetKinematic(bool kinematic) {
    if (mSettings.isKinematic == kinematic) {
        return;
    }
    mSettings.isKinematic = kinematic;
    if (mWorld != nullptr) {
        mWorld->BodySettingsChanged(*this, true);
    }
}

void Rigidbody::SetDetectCollisions(bool detect) {
    if (mSettings.detectCollisions == detect) {
        return;
    }
    mSettings.detectCollisions = detect;
    if (mWorld != nullptr) {
        mWorld->BodySettingsChanged(*this, true);
    }
}

void Rigidbody::SetConstraints(uint32_t constraints) {
    // Bits outside FreezeAll are dropped.
    mSettings.constraints = constraints & RigidbodySettings::FreezeAll;
    if (mWorld != nullptr) {
        mWorld->BodySettingsChanged(*this, false);
    }
}

void Rigidbody::SetInterpolation(RigidbodySettings::Interpolation interpolation) {
    mSettings.interpolation = interpolation;
}

void Rigidbody::SetMaxAngularVelocity(float radiansPerSecond) {
    mSettings.maxAngularVelocity = NonNegative(radiansPerSecond);
}

void Rigidbody::SetMaxDepenetrationVelocity(float metresPerSecond) {
    mSettings.maxDepenetrationVelocity = NonNegative(metresPerSecond);
}

void Rigidbody::SetSleepThreshold(float joulesPerKilogram) {
    mSettings.sleepThreshold = NonNegative(joulesPerKilogram);
    if (mWorld != nullptr) {
        mWorld->BodySettingsChanged(*this, false);
    }
}

Vec3 Rigidbody::GetVelocity() const {
    // A record can exist without a Bullet body, so both are checked before Bullet is asked.
    if (mRecord == nullptr || !mRecord->body) {
        return mPendingVelocity;
    }
    return detail::FromBt(mRecord->body->getLinearVelocity());
}

void Rigidbody::SetVelocity(const Vec3& velocity) {
    mPendingVelocity = velocity;
    // On a kinematic body the value is only kept as pending, and GetVelocity goes on reporting
    // Bullet's own figure.
    if (mRecord != nullptr && mRecord->body && !mSettings.isKinematic) {
        mRecord->body->setLinearVelocity(detail::ToBt(velocity));
        // Setting a velocity does not wake a sleeping body by itself.
        mRecord->body->activate(true);
    }
}

Vec3 Rigidbody::GetAngularVelocity() const {
    if (mRecord == nullptr || !mRecord->body) {
        return mPendingAngularVelocity;
    }
    return detail::FromBt(mRecord->body->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(const Vec3& velocity) {
    mPendingAngularVelocity = velocity;
    if (mRecord != nullptr && mRecord->body && !mSettings.isKinematic) {
        mRecord->body->setAngularVelocity(detail::ToBt(velocity));
        mRecord->body->activate(true);
    }
}

Vec3 Rigidbody::GetPointVelocity(const Vec3& worldPoint) const {
    // Adds the spin's share, angular velocity × offset from the centre of mass. Turning at (0, 2,
    // 0), a point 3 units along X gains (0, 0, -6).
    return GetVelocity() + glm::cross(GetAngularVelocity(), worldPoint - GetWorldCenterOfMass());
}

Vec3 Rigidbody::GetPosition() const {
    // The record's pose is used only once it holds one; before that the node's is the only one
    // there is.
    if (mRecord == nullptr || !mRecord->hasWrittenPose) {
        return GetNode().GetPosition();
    }
    return mRecord->currentPosition;
}

Quat Rigidbody::GetRotation() const {
    if (mRecord == nullptr || !mRecord->hasWrittenPose) {
        return GetNode().GetRotation();
    }
    return mRecord->currentRotation;
}

void Rigidbody::SetPosition(const Vec3& position) {
    if (mRecord == nullptr) {
        GetNode().SetPosition(position);
        return;
    }
    // Teleport takes a whole pose, so the current rotation is handed in unchanged.
    mWorld->Teleport(*mRecord, position, GetRotation());
}

void Rigidbody::SetRotation(const Quat& rotation) {
    if (mRecord == nullptr) {
        GetNode().SetRotation(rotation);
        return;
    }
    mWorld->Teleport(*mRecord, GetPosition(), rotation);
}

void Rigidbody::MovePosition(const Vec3& position) {
    // Only a registered kinematic body gets a target to move to; any other body is placed there at
    // once.
    if (mRecord == nullptr || !mSettings.isKinematic) {
        SetPosition(position);
        return;
    }
    // Just the target is stored, so GetPosition still gives the old place right after this call.
    mRecord->targetPosition = position;
}

void Rigidbody::MoveRotation(const Quat& rotation) {
    if (mRecord == nullptr || !mSettings.isKinematic) {
        SetRotation(rotation);
        return;
    }
    mRecord->targetRotation = rotation;
}

Vec3 Rigidbody::GetCenterOfMass() const {
    if (mRecord == nullptr) {
        return mCenterOfMass;
    }
    // SetCenterOfMass only marks the mass as dirty, so a sync must come before the record's value
    // is read.
    mWorld->SyncStructure();
    return mRecord->localCenterOfMass;
}

void Rigidbody::SetCenterOfMass(const Vec3& local) {
    mCenterOfMass = local;
    mCenterOfMassSet = true;
    if (mRecord != nullptr) {
        mRecord->massDirty = true;
    }
}

void Rigidbody::ResetCenterOfMass() {
    // The stored vector stays as it was; only the flag that puts it in force is cleared.
    mCenterOfMassSet = false;
    if (mRecord != nullptr) {
        mRecord->massDirty = true;
    }
}

Vec3 Rigidbody::GetWorldCenterOfMass() const {
    // The centre is stored in the body's space. At position (0, 1, 0), turned 90 degrees about Z,
    // a local centre of (0.5, 0, 0) lies at (0, 1.5, 0).
    return GetPosition() + GetRotation() * GetCenterOfMass();
}

Vec3 Rigidbody::GetInertiaTensor() const {
    if (mRecord == nullptr) {
        return Vec3(1.0f);
    }
    mWorld->SyncStructure();
    return mRecord->inertia;
}

bool Rigidbody::IsSleeping() const {
    return mRecord != nullptr && mRecord->body &&
           mRecord->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
    if (mRecord != nullptr && mRecord->body && !mSettings.isKinematic) {
        // Speeds are cleared first so that the body does not carry on with its old motion when it
        // wakes.
        mRecord->body->setLinearVelocity(btVector3(0, 0, 0));
        mRecord->body->setAngularVelocity(btVector3(0, 0, 0));
        mRecord->body->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::WakeUp() {
    if (mRecord != nullptr && mRecord->body) {
        mRecord->body->activate(true);
    }
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    // Forces on an unregistered or kinematic body are lost, not saved for later.
    if (mRecord != nullptr && !mSettings.isKinematic) {
        mWorld->AddForce(*mRecord, force, mode);
    }
}

void Rigidbody::AddRelativeForce(const Vec3& localForce, ForceMode mode) {
    AddForce(GetRotation() * localForce, mode);
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
    if (mRecord != nullptr && !mSettings.isKinematic) {
        mWorld->AddTorque(*mRecord, torque, mode);
    }
}

void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& worldPosition, ForceMode mode) {
    if (mRecord == nullptr || mSettings.isKinematic) {
        return;
    }
    mWorld->AddForce(*mRecord, force, mode);
    // A force off the centre also turns the body, by offset × force: 5 up at 2 units along X gives
    // a torque of 10 about Z. The same mode goes to both calls so that push and turn are scaled
    // alike.
    mWorld->AddTorque(*mRecord, glm::cross(worldPosition - GetWorldCenterOfMass(), force), mode);
}

void Rigidbody::AddExplosionForce(float force, const Vec3& center, float radius,
                                  float upwardsModifier, ForceMode mode) {
    if (mRecord == nullptr || mSettings.isKinematic) {
        return;
    }
    // Lowering the centre makes the push point further upward: with a modifier of 1, a blast at
    // the origin acts from (0, -1, 0).
    mWorld->AddExplosionForce(*mRecord, force, center - Vec3(0.0f, upwardsModifier, 0.0f), radius,
                              mode);
}

void Rigidbody::OnEnable() {
    // In a scene without a physics world the body simply stays unregistered.
    if (auto* world = GetScene().GetService<PhysicsWorld>()) {
        world->mImpl->AddBody(*this);
    }
}

void Rigidbody::OnDisable() {
    if (mWorld != nullptr) {
        mWorld->RemoveBody(*this);
    }
}

}  // namespace engine::physics
