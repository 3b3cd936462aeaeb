#pragma once

#include "engine/physics/Collider.h"

namespace engine::physics {

/// A box around the collider's centre, aligned with its node.
class BoxCollider : public Copyable<BoxCollider, Collider> {
public:
    explicit BoxCollider(const Vec3& size = Vec3(1.0f));

    Shape GetShape() const override { return Shape::Box; }
    /// Metres along the node's local axes (default 1 × 1 × 1), scaled with the node.
    Vec3 GetSize() const { return mSize; }
    void SetSize(const Vec3& size);

private:
    Vec3 mSize;
};

}  // namespace engine::physics
