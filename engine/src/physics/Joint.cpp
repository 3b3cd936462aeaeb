/*
 * Stores what a joint is set to and hands its life cycle to the physics world, which keeps the
 * record and the Bullet constraint. OnEnable registers the joint with the scene's PhysicsWorld,
 * and until then mWorld is null and the setters only store values. Once registered, a setter
 * stores its value first and then calls MarkChanged, so the constraint is rebuilt at a later sync
 * and not inside the setter.
 */
#include "engine/physics/Joint.h"

#include "WorldImpl.h"

#include "engine/core/CloneMap.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include <utility>

namespace engine::physics {

// The world and record pointers are left out on purpose: a copy has to register for itself and get
// its own record.
Joint::Joint(const Joint& other)
    : Component(other),
      mConnected(other.mConnected),
      mHasConnected(other.mHasConnected),
      mFrame(other.mFrame),
      mConnectedFrame(other.mConnectedFrame),
      mAutoConfigure(other.mAutoConfigure),
      mEnableCollision(other.mEnableCollision) {}

Joint::~Joint() {
    if (mWorld != nullptr) {
        mWorld->RemoveJoint(*this);
    }
}

void Joint::SetConnectedBody(Rigidbody* body) {
    mConnected = body;
    // Remembers that a body was asked for, so a joint whose body has gone holds nothing instead of
    // being tied to the world.
    mHasConnected = body != nullptr;
    MarkChanged();
}

void Joint::SetFrame(const JointFrame& frame) {
    mFrame = frame;
    MarkChanged();
}

void Joint::SetConnectedFrame(const JointFrame& frame) {
    mConnectedFrame = frame;
    // Without this, BuildConstraint would overwrite the frame just given.
    mAutoConfigure = false;
    MarkChanged();
}

void Joint::SetAutoConfigureConnectedFrame(bool automatic) {
    mAutoConfigure = automatic;
    MarkChanged();
}

void Joint::SetEnableCollision(bool enable) {
    if (mEnableCollision != enable) {
        mEnableCollision = enable;
        MarkChanged();
    }
}

bool Joint::IsHolding() const {
    return mWorld != nullptr && mWorld->JointHolding(*this);
}

void Joint::OnCloned(const CloneMap& map) {
    // The copy constructor took over the original's connected body, so it is looked up again in
    // the map here.
    if (Rigidbody* body = mConnected.Get()) {
        mConnected = map.Remap(body);
    }
}

void Joint::OnEnable() {
    if (auto* world = GetScene().GetService<PhysicsWorld>()) {
        world->mImpl->AddJoint(*this);
    }
}

void Joint::OnDisable() {
    if (mWorld != nullptr) {
        mWorld->RemoveJoint(*this);
    }
}

void Joint::MarkChanged() {
    if (mWorld != nullptr) {
        mWorld->JointChanged(*this);
    }
}

float HingeJoint::GetAngle() const {
    return GetWorld() != nullptr ? GetWorld()->HingeAngle(*this) : 0.0f;
}

void HingeJoint::SetLimits(float lowerDegrees, float upperDegrees) {
    if (lowerDegrees > upperDegrees) {
        log::Warning("HingeJoint: lower limit {} is above upper limit {}; swapped", lowerDegrees,
                     upperDegrees);
        // Swapping comes before clamping: (200, -30) becomes -30 to 180.
        std::swap(lowerDegrees, upperDegrees);
    }
    mLower = std::clamp(lowerDegrees, -180.0f, 180.0f);
    mUpper = std::clamp(upperDegrees, -180.0f, 180.0f);
    mUseLimits = true;
    MarkChanged();
}

void HingeJoint::ClearLimits() {
    mUseLimits = false;
    MarkChanged();
}

void BallJoint::SetLimits(float swing1Degrees, float swing2Degrees, float twistDegrees) {
    mSwing1 = std::clamp(swing1Degrees, 0.0f, 175.0f);
    mSwing2 = std::clamp(swing2Degrees, 0.0f, 175.0f);
    mTwist = std::clamp(twistDegrees, 0.0f, 175.0f);
    MarkChanged();
}

}  // namespace engine::physics
