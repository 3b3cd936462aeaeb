#pragma once

#include "engine/math/Types.h"
#include "engine/render/Bounds.h"
#include "engine/render/Color.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::render {

struct Vertex {
    Vec3 position{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    Vec2 uv{0.0f};
    Color color = Color::White();  ///< multiplied with the material colour
};

/// Triangles in model space. Front faces wind clockwise seen from the front (the ordinary
/// cross product of the first two edges points out of the face). Backends upload again when
/// the version changes.
class Mesh {
public:
    Mesh();

    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;

    /// Recomputes the bounds and bumps the version; call after editing the lists.
    void MarkChanged();
    const Bounds& GetBounds() const { return mBounds; }
    uint64_t GetId() const { return mId; }
    uint64_t GetVersion() const { return mVersion; }
    size_t GetTriangleCount() const { return indices.size() / 3; }

private:
    Bounds mBounds;
    uint64_t mId;
    uint64_t mVersion = 1;
};

}  // namespace engine::render
