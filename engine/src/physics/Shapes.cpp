/*
 * Keeps collider dimensions usable and reports shape edits through MarkShapeChanged. Box, sphere
 * and capsule sizes pass through a shared lower limit before they are stored, while the mesh
 * collider just holds a shared mesh and a convex flag.
 */
#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"

#include <algorithm>

#include <cmath>

namespace engine::physics {

namespace {

constexpr float kMinimumSize = 1e-4f;

// The negated comparison also catches NaN, which compares false with everything and so becomes the
// minimum.
float Positive(float value, const char* what) {
    if (!(value >= kMinimumSize)) {
        log::Warning("Collider {} {} is too small; using {} m", what, value, kMinimumSize);
        return kMinimumSize;
    }
    return value;
}

}  // namespace

BoxCollider::BoxCollider(const Vec3& size) : mSize(size) {
    SetSize(size);
}

void BoxCollider::SetSize(const Vec3& size) {
    // A negative extent is mirrored rather than rejected: (-2, 1, 1) is stored as (2, 1, 1).
    mSize = Vec3(Positive(std::fabs(size.x), "size x"), Positive(std::fabs(size.y), "size y"),
                 Positive(std::fabs(size.z), "size z"));
    MarkShapeChanged();
}

SphereCollider::SphereCollider(float radius) : mRadius(radius) {
    SetRadius(radius);
}

void SphereCollider::SetRadius(float radius) {
    mRadius = Positive(radius, "radius");
    MarkShapeChanged();
}

// The height is computed from mRadius, so mRadius must be declared before mHeight in the class.
CapsuleCollider::CapsuleCollider(float radius, float height, Direction direction)
    : mRadius(Positive(radius, "radius")),
      mHeight(std::max(height, 2.0f * mRadius)),
      mDirection(direction) {}

void CapsuleCollider::SetRadius(float radius) {
    mRadius = Positive(radius, "radius");
    // The height may not drop below the diameter: going from radius 0.5 to 1 raises a height of
    // 1.5 to 2.
    mHeight = std::max(mHeight, 2.0f * mRadius);
    MarkShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    mHeight = std::max(height, 2.0f * mRadius);
    MarkShapeChanged();
}

void CapsuleCollider::SetDirection(Direction direction) {
    mDirection = direction;
    MarkShapeChanged();
}

MeshCollider::MeshCollider(std::shared_ptr<const CollisionMesh> mesh, bool convex)
    : mMesh(std::move(mesh)), mConvex(convex) {}

void MeshCollider::SetMesh(std::shared_ptr<const CollisionMesh> mesh) {
    mMesh = std::move(mesh);
    MarkShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
    if (mConvex != convex) {
        mConvex = convex;
        MarkShapeChanged();
    }
}

}  // namespace engine::physics
