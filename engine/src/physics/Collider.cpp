/*
 * Ties a collider component to the physics world that simulates it. Enabling registers it with the
 * scene's PhysicsWorld, disabling or destroying it removes it, and in between the setters tell the
 * world about changed settings. Without a world the setters just store their values.
 */
#include "engine/physics/Collider.h"

#include "WorldImpl.h"

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>

namespace engine::physics {

// Copies the settings but not mWorld or mRecord, so the copy does not share the source's
// registration.
Collider::Collider(const Collider& other)
    : Component(other),
      mCenter(other.mCenter),
      mFriction(other.mFriction),
      mBounciness(other.mBounciness),
      mTrigger(other.mTrigger) {}

Collider::~Collider() {
    // A collider destroyed while registered must leave the world, whose record points back at this
    // component.
    if (mWorld != nullptr) {
        mWorld->RemoveCollider(*this);
    }
}

void Collider::SetTrigger(bool trigger) {
    if (mTrigger != trigger) {
        mTrigger = trigger;
        MarkShapeChanged();
    }
}

void Collider::SetCenter(const Vec3& center) {
    if (mCenter != center) {
        mCenter = center;
        MarkShapeChanged();
    }
}

void Collider::SetFriction(float friction) {
    mFriction = std::max(0.0f, friction);
    MarkShapeChanged();
}

void Collider::SetBounciness(float bounciness) {
    mBounciness = std::clamp(bounciness, 0.0f, 1.0f);
    MarkShapeChanged();
}

Rigidbody* Collider::GetAttachedRigidbody() const {
    if (mWorld == nullptr || mRecord == nullptr) {
        return nullptr;
    }
    // The sync comes before the owner is read. A collider without a body yields null.
    mWorld->SyncStructure();
    return mRecord->owner != nullptr ? mRecord->owner->component : nullptr;
}

void Collider::MarkShapeChanged() {
    if (mWorld != nullptr) {
        mWorld->ColliderShapeChanged(*this);
    }
}

void Collider::OnEnable() {
    if (auto* world = GetScene().GetService<PhysicsWorld>()) {
        world->mImpl->AddCollider(*this);
    }
}

void Collider::OnDisable() {
    if (mWorld != nullptr) {
        mWorld->RemoveCollider(*this);
    }
}

}  // namespace engine::physics
