/*
 * Adds lathed, tubular and prismatic shapes to a MeshBuilder, and retiles finished meshes. Each
 * shape sets the builder's transform for itself and leaves it set, so a caller must not count on
 * an earlier one surviving. Profiles with too few points and tubes without length add nothing.
 * ProjectUv overwrites the texture coordinates the lathe wrote, so it belongs after the mesh is
 * complete.
 */
#include "game/vehicles/ModelShapes.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <cmath>

namespace openmoto::shapes {

using engine::Mat4;
using engine::Vec2;
using engine::Vec3;
using engine::render::Vertex;

void AddLathe(engine::render::MeshBuilder& builder, const Mat4& place,
              std::span<const ProfilePoint> profile, int segments, float fromDegrees,
              float toDegrees) {
    if (profile.size() < 2) {
        return;
    }
    segments = std::max(segments, 3);
    builder.SetTransform(place);
    const float from = glm::radians(fromDegrees);
    // The angle of one segment: a full turn in 12 segments steps by 30 degrees. A partial sweep
    // spreads the same number of segments over its smaller angle.
    const float step = (glm::radians(toDegrees) - from) / static_cast<float>(segments);
    auto vertex = [](const ProfilePoint& p, float angle, float u) {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        Vertex v;
        v.position = Vec3(p.X, p.Radius * c, p.Radius * s);
        // The profile's normal turns with the ring. It need not be of unit length, but a zero
        // normal cannot be normalised.
        v.normal = glm::normalize(Vec3(p.Normal.x, p.Normal.y * c, p.Normal.y * s));
        v.uv = Vec2(u, p.X);
        return v;
    };
    for (int i = 0; i < segments; ++i) {
        const float a0 = from + step * static_cast<float>(i);
        const float a1 = a0 + step;
        // Runs from 0 to 1 over the sweep, so the seam of a full turn needs both values at one
        // place and its vertices are not shared.
        const float u0 = static_cast<float>(i) / static_cast<float>(segments);
        const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
        for (size_t j = 0; j + 1 < profile.size(); ++j) {
            const ProfilePoint& p = profile[j];
            const ProfilePoint& q = profile[j + 1];
            const Vertex a = vertex(p, a0, u0);
            const Vertex b = vertex(p, a1, u1);
            const Vertex c = vertex(q, a1, u1);
            const Vertex d = vertex(q, a0, u0);
            // A band takes the colour of its first ring, so a profile can draw hard edges
            // between a tyre's tread and its wall.
            builder.SetColor(p.Color);
            builder.AddTriangle(a, b, c, a.normal + b.normal + c.normal);
            builder.AddTriangle(a, c, d, a.normal + c.normal + d.normal);
        }
    }
}

void AddTube(engine::render::MeshBuilder& builder, const Mat4& place, const Vec3& a, const Vec3& b,
             float radius, int segments) {
    const Vec3 along = b - a;
    const float length = glm::length(along);
    if (length <= 0.0f) {
        return;
    }
    const Vec3 y = along / length;
    // The helper must not be parallel to the tube, or the cross product vanishes. A tube along X
    // has y.x = 1 and takes +Y instead.
    const Vec3 helper = std::abs(y.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    const Vec3 x = glm::normalize(glm::cross(helper, y));
    const Vec3 z = glm::cross(x, y);  // keeps the basis right-turning, so windings survive
    Mat4 basis(1.0f);
    basis[0] = glm::vec4(x, 0.0f);
    basis[1] = glm::vec4(y, 0.0f);
    basis[2] = glm::vec4(z, 0.0f);
    // The origin goes to the midpoint: from (0, 0, 0) to (2, 0, 0) the length is 2 and the centre
    // (1, 0, 0).
    basis[3] = glm::vec4((a + b) * 0.5f, 1.0f);
    builder.SetTransform(place * basis);
    builder.AddCylinder(radius, length, segments);
}

void AddPrism(engine::render::MeshBuilder& builder, const Mat4& place,
              std::span<const Vec2> profile, float fromX, float toX) {
    if (profile.size() < 3) {
        return;
    }
    builder.SetTransform(place);
    Vec2 centre(0.0f);
    for (const Vec2& p : profile) {
        centre += p;
    }
    centre /= static_cast<float>(profile.size());
    auto at = [](float x, const Vec2& p) { return Vec3(x, p.y, p.x); };
    for (size_t i = 0; i < profile.size(); ++i) {
        const Vec2& p = profile[i];
        const Vec2& q = profile[(i + 1) % profile.size()];
        const Vec2 edge = q - p;
        Vec2 out(edge.y, -edge.x);
        // Turning the edge normal away from the centre lets the profile be listed in either
        // direction; it works because the mean of a convex polygon's points lies inside it.
        if (glm::dot(out, (p + q) * 0.5f - centre) < 0.0f) {
            out = -out;
        }
        // A repeated point makes an edge without length, which has no normal and no area to draw.
        if (glm::length(out) <= 0.0f) {
            continue;
        }
        out = glm::normalize(out);
        const Vec3 n(0.0f, out.y, out.x);
        const Vertex v0{at(fromX, p), n};
        const Vertex v1{at(toX, p), n};
        const Vertex v2{at(toX, q), n};
        const Vertex v3{at(fromX, q), n};
        builder.AddTriangle(v0, v1, v2, n);
        builder.AddTriangle(v0, v2, v3, n);
        for (float x : {fromX, toX}) {
            // Each edge adds one slice of a fan about the centre to both ends. `fromX` must be
            // less than `toX`, so that the caps face -X and +X.
            const Vec3 cap(x < toX ? -1.0f : 1.0f, 0.0f, 0.0f);
            builder.AddTriangle({at(x, centre), cap}, {at(x, p), cap}, {at(x, q), cap}, cap);
        }
    }
}

void ProjectUv(engine::render::Mesh& mesh, float metresPerTile) {
    const float scale = metresPerTile > 0.0f ? 1.0f / metresPerTile : 1.0f;
    for (Vertex& v : mesh.vertices) {
        const Vec3 n = glm::abs(v.normal);
        const Vec3& p = v.position;
        // Ties go to Y first, then X. A normal of (0.6, 0.8, 0) takes the XZ plane, and with 2
        // metres per tile a point at x = 3 gets u = 1.5.
        if (n.y >= n.x && n.y >= n.z) {
            v.uv = Vec2(p.x, p.z) * scale;
        } else if (n.x >= n.z) {
            v.uv = Vec2(p.z, p.y) * scale;
        } else {
            v.uv = Vec2(p.x, p.y) * scale;
        }
    }
    mesh.MarkChanged();
}

}  // namespace openmoto::shapes
