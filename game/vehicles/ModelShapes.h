#pragma once

#include "engine/math/Types.h"
#include "engine/render/Color.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshBuilder.h"

#include <span>

namespace openmoto::shapes {

/// One point of a lathe profile: `X` along the axis, `Radius` from it, `Normal` as (along
/// the axis, outward), and the colour of the ring through it.
struct ProfilePoint {
    float X = 0.0f;
    float Radius = 0.0f;
    engine::Vec2 Normal{0.0f, 1.0f};
    engine::Color Color = engine::Color::White();
};

/// Turns the profile about the X axis of `place`, from `fromDegrees` to `toDegrees` (0 is +Y,
/// 90 is +Z), with smooth normals: tyres, rims, fenders, exhaust cans.
void AddLathe(engine::render::MeshBuilder& builder, const engine::Mat4& place,
              std::span<const ProfilePoint> profile, int segments, float fromDegrees = 0.0f,
              float toDegrees = 360.0f);

/// A capped cylinder of `radius` from `a` to `b` (points of `place`'s space).
void AddTube(engine::render::MeshBuilder& builder, const engine::Mat4& place, const engine::Vec3& a,
             const engine::Vec3& b, float radius, int segments = 10);

/// A convex polygon in the YZ plane (points as (z, y)) swept along X from `fromX` to `toX`,
/// with caps: kerb blocks, speed bumps, ramps.
void AddPrism(engine::render::MeshBuilder& builder, const engine::Mat4& place,
              std::span<const engine::Vec2> profile, float fromX, float toX);

/// Rewrites the texture coordinates from the positions, projected on the plane the normal is
/// most nearly facing, `metresPerTile` to one repeat of the texture: world-aligned tiling
/// that hides where one mesh ends and the next begins.
void ProjectUv(engine::render::Mesh& mesh, float metresPerTile);

}  // namespace openmoto::shapes
