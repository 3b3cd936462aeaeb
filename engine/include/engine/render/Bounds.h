#pragma once

#include "engine/math/Types.h"

#include <array>

namespace engine::render {

/// An axis-aligned box by its corners.
struct Bounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};

    Vec3 GetCenter() const { return (min + max) * 0.5f; }
    Vec3 GetSize() const { return max - min; }
    void Encapsulate(const Vec3& point);
    /// Squared metres from `point` to the nearest point of the box (0 inside it).
    float SquaredDistanceTo(const Vec3& point) const;
    /// The box around this one after `matrix` moved it.
    Bounds Transformed(const Mat4& matrix) const;
};

/// Six inward-facing planes (x, y, z, d: dot(n, p) + d >= 0 inside) of a view volume.
struct Frustum {
    std::array<glm::vec4, 6> planes{};

    /// From a projection × view matrix (OpenGL clip space, -w..w in every axis).
    static Frustum FromMatrix(const Mat4& viewProjection);
    /// False only when the box lies wholly outside one plane (a cheap, conservative test).
    bool Intersects(const Bounds& box) const;
    bool Contains(const Vec3& point) const;
};

/// The distance rule of culling and detail levels: a renderer whose box is `squaredDistance`
/// (m²) from the camera is drawn under the nearer of its own cull distance and its layer's
/// (metres; 0 or less means no limit of that kind).
bool WithinCullDistance(float squaredDistance, float ownLimit, float layerLimit);

}  // namespace engine::render
