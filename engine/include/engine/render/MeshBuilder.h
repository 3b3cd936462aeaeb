#pragma once

#include "engine/math/Types.h"
#include "engine/render/Color.h"
#include "engine/render/Mesh.h"

#include <functional>
#include <memory>
#include <span>

namespace engine::render {

/// Builds meshes in code: boxes, cylinders, wheels, spheres, extruded road strips and
/// terrain grids, each placed by the current transform and tinted by the current colour, so
/// that one mesh can hold a whole simple model (a bike of boxes and wheels).
class MeshBuilder {
public:
    /// Applies to the parts added after it (model space of the finished mesh).
    MeshBuilder& SetTransform(const Mat4& transform);
    /// Vertex colour of the parts added after it (multiplied with the material colour).
    MeshBuilder& SetColor(const Color& color);

    /// Centred on the origin, edges along the axes.
    MeshBuilder& AddBox(const Vec3& size);
    /// Axis along Y, centred on the origin, with caps.
    MeshBuilder& AddCylinder(float radius, float height, int segments = 16);
    /// Axis along X (the axle of a vehicle facing +Z): a tyre in the current colour and a
    /// lighter hub on both faces.
    MeshBuilder& AddWheel(float radius, float width, int segments = 20);
    MeshBuilder& AddSphere(float radius, int rings = 8, int segments = 16);
    /// A flat rectangle in the XZ plane facing +Y.
    MeshBuilder& AddPlane(float sizeX, float sizeZ);
    /// A ribbon of `width` along the centre line (at least two points), facing up; v of the
    /// texture coordinates runs along it in units of the width.
    MeshBuilder& AddStrip(std::span<const Vec3> centreLine, float width);
    /// A height field over [-sizeX/2, sizeX/2] × [-sizeZ/2, sizeZ/2] with cells × cells quads.
    MeshBuilder& AddTerrainGrid(float sizeX, float sizeZ, int cellsX, int cellsZ,
                                const std::function<float(float x, float z)>& height);

    /// A triangle; the winding is chosen so that the face looks toward `facing`.
    MeshBuilder& AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c, const Vec3& facing);

    std::shared_ptr<Mesh> Build() const;
    size_t GetVertexCount() const { return mMesh.vertices.size(); }

    static std::shared_ptr<Mesh> Box(const Vec3& size) {
        return MeshBuilder().AddBox(size).Build();
    }
    static std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments = 16) {
        return MeshBuilder().AddCylinder(radius, height, segments).Build();
    }
    static std::shared_ptr<Mesh> Sphere(float radius) {
        return MeshBuilder().AddSphere(radius).Build();
    }
    static std::shared_ptr<Mesh> Plane(float sizeX, float sizeZ) {
        return MeshBuilder().AddPlane(sizeX, sizeZ).Build();
    }

private:
    uint32_t AddVertex(const Vec3& position, const Vec3& normal, const Vec2& uv);
    void AddQuad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3,
                 const Vec3& normal);

    Mesh mMesh;
    Mat4 mTransform{1.0f};
    Color mColor = Color::White();
};

}  // namespace engine::render
