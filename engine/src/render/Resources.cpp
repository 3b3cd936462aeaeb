/*
 * Gives textures and meshes process-wide ids, and holds the box and frustum tests used for
 * culling. Code that edits a mesh's vertices calls MarkChanged, which raises the version and
 * rebuilds the bounds; the renderer's hashes then notice the edit by id and version without
 * reading the contents.
 */
#include "engine/render/Bounds.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <atomic>
#include <limits>

namespace engine::render {
namespace {

// Backends key their uploads by these ids, so they must never repeat within a process.
uint64_t NextResourceId() {
    // Atomic, so resources created on different threads cannot get the same id. Counting from 1
    // leaves 0 free to mean no resource.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

}  // namespace

Texture::Texture(Image image, Filter filter, Wrap wrap)
    : mImage(std::move(image)), mFilter(filter), mWrap(wrap), mId(NextResourceId()) {}

void Texture::SetImage(Image image) {
    mImage = std::move(image);
    MarkChanged();
}

Mesh::Mesh() : mId(NextResourceId()) {}

void Mesh::MarkChanged() {
    ++mVersion;
    if (vertices.empty()) {
        mBounds = Bounds{};
        return;
    }
    // Starts from a real vertex; starting from a zero box would pull the origin into the bounds of
    // a mesh that lies far from it.
    mBounds.min = mBounds.max = vertices.front().position;
    for (const Vertex& v : vertices) {
        mBounds.Encapsulate(v.position);
    }
}

void Bounds::Encapsulate(const Vec3& point) {
    min = glm::min(min, point);
    max = glm::max(max, point);
}

float Bounds::SquaredDistanceTo(const Vec3& point) const {
    // A point inside the box clamps to itself and gives 0. For a box from 0 to 1, a point 3 along
    // one axis and inside on the others gives 4.
    const Vec3 nearest = glm::clamp(point, min, max);
    const Vec3 d = point - nearest;
    return glm::dot(d, d);
}

bool WithinCullDistance(float squaredDistance, float ownLimit, float layerLimit) {
    // A limit of zero or less means none, and the smaller of two limits wins: 50 and 30 compare
    // against 900. Without limits infinity squared stays infinite, so everything passes.
    float limit = ownLimit > 0.0f ? ownLimit : std::numeric_limits<float>::infinity();
    if (layerLimit > 0.0f) {
        limit = std::min(limit, layerLimit);
    }
    return squaredDistance <= limit * limit;
}

Bounds Bounds::Transformed(const Mat4& m) const {
    // Arvo's method: the new extents are the absolute matrix applied to the old extents.
    const Vec3 center = GetCenter();
    const Vec3 extent = (max - min) * 0.5f;
    const Vec3 newCenter = Vec3(m * glm::vec4(center, 1.0f));
    Vec3 newExtent(0.0f);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The matrix is indexed column first, so m[j][i] is the share of old axis j in new
            // axis i. Absolute values keep a rotation from shrinking the box.
            newExtent[i] += std::abs(m[j][i]) * extent[j];
        }
    }
    return Bounds{newCenter - newExtent, newCenter + newExtent};
}

Frustum Frustum::FromMatrix(const Mat4& vp) {
    // Gribb and Hartmann: each plane is the last row plus or minus another row.
    const glm::vec4 row0(vp[0][0], vp[1][0], vp[2][0], vp[3][0]);
    const glm::vec4 row1(vp[0][1], vp[1][1], vp[2][1], vp[3][1]);
    const glm::vec4 row2(vp[0][2], vp[1][2], vp[2][2], vp[3][2]);
    const glm::vec4 row3(vp[0][3], vp[1][3], vp[2][3], vp[3][3]);
    Frustum f;
    // Normals point inwards, so a negative result means outside. Using row3 + row2 as the near
    // plane assumes clip depth from -w to w, which is what orthoLH_NO produces.
    f.planes = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (glm::vec4& p : f.planes) {
        const float len = glm::length(Vec3(p));
        // Scaling to unit length turns the plane test into a true distance; a plane without a
        // direction is left as it is, to avoid dividing by zero.
        if (len > std::numeric_limits<float>::epsilon()) {
            p /= len;
        }
    }
    return f;
}

bool Frustum::Intersects(const Bounds& box) const {
    for (const glm::vec4& p : planes) {
        // The box corner farthest along the plane normal.
        const Vec3 corner(p.x >= 0.0f ? box.max.x : box.min.x, p.y >= 0.0f ? box.max.y : box.min.y,
                          p.z >= 0.0f ? box.max.z : box.min.z);
        // If even this corner is behind one plane, the whole box is outside. A box near an edge of
        // the frustum can still pass while being outside, which costs a draw but hides nothing.
        if (glm::dot(Vec3(p), corner) + p.w < 0.0f) {
            return false;
        }
    }
    return true;
}

bool Frustum::Contains(const Vec3& point) const {
    for (const glm::vec4& p : planes) {
        if (glm::dot(Vec3(p), point) + p.w < 0.0f) {
            return false;
        }
    }
    return true;
}

}  // namespace engine::render
