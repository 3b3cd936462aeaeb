#pragma once

#include "engine/physics/Collider.h"

namespace engine::physics {

/// A ball around the collider's centre.
class SphereCollider : public Copyable<SphereCollider, Collider> {
public:
    explicit SphereCollider(float radius = 0.5f);

    Shape GetShape() const override { return Shape::Sphere; }
    /// Metres (default 0.5), scaled by the node's largest scale axis.
    float GetRadius() const { return mRadius; }
    void SetRadius(float radius);

private:
    float mRadius;
};

}  // namespace engine::physics
