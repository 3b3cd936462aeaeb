/*
 * Collects vertices and indices for simple shapes in one growing mesh, then hands out a copy as a
 * finished Mesh. The shape methods work in local space and pass their points through AddVertex,
 * which applies the current transform and colour, so those must be set before the shape they
 * should affect. Triangles are wound so that their cross product follows the wanted outward
 * direction. Most calls return the builder for chaining, and several shapes can be added one after
 * another.
 */
#include "engine/render/MeshBuilder.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace engine::render {

MeshBuilder& MeshBuilder::SetTransform(const Mat4& transform) {
    mTransform = transform;
    return *this;
}

MeshBuilder& MeshBuilder::SetColor(const Color& color) {
    mColor = color;
    return *this;
}

// Returns the index of the new vertex in the shared list, which callers store in the index buffer.
uint32_t MeshBuilder::AddVertex(const Vec3& position, const Vec3& normal, const Vec2& uv) {
    // The inverse transpose keeps normals perpendicular to surfaces under uneven scaling. Scaling
    // X by 2 turns normal (1, 1, 0) into (0.5, 1, 0) before normalizing. The transform has to be
    // invertible.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(mTransform)));
    Vertex v;
    v.position = Vec3(mTransform * glm::vec4(position, 1.0f));
    const Vec3 n = normalMatrix * normal;
    // A zero normal cannot be normalized, so it falls back to straight up.
    v.normal = glm::length(n) > 0.0f ? glm::normalize(n) : Vec3(0.0f, 1.0f, 0.0f);
    v.uv = uv;
    v.color = mColor;
    mMesh.vertices.push_back(v);
    return static_cast<uint32_t>(mMesh.vertices.size() - 1);
}

// Adds three new vertices per call, sharing none, and takes their colour from mColor rather than
// from the arguments. The facing vector is in the same local space as the positions, before the
// transform.
MeshBuilder& MeshBuilder::AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c,
                                      const Vec3& facing) {
    const uint32_t ia = AddVertex(a.position, a.normal, a.uv);
    const uint32_t ib = AddVertex(b.position, b.normal, b.uv);
    const uint32_t ic = AddVertex(c.position, c.normal, c.uv);
    const Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
    // If the cross product points away from facing, the last two indices are swapped to turn the
    // triangle round. A triangle with no area keeps the given order.
    if (glm::dot(n, facing) >= 0.0f) {
        mMesh.indices.insert(mMesh.indices.end(), {ia, ib, ic});
    } else {
        mMesh.indices.insert(mMesh.indices.end(), {ia, ic, ib});
    }
    return *this;
}

// The corners must run around the edge, not cross over, because the quad is split along the p0 to
// p2 diagonal.
void MeshBuilder::AddQuad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3,
                          const Vec3& normal) {
    const uint32_t i0 = AddVertex(p0, normal, {0.0f, 0.0f});
    const uint32_t i1 = AddVertex(p1, normal, {0.0f, 1.0f});
    const uint32_t i2 = AddVertex(p2, normal, {1.0f, 1.0f});
    const uint32_t i3 = AddVertex(p3, normal, {1.0f, 0.0f});
    if (glm::dot(glm::cross(p1 - p0, p2 - p0), normal) >= 0.0f) {
        mMesh.indices.insert(mMesh.indices.end(), {i0, i1, i2, i0, i2, i3});
    } else {
        mMesh.indices.insert(mMesh.indices.end(), {i0, i2, i1, i0, i3, i2});
    }
}

MeshBuilder& MeshBuilder::AddBox(const Vec3& size) {
    const Vec3 h = size * 0.5f;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // For each axis, the other two span the face, scaled to half the size. For size (2, 4, 6) the
    // +X face is centred at (1, 0, 0) and reaches 2 along Y and 3 along Z. Faces do not share
    // vertices, so each keeps its flat normal and the edges stay sharp.
    for (int axis = 0; axis < 3; ++axis) {
        const Vec3 u = axes[(axis + 1) % 3] * h[(axis + 1) % 3];
        const Vec3 v = axes[(axis + 2) % 3] * h[(axis + 2) % 3];
        for (float sign : {1.0f, -1.0f}) {
            const Vec3 n = axes[axis] * sign;
            const Vec3 c = n * h[axis];
            // This order gives a cross product along the negative axis, so AddQuad flips the
            // winding for the positive faces and keeps it for the negative ones.
            AddQuad(c - u - v, c - u + v, c + u + v, c + u - v, n);
        }
    }
    return *this;
}

// Builds a closed cylinder centred on the origin along Y, one slice at a time: two side triangles
// and one for each cap.
MeshBuilder& MeshBuilder::AddCylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    const float half = height * 0.5f;
    const float step = glm::two_pi<float>() / static_cast<float>(segments);
    for (int i = 0; i < segments; ++i) {
        const float a0 = step * static_cast<float>(i);
        const float a1 = step * static_cast<float>(i + 1);
        const Vec3 d0(std::sin(a0), 0.0f, std::cos(a0));
        const Vec3 d1(std::sin(a1), 0.0f, std::cos(a1));
        const float u0 = static_cast<float>(i) / static_cast<float>(segments);
        // The last slice ends at u = 1 instead of wrapping to 0, so a texture does not run
        // backwards across the seam.
        const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vertex b0{d0 * radius - Vec3(0, half, 0), d0, {u0, 0.0f}};
        const Vertex t0{d0 * radius + Vec3(0, half, 0), d0, {u0, 1.0f}};
        const Vertex b1{d1 * radius - Vec3(0, half, 0), d1, {u1, 0.0f}};
        const Vertex t1{d1 * radius + Vec3(0, half, 0), d1, {u1, 1.0f}};
        // With at least three segments, d0 and d1 are at most 120 degrees apart, so their sum is
        // never zero. Two segments would make them opposite and break the normalize.
        const Vec3 out = glm::normalize(d0 + d1);
        AddTriangle(b0, t0, t1, out);
        AddTriangle(b0, t1, b1, out);
        for (float sign : {1.0f, -1.0f}) {
            const Vec3 n(0.0f, sign, 0.0f);
            const Vertex c{n * half, n, {0.5f, 0.5f}};
            // Cap texture coordinates map the disc onto a circle of radius 0.5 around (0.5, 0.5).
            const Vertex e0{d0 * radius + n * half, n, {0.5f + d0.x * 0.5f, 0.5f + d0.z * 0.5f}};
            const Vertex e1{d1 * radius + n * half, n, {0.5f + d1.x * 0.5f, 0.5f + d1.z * 0.5f}};
            AddTriangle(c, e0, e1, n);
        }
    }
    return *this;
}

MeshBuilder& MeshBuilder::AddWheel(float radius, float width, int segments) {
    const Mat4 saved = mTransform;
    const Color tyre = mColor;
    // A cylinder along Y turned onto X.
    const Mat4 toX = glm::rotate(Mat4(1.0f), glm::half_pi<float>(), Vec3(0, 0, 1));
    // The turn is applied first and the caller's transform after it, so the axle follows the
    // caller's X axis.
    mTransform = saved * toX;
    AddCylinder(radius, width, segments);
    SetColor(Color::Lerp(tyre, Color(0.75f, 0.75f, 0.78f), 0.8f));
    mTransform = saved * toX;
    // The hub is slightly wider than the tyre, standing out by 2% of the width on each side; equal
    // widths would put both caps in the same plane.
    AddCylinder(radius * 0.55f, width * 1.04f, segments);
    // Transform and colour are restored so that later shapes are not turned or tinted by the
    // wheel.
    mTransform = saved;
    mColor = tyre;
    return *this;
}

MeshBuilder& MeshBuilder::AddSphere(float radius, int rings, int segments) {
    rings = std::max(rings, 2);
    segments = std::max(segments, 3);
    // Returns a point on the unit sphere, ring 0 being the +Y pole and the last ring the -Y pole.
    // The same vector serves as the normal, and times the radius as the position.
    auto point = [&](int ring, int seg) {
        const float theta = glm::pi<float>() * static_cast<float>(ring) / static_cast<float>(rings);
        const float phi =
            glm::two_pi<float>() * static_cast<float>(seg) / static_cast<float>(segments);
        return Vec3(std::sin(theta) * std::sin(phi), std::cos(theta),
                    std::sin(theta) * std::cos(phi));
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const Vec3 a = point(r, s);
            const Vec3 b = point(r + 1, s);
            const Vec3 c = point(r + 1, s + 1);
            const Vec3 d = point(r, s + 1);
            const Vec3 out = glm::normalize(a + b + c + d);
            // On the first ring a and d are both the top pole, and on the last b and c meet at the
            // bottom one, so the triangle that would have no area is skipped. With 2 rings and 3
            // segments, 6 triangles remain.
            if (r > 0) {
                AddTriangle({a * radius, a}, {b * radius, b}, {d * radius, d}, out);
            }
            if (r < rings - 1) {
                AddTriangle({b * radius, b}, {c * radius, c}, {d * radius, d}, out);
            }
        }
    }
    return *this;
}

MeshBuilder& MeshBuilder::AddPlane(float sizeX, float sizeZ) {
    const float x = sizeX * 0.5f;
    const float z = sizeZ * 0.5f;
    AddQuad({-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z}, {0, 1, 0});
    return *this;
}

// Lays a ribbon of the given width along the line, with two shared vertices per point and normals
// straight up even on slopes. Fewer than two points add nothing.
MeshBuilder& MeshBuilder::AddStrip(std::span<const Vec3> line, float width) {
    if (line.size() < 2) {
        return *this;
    }
    const Vec3 up(0.0f, 1.0f, 0.0f);
    const float half = width * 0.5f;
    float along = 0.0f;
    std::vector<uint32_t> left;
    std::vector<uint32_t> right;
    for (size_t i = 0; i < line.size(); ++i) {
        // The direction at an inner point runs from its previous to its next neighbour, which
        // smooths corners; the end points use their single neighbour.
        const Vec3 prev = line[i == 0 ? 0 : i - 1];
        const Vec3 next = line[i + 1 < line.size() ? i + 1 : i];
        Vec3 dir = next - prev;
        // Dropping the height keeps the strip level from side to side. If nothing is left, as on a
        // vertical step, +Z is used.
        dir.y = 0.0f;
        dir = glm::length(dir) > 0.0f ? glm::normalize(dir) : Vec3(0, 0, 1);
        const Vec3 side = glm::cross(up, dir);  // to the right of the direction of travel
        if (i > 0) {
            along += glm::length(line[i] - line[i - 1]);
        }
        // Dividing by the width keeps the texture's proportions: 10 units along a strip 4 wide
        // gives v = 2.5.
        const float v = width > 0.0f ? along / width : 0.0f;
        left.push_back(AddVertex(line[i] - side * half, up, {0.0f, v}));
        right.push_back(AddVertex(line[i] + side * half, up, {1.0f, v}));
    }
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        // Seen from above, left(i) → left(i+1) → right(i+1) runs clockwise.
        mMesh.indices.insert(mMesh.indices.end(),
                             {left[i], left[i + 1], right[i + 1], left[i], right[i + 1], right[i]});
    }
    return *this;
}

// The height function is also sampled one cell beyond each border, so it must accept such
// coordinates. Both sizes must be non-zero, since the slopes are divided by the cell size.
MeshBuilder& MeshBuilder::AddTerrainGrid(float sizeX, float sizeZ, int cellsX, int cellsZ,
                                         const std::function<float(float, float)>& height) {
    cellsX = std::max(cellsX, 1);
    cellsZ = std::max(cellsZ, 1);
    const float dx = sizeX / static_cast<float>(cellsX);
    const float dz = sizeZ / static_cast<float>(cellsZ);
    // Indices start from the vertices already present, so the grid can follow other shapes.
    const uint32_t first = static_cast<uint32_t>(mMesh.vertices.size());
    for (int j = 0; j <= cellsZ; ++j) {
        for (int i = 0; i <= cellsX; ++i) {
            const float x = -sizeX * 0.5f + dx * static_cast<float>(i);
            const float z = -sizeZ * 0.5f + dz * static_cast<float>(j);
            // The slope comes from the neighbours on both sides. For a height of 0.5 * x and dx =
            // 2, hx is 2 and the normal before normalizing is (-0.5, 1, 0).
            const float hx = height(x + dx, z) - height(x - dx, z);
            const float hz = height(x, z + dz) - height(x, z - dz);
            const Vec3 normal = glm::normalize(Vec3(-hx / (2.0f * dx), 1.0f, -hz / (2.0f * dz)));
            AddVertex({x, height(x, z), z}, normal,
                      {static_cast<float>(i) / static_cast<float>(cellsX),
                       static_cast<float>(j) / static_cast<float>(cellsZ)});
        }
    }
    const uint32_t row = static_cast<uint32_t>(cellsX + 1);
    for (int j = 0; j < cellsZ; ++j) {
        for (int i = 0; i < cellsX; ++i) {
            // Each row holds one more vertex than cells. With cellsX = 2, row is 3, so the second
            // cell of the first row has a = first + 1 and b = first + 4.
            const uint32_t a = first + static_cast<uint32_t>(j) * row + static_cast<uint32_t>(i);
            const uint32_t b = a + row;  // one step along +Z
            // Seen from above (+Z up the page, +X right): a → b → b+1 runs clockwise.
            mMesh.indices.insert(mMesh.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    }
    return *this;
}

// Copies the data, so the builder can go on adding shapes without altering meshes already built.
std::shared_ptr<Mesh> MeshBuilder::Build() const {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = mMesh.vertices;
    mesh->indices = mMesh.indices;
    mesh->MarkChanged();
    return mesh;
}

}  // namespace engine::render
