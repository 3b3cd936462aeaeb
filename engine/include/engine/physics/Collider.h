#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"

#include <cstdint>

namespace engine::physics {

class Rigidbody;

namespace detail {
struct ColliderRecord;
class WorldImpl;
}  // namespace detail

/// A shape on a node. It belongs to the nearest Rigidbody on its node or above it (several
/// colliders make one compound body); without one it is static. Its layer and tag are its
/// node's. Disabling it takes it out of the world.
class Collider : public Component {
public:
    enum class Shape : uint8_t { Box, Sphere, Capsule, Mesh };

    Collider() = default;
    /// Copies the shape's settings; the copy belongs to no world until enabled.
    Collider(const Collider& other);
    ~Collider() override;

    virtual Shape GetShape() const = 0;

    /// Triggers report overlaps (OnTrigger*) and never push.
    bool IsTrigger() const { return mTrigger; }
    void SetTrigger(bool trigger);
    /// Metres, in the node's local space (scaled with it).
    Vec3 GetCenter() const { return mCenter; }
    void SetCenter(const Vec3& center);
    /// Coulomb coefficient, 0..; a pair uses the average of its two (default 0.6).
    float GetFriction() const { return mFriction; }
    void SetFriction(float friction);
    /// 0 (no bounce) .. 1; a pair uses the average of its two (default 0).
    float GetBounciness() const { return mBounciness; }
    void SetBounciness(float bounciness);

    /// The body this collider is part of; null for a static collider or outside a world.
    Rigidbody* GetAttachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    /// Subclasses call this when their shape's size changes.
    void MarkShapeChanged();

private:
    friend class detail::WorldImpl;

    Vec3 mCenter{0.0f};
    float mFriction = 0.6f;
    float mBounciness = 0.0f;
    bool mTrigger = false;
    detail::ColliderRecord* mRecord = nullptr;
    detail::WorldImpl* mWorld = nullptr;
};

}  // namespace engine::physics
