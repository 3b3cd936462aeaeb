#pragma once

#include "engine/math/Types.h"
#include "engine/physics/Collider.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::physics {

/// Triangles in a node's local space (metres). Front faces wind clockwise seen from the
/// front, as the renderer's meshes do; rays and casts pass through back faces.
struct CollisionMesh {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;  ///< three per triangle
};

/// A mesh shape: the convex hull of the vertices, or the triangles themselves (terrain,
/// roads, buildings). Triangles are for static colliders and kinematic bodies; a dynamic
/// body uses the hull instead (logged).
class MeshCollider : public Copyable<MeshCollider, Collider> {
public:
    explicit MeshCollider(std::shared_ptr<const CollisionMesh> mesh = nullptr, bool convex = false);

    Shape GetShape() const override { return Shape::Mesh; }
    /// Shared, never changed once given (copies of the collider share it).
    const std::shared_ptr<const CollisionMesh>& GetMesh() const { return mMesh; }
    void SetMesh(std::shared_ptr<const CollisionMesh> mesh);
    bool IsConvex() const { return mConvex; }
    void SetConvex(bool convex);

private:
    std::shared_ptr<const CollisionMesh> mMesh;
    bool mConvex;
};

}  // namespace engine::physics
