#pragma once

#include "engine/physics/Collider.h"

namespace engine::physics {

/// A cylinder with hemispherical ends around the collider's centre.
class CapsuleCollider : public Copyable<CapsuleCollider, Collider> {
public:
    enum class Direction : uint8_t { X, Y, Z };

    CapsuleCollider(float radius = 0.5f, float height = 2.0f, Direction direction = Direction::Y);

    Shape GetShape() const override { return Shape::Capsule; }
    /// Metres (default 0.5).
    float GetRadius() const { return mRadius; }
    void SetRadius(float radius);
    /// Metres end to end, caps included (default 2); never below twice the radius.
    float GetHeight() const { return mHeight; }
    void SetHeight(float height);
    /// The node's local axis the capsule runs along (default Y).
    Direction GetDirection() const { return mDirection; }
    void SetDirection(Direction direction);

private:
    float mRadius;
    float mHeight;
    Direction mDirection;
};

}  // namespace engine::physics
