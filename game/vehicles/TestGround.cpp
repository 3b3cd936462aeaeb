/*
 * Builds a complete riding ground from code: an asphalt pad, a loop road of about a kilometre
 * joined to it, obstacles, hills, trees, sky, camera and bike. TestGround::Build drives it,
 * calling mesh builders whose vertices are already at their final places, so most nodes need no
 * position of their own. AddSurface gives a mesh both a collider and a renderer, while AddScenery
 * only draws it. The pad and loop constants tie the parts together: road, grass height and tree
 * placing all derive from the same rounded rectangle, so changing one constant moves them
 * together. The camera and bike come last because making the bike rideable needs both.
 */
#include "game/vehicles/TestGround.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLibrary.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "game/core/GameLayers.h"
#include "game/vehicles/ModelShapes.h"
#include "game/vehicles/SurfaceTextures.h"
#include "game/vehicles/TestRide.h"

#include <algorithm>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <memory>
#include <string>

namespace openmoto {
namespace {

using engine::Color;
using engine::Mat4;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
using engine::render::Material;
using engine::render::Mesh;
using engine::render::MeshBuilder;
using engine::render::MeshRenderer;
using shapes::ProfilePoint;

// The asphalt pad, metres: the bike stands at the origin facing +Z.
constexpr float kPadMinX = -25.0f;
constexpr float kPadMaxX = 10.0f;
constexpr float kPadMinZ = -20.0f;
constexpr float kPadMaxZ = 40.0f;
// BuildKerb puts this strip outside the pad, from x = 10.0 to 10.3, so it takes nothing from the
// pad's width.
constexpr float kKerbWidth = 0.3f;

// The loop: a rounded rectangle around the pad, 2 × 250 + 2 × 124.6 m of straight and four
// quarter circles of 40 m, about 1000 m along its centre line.
constexpr float kLoopCentreZ = 10.0f;
// Half extents of the rectangle through the four corner-arc centres, not of the road itself. The
// centre line lies kLoopRadius further out, at x = ±165 and at z = −92.3 and 112.3.
constexpr float kLoopHalfX = 125.0f;
constexpr float kLoopHalfZ = 62.3f;
constexpr float kLoopRadius = 40.0f;
constexpr float kRoadWidth = 8.0f;

// The grass sits just under the pad and roads, so their edges do not flicker against it.
constexpr float kGrassHeight = -0.02f;

/// Distance from the loop's centre line, positive outside it.
float LoopDistance(float x, float z) {
    // Taking absolute values folds the plane into one quarter, so a single corner stands for all
    // four.
    const Vec2 q = glm::abs(Vec2(x, z - kLoopCentreZ)) - Vec2(kLoopHalfX, kLoopHalfZ);
    // The length term counts outside the inner rectangle and the min term inside it; subtracting
    // the radius then rounds the corners. At (0, 112.3) q is (−125, 40), giving 40 + 0 − 40 = 0,
    // on the centre line. At the origin q is (−125, −52.3), giving 0 − 52.3 − 40 = −92.3.
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - kLoopRadius;
}

/// A small, repeatable stream of numbers for placing scenery.
class Scatter {
public:
    explicit Scatter(uint32_t seed) : mState(seed) {}
    float Next() {
        // A linear congruential step; unsigned arithmetic wraps modulo 2^32, which is the modulus
        // wanted.
        mState = mState * 1664525u + 1013904223u;
        // The top 24 bits are kept because a float holds them exactly, so the result stays below
        // 1. Dividing all 32 bits could round up to 1.0, and the low bits of such a generator are
        // its least random.
        return static_cast<float>(mState >> 8) / static_cast<float>(1u << 24);
    }
    float Range(float from, float to) { return from + (to - from) * Next(); }

private:
    uint32_t mState;
};

// Makes a new material on each call, so surfaces can share a texture and still be adjusted
// separately. Pass the same returned pointer around where sharing the material itself is wanted,
// as the two roads do.
std::shared_ptr<Material> Textured(const std::shared_ptr<engine::render::Texture>& texture,
                                   const Color& color = Color::White()) {
    auto material = Material::Create(color);
    material->texture = texture;
    return material;
}

// An empty tag leaves the node untagged, and only the street tag puts it on the road layer. The
// mesh must have its final vertices on entry, since the collision shape is a copy taken here and
// later edits would not reach it.
Node* AddSurface(Node& surfaces, const char* name, std::string_view tag, std::shared_ptr<Mesh> mesh,
                 std::shared_ptr<Material> material) {
    Node* node = surfaces.GetScene().CreateNode(name, &surfaces);
    if (!tag.empty()) {
        node->SetTag(std::string(tag));
    }
    if (tag == TestGround::kStreetTag) {
        // Drivable, as the roads of the maps: ground-following rays look for this layer.
        node->SetLayer(GameLayers::kRoad);
    }
    // The ground is ridden on exactly as it is drawn.
    auto shape = std::make_shared<engine::physics::CollisionMesh>();
    // The shape is filled before the mesh is moved into the renderer below; after that move the
    // local pointer is empty.
    shape->vertices.reserve(mesh->vertices.size());
    for (const engine::render::Vertex& vertex : mesh->vertices) {
        shape->vertices.push_back(vertex.position);
    }
    shape->indices = mesh->indices;
    node->AddComponent<engine::physics::MeshCollider>(std::move(shape));
    node->AddComponent<MeshRenderer>(std::move(mesh), std::move(material));
    return node;
}

// For things that are seen but not touched: no collider, tag or layer is set. The renderer is
// returned so that the caller can change how it draws, such as switching shadows off.
MeshRenderer* AddScenery(Node& scenery, const char* name, std::shared_ptr<Mesh> mesh,
                         std::shared_ptr<Material> material) {
    Node* node = scenery.GetScene().CreateNode(name, &scenery);
    return node->AddComponent<MeshRenderer>(std::move(mesh), std::move(material));
}

std::shared_ptr<Mesh> BuildGrass() {
    // Flat inside and around the loop, rising into hills beyond it that fade into the haze.
    auto height = [](float x, float z) {
        // Blends from 0 at 45 m outside the centre line to 1 at 265 m. The road reaches only 4 m
        // out, so it and everything within the loop stay on the flat part.
        const float t = std::clamp((LoopDistance(x, z) - 45.0f) / 220.0f, 0.0f, 1.0f);
        // Smoothstep has zero slope at both ends, so the hills start and level off without a
        // crease; at 155 m out, t and rise are both 0.5.
        const float rise = t * t * (3.0f - 2.0f * t);
        // The waves keep this between −1 and 45 m. Their differing frequencies stop the hills from
        // repeating in step.
        const float hills = 22.0f + 16.0f * std::sin(x * 0.011f + 1.0f) * std::cos(z * 0.013f) +
                            7.0f * std::sin(x * 0.031f + 2.0f) * std::sin(z * 0.027f);
        return kGrassHeight + rise * hills;
    };
    auto mesh = MeshBuilder()
                    .SetTransform(glm::translate(Mat4(1.0f), Vec3(0.0f, 0.0f, kLoopCentreZ)))
                    .AddTerrainGrid(1800.0f, 1800.0f, 180, 180,
                                    [&](float x, float z) { return height(x, z + kLoopCentreZ); })
                    .Build();
    // Broad light and dark swathes and drier hilltops, so the tiling does not show.
    for (engine::render::Vertex& v : mesh->vertices) {
        // The grid's callback works from the grid's own centre, hence the added kLoopCentreZ
        // above, but the built vertices already include the shift and are used as they are.
        const Vec3& p = v.position;
        // The weights add up to 1, so swathe stays in 0..1 and shade runs from 0.72 to 1.22,
        // darkening some areas and brightening others.
        const float swathe = 0.65f * textures::WorldNoise(p.x, p.z, 40.0f, 5) +
                             0.35f * textures::WorldNoise(p.x, p.z, 11.0f, 9);
        const float shade = 0.72f + 0.5f * swathe;
        // Grows with height and reaches its cap of 0.35 at 14 m; the flat grass, just below zero,
        // clamps to 0 and gets no dry tint.
        const float dry = std::clamp(p.y / 40.0f, 0.0f, 0.35f);
        v.color = Color::Lerp(Color(shade, shade, shade * 0.92f, 1.0f),
                              Color(1.05f, 0.95f, 0.7f, 1.0f), dry);
    }
    shapes::ProjectUv(*mesh, 5.0f);
    return mesh;
}

std::shared_ptr<Mesh> BuildKerb() {
    // Red and white blocks with a bevelled face toward the pad, running along +Z at its edge.
    MeshBuilder b;
    // Pairs of distance across and height. The first point lands at x = 10.3 and the last at the
    // pad's edge, x = 10, so the 12 cm top is on the outside and the bevel drops to 4 cm beside
    // the asphalt.
    const Vec2 profile[] = {
        {0.0f, 0.0f}, {0.0f, 0.12f}, {0.2f, 0.12f}, {kKerbWidth, 0.04f}, {kKerbWidth, 0.0f}};
    // Turning the sweep from +X onto +Z puts the profile's across axis on −X.
    const Mat4 along = glm::translate(Mat4(1.0f), Vec3(kPadMaxX + kKerbWidth, 0.0f, 0.0f)) *
                       glm::rotate(Mat4(1.0f), -glm::half_pi<float>(), Vec3(0, 1, 0));
    int block = 0;
    // One block per metre, 60 over the pad's length. The small margin keeps a rounded z from
    // starting an extra block past the end.
    for (float z = kPadMinZ; z < kPadMaxZ - 0.01f; z += 1.0f, ++block) {
        b.SetColor(block % 2 == 0 ? Color::FromHex(0xC4302B) : Color::FromHex(0xE9E7E1));
        shapes::AddPrism(b, along, profile, z, z + 1.0f);
    }
    auto mesh = b.Build();
    shapes::ProjectUv(*mesh, 1.5f);
    return mesh;
}

std::shared_ptr<Mesh> BuildRamp() {
    MeshBuilder b;
    // Pairs of z and height, swept along x from −10 to −6, clear of the bike's line at x = 0. The
    // slope climbs 1 m over 5 m, runs level for 1 m, then drops straight down. The lip paint in
    // BuildMarkings is placed by these numbers.
    const Vec2 profile[] = {{12.0f, 0.0f}, {17.0f, 1.0f}, {18.0f, 1.0f}, {18.0f, 0.0f}};
    shapes::AddPrism(b, Mat4(1.0f), profile, -10.0f, -6.0f);
    auto mesh = b.Build();
    shapes::ProjectUv(*mesh, 2.0f);
    return mesh;
}

std::shared_ptr<Mesh> BuildBumps() {
    // Five speed bumps across the bike's path, circular segments 0.9 m long and 8 cm high,
    // striped yellow and black.
    MeshBuilder b;
    std::vector<Vec2> profile;
    const float halfLength = 0.45f;
    const float height = 0.08f;
    // The circle through both feet and the crown: r = (a² + h²) / 2h, here (0.2025 + 0.0064) /
    // 0.16, about 1.306 m.
    const float radius = (halfLength * halfLength + height * height) / (2.0f * height);
    for (int i = 0; i <= 10; ++i) {
        const float z = -halfLength + 2.0f * halfLength * static_cast<float>(i) / 10.0f;
        // Lowers the circle's centre by radius − height, so the arc is 0 at z = ±0.45 and 0.08 at
        // z = 0.
        profile.emplace_back(z, std::sqrt(radius * radius - z * z) - (radius - height));
    }
    // Bumps stand at z = 8, 10.5, 13, 15.5 and 18.
    for (int bump = 0; bump < 5; ++bump) {
        const Mat4 at =
            glm::translate(Mat4(1.0f), Vec3(0.0f, 0.0f, 8.0f + 2.5f * static_cast<float>(bump)));
        // Eight half-metre stripes cover x = −2 to 2. Each is its own prism, so the colour changes
        // sharply at the joins.
        for (int stripe = 0; stripe < 8; ++stripe) {
            b.SetColor(stripe % 2 == 0 ? Color::FromHex(0xE2B11C) : Color::FromHex(0x26262A));
            const float x = -2.0f + 0.5f * static_cast<float>(stripe);
            shapes::AddPrism(b, at, profile, x, x + 0.5f);
        }
    }
    auto mesh = b.Build();
    shapes::ProjectUv(*mesh, 1.5f);
    return mesh;
}

// Shared by the drawn wall and its solid collider in TestGround::Build, so both keep the same
// bounds: x from −18.4 to −18.0, z from 0 to 24, standing on y = 0.
constexpr Vec3 kWallCenter(-18.2f, 1.25f, 12.0f);
constexpr Vec3 kWallSize(0.4f, 2.5f, 24.0f);

std::shared_ptr<Mesh> BuildWall() {
    auto mesh = MeshBuilder()
                    .SetTransform(glm::translate(Mat4(1.0f), kWallCenter))
                    .AddBox(kWallSize)
                    .Build();
    shapes::ProjectUv(*mesh, 2.0f);
    return mesh;
}

/// Two obstacles for trying crashes, apart from the ridden surfaces: a padded barrier across
/// the far end of the pad, which throws the rider more easily, and a broad hump by the start
/// that never throws him.
void AddCrashObstacles(Node& root) {
    // A parent of their own keeps these out of the node returned as ground.Surfaces, though they
    // collide like the surfaces there.
    Node* obstacles = root.GetScene().CreateNode("Obstacles", &root);
    auto barrier = MeshBuilder()
                       .SetColor(Color::FromHex(0x2F6FB5))
                       .SetTransform(glm::translate(Mat4(1.0f), Vec3(-7.0f, 0.5f, 34.0f)))
                       .AddBox(Vec3(6.0f, 1.0f, 0.8f))
                       .Build();
    shapes::ProjectUv(*barrier, 1.0f);
    AddSurface(*obstacles, "SoftBarrier", "PlayerEasierFallOff", barrier, Material::Create());

    MeshBuilder hump;
    std::vector<Vec2> profile;
    const float halfLength = 0.9f;
    const float height = 0.15f;
    // The same circle formula as in BuildBumps; 0.9 m and 0.15 m give a radius of 2.775 m, a much
    // gentler curve.
    const float radius = (halfLength * halfLength + height * height) / (2.0f * height);
    for (int i = 0; i <= 12; ++i) {
        const float z = -halfLength + 2.0f * halfLength * static_cast<float>(i) / 12.0f;
        profile.emplace_back(z, std::sqrt(radius * radius - z * z) - (radius - height));
    }
    hump.SetColor(Color::FromHex(0x8A8F96));
    shapes::AddPrism(hump, glm::translate(Mat4(1.0f), Vec3(0.0f, 0.0f, -8.0f)), profile, -14.0f,
                     -10.0f);
    auto humpMesh = hump.Build();
    shapes::ProjectUv(*humpMesh, 1.5f);
    AddSurface(*obstacles, "GentleHump", "PlayerWontFallOff", humpMesh, Material::Create());
}

std::shared_ptr<Mesh> BuildMarkings() {
    // A start box round the bike, a stop line before the bumps and bay lines by the wall.
    MeshBuilder b;
    b.SetColor(Color::FromHex(0xEDEBE2));
    // For lines along x or z only: the box spans the two ends, so a slanted pair would fill a
    // whole rectangle.
    auto line = [&](float x0, float z0, float x1, float z1) {
        // With a height of 6 mm centred at 2 mm, the paint runs from 1 mm below the pad to 5 mm
        // above it, so its top does not flicker against the asphalt.
        const Vec3 centre((x0 + x1) * 0.5f, 0.002f, (z0 + z1) * 0.5f);
        // The direction with no length is widened to 12 cm, which becomes the line's width;
        // line(-0.7, -1.4, -0.7, 1.4) gives a box of 0.12 by 2.8 m.
        const Vec3 size(std::max(std::abs(x1 - x0), 0.12f), 0.006f,
                        std::max(std::abs(z1 - z0), 0.12f));
        b.SetTransform(glm::translate(Mat4(1.0f), centre));
        b.AddBox(size);
    };
    line(-0.7f, -1.4f, -0.7f, 1.4f);
    line(0.7f, -1.4f, 0.7f, 1.4f);
    line(-0.7f, 1.4f, 0.7f, 1.4f);
    line(-2.5f, 6.6f, 2.5f, 6.6f);
    for (int bay = 0; bay <= 6; ++bay) {
        const float z = 2.0f + 3.0f * static_cast<float>(bay);
        line(-17.9f, z, -13.0f, z);
    }
    b.SetColor(Color::FromHex(0xE2B11C));
    // The ramp's lip, painted where the slope meets the top.
    b.SetTransform(glm::translate(Mat4(1.0f), Vec3(-8.0f, 0.975f, 16.78f)) *
                   glm::rotate(Mat4(1.0f), -std::atan(1.0f / 5.0f), Vec3(1, 0, 0)));
    // The tilt matches the ramp's slope of 1 in 5. At z = 16.78 the slope is 0.956 m high, so a
    // centre at 0.975 m holds the strip just above it, ending short of the edge at z = 17.
    b.AddBox(Vec3(4.0f, 0.01f, 0.42f));
    return b.Build();
}

std::shared_ptr<Mesh> BuildCones() {
    MeshBuilder b;
    const Color orange = Color::FromHex(0xF05A1A);
    const Color white = Color::FromHex(0xF2F2F2);
    // Perpendicular to the cone's side, given as along and outward parts: the radius shrinks by
    // 0.122 m over 0.47 m, about 0.26 per metre.
    const Vec2 slope = glm::normalize(Vec2(0.26f, 1.0f));
    // Each point holds a distance along the axis, a radius, a normal and a colour. The point at
    // 0.5 is repeated with a normal along the axis, so the flat top is shaded apart from the side
    // instead of blending into it.
    const ProfilePoint cone[] = {
        {0.03f, 0.15f, slope, orange},        {0.2f, 0.106f, slope, white},
        {0.3f, 0.08f, slope, orange},         {0.5f, 0.028f, slope, orange},
        {0.5f, 0.028f, {1.0f, 0.0f}, orange}, {0.5f, 0.0f, {1.0f, 0.0f}, orange},
    };
    for (int i = 0; i < 7; ++i) {
        // A row along x = 5, from z = 0 to 33.
        const Vec3 at(5.0f, 0.0f, static_cast<float>(i) * 5.5f);
        b.SetColor(Color::FromHex(0x1E1E20))
            .SetTransform(glm::translate(Mat4(1.0f), at + Vec3(0.0f, 0.015f, 0.0f)));
        // The foot is 3 cm thick, and the cone's first profile point starts at that height.
        b.AddBox(Vec3(0.38f, 0.03f, 0.38f));
        // The lathe turns about X; a quarter turn about Z stands it up.
        shapes::AddLathe(b,
                         glm::translate(Mat4(1.0f), at) *
                             glm::rotate(Mat4(1.0f), glm::half_pi<float>(), Vec3(0, 0, 1)),
                         cone, 16);
    }
    return b.Build();
}

std::shared_ptr<Mesh> BuildTrees() {
    MeshBuilder b;
    // A fixed seed plants the same wood on each run.
    Scatter scatter(7);
    int planted = 0;
    // The cap on tries ends the loop even if the clear zones grow until 110 trees no longer fit.
    for (int tries = 0; tries < 2000 && planted < 110; ++tries) {
        const float x = scatter.Range(-260.0f, 260.0f);
        const float z = scatter.Range(-170.0f, 200.0f);
        // The pad with a 6 m margin, stretched to z = 112 so that the access road up to the loop
        // stays clear as well.
        const bool onPad =
            x > kPadMinX - 6.0f && x < kPadMaxX + 6.0f && z > kPadMinZ - 6.0f && z < 112.0f;
        // Keeps trunks at least 12 m from the centre line on either side, which is 8 m from the
        // road's edge. A rejected spot has still used two draws.
        if (onPad || std::abs(LoopDistance(x, z)) < kRoadWidth + 4.0f) {
            continue;
        }
        const float size = scatter.Range(0.8f, 1.3f);
        const float trunk = 2.2f * size;
        b.SetColor(Color::FromHex(0x5A4030));
        // The trunk goes 0.6 m past its nominal height so that its end is hidden inside the lowest
        // ball of leaves.
        shapes::AddTube(b, Mat4(1.0f), Vec3(x, kGrassHeight, z), Vec3(x, trunk + 0.6f, z),
                        0.16f * size, 7);
        const Color leaves =
            Color::Lerp(Color::FromHex(0x2F5A22), Color::FromHex(0x4E7A2C), scatter.Next());
        for (int blob = 0; blob < 3; ++blob) {
            const Vec3 centre(x + scatter.Range(-0.7f, 0.7f) * size,
                              trunk + (1.0f + 0.9f * static_cast<float>(blob)) * size,
                              z + scatter.Range(-0.7f, 0.7f) * size);
            // Radii of 1.9, 1.45 and 1.0 times the size, each ball 0.9 sizes above the last,
            // overlap into one tapering crown.
            const float radius = (1.9f - 0.45f * static_cast<float>(blob)) * size;
            b.SetColor(
                 Color::Lerp(leaves, Color::FromHex(0x6F9A3A), 0.2f * static_cast<float>(blob)))
                .SetTransform(glm::translate(Mat4(1.0f), centre) *
                              glm::scale(Mat4(1.0f), Vec3(radius, radius * 0.85f, radius)));
            b.AddSphere(1.0f, 6, 10);
        }
        ++planted;
    }
    return b.Build();
}

void SetUpSky(engine::Scene& scene, Node& root) {
    // Without a renderer service the settings are skipped, while the sun below is still created.
    if (engine::render::Renderer* renderer = scene.GetService<engine::render::Renderer>()) {
        engine::render::RenderSettings& s = renderer->GetSettings();
        // Late afternoon: a warm low sun, a pale hazy horizon and a deep blue overhead.
        s.ambient = Color(0.40f, 0.43f, 0.50f);
        s.fog = true;
        s.fogColor = Color(0.78f, 0.80f, 0.82f);
        s.fogStart = 70.0f;
        // Nearer than the camera's far plane at 900 m, so the ground has faded into the fog before
        // it is cut off.
        s.fogEnd = 700.0f;
        s.skyTop = Color(0.20f, 0.38f, 0.72f);
        // Must match the fog colour, or distant hills would stand out as a band against the sky.
        s.skyHorizon = s.fogColor;
        s.skyGround = Color(0.40f, 0.42f, 0.40f);
        s.shadowDistance = 60.0f;
    }
    Node* sun = scene.CreateNode("Sun", &root);
    sun->SetLocalEulerAngles(Vec3(32.0f, -40.0f, 0.0f));
    auto* light = sun->AddComponent<engine::render::Light>();
    light->SetColor(Color(1.0f, 0.89f, 0.74f));
    light->SetIntensity(1.05f);
    light->SetShadowStrength(0.7f);
}

// The position is set before LookAt in each case, because the aim depends on where the camera
// stands.
void PlaceCamera(Node& camera, TestGround::View view) {
    switch (view) {
        case TestGround::View::Riding:
            camera.SetLocalPosition(Vec3(0.0f, 1.5f, -4.0f));
            camera.LookAt(Vec3(0.0f, 0.75f, 3.0f));
            break;
        case TestGround::View::Side:
            camera.SetLocalPosition(Vec3(3.3f, 1.0f, 0.3f));
            camera.LookAt(Vec3(0.0f, 0.55f, 0.05f));
            break;
        case TestGround::View::Overview:
            camera.SetLocalPosition(Vec3(16.0f, 9.0f, -14.0f));
            camera.LookAt(Vec3(-5.0f, 0.0f, 12.0f));
            break;
        case TestGround::View::Loop:
            // Works out to z = 110.3, 2 m inside the centre line and so on the tarmac, looking
            // along the straight toward +X.
            camera.SetLocalPosition(
                Vec3(40.0f, 1.6f, kLoopCentreZ + kLoopHalfZ + kLoopRadius - 2.0f));
            camera.LookAt(Vec3(80.0f, 0.8f, kLoopCentreZ + kLoopHalfZ + kLoopRadius - 2.0f));
            break;
    }
}

// The co_return makes this a coroutine, which is the form the scene library's builders return. All
// the work happens in one go with no pause, and the TestGround returned by Build is not needed
// here.
engine::Routine BuildView(engine::SceneBuild& build, TestGround::View view) {
    TestGround::Build(build.Root(), view);
    co_return;
}

}  // namespace

// Gives the points in order of travel, from (165, 0, 72.3) round through +Z, −X and −Z. The last
// point repeats the first, so a strip built from them closes; code that walks the loop in circles
// should expect that zero-length step.
std::vector<Vec3> TestGround::LoopCentreLine() {
    std::vector<Vec3> line;
    // Arc centres relative to the loop's centre. Their order must follow the rising angle below, a
    // quarter turn for each corner, or the arcs would bend the wrong way.
    const Vec2 corners[] = {{kLoopHalfX, kLoopHalfZ},
                            {-kLoopHalfX, kLoopHalfZ},
                            {-kLoopHalfX, -kLoopHalfZ},
                            {kLoopHalfX, -kLoopHalfZ}};
    constexpr int kArcSteps = 24;
    constexpr float kStraightStep = 10.0f;
    for (int corner = 0; corner < 4; ++corner) {
        const Vec2 centre = corners[corner];
        for (int i = 0; i <= kArcSteps; ++i) {
            // Corner 0 sweeps from 0 to 90 degrees, corner 1 from 90 to 180, and so on. Both ends
            // are included, so each arc gives 25 points.
            const float a = glm::half_pi<float>() *
                            (static_cast<float>(corner) + static_cast<float>(i) / kArcSteps);
            line.emplace_back(centre.x + kLoopRadius * std::cos(a), 0.0f,
                              kLoopCentreZ + centre.y + kLoopRadius * std::sin(a));
        }
        // The straight to the next corner, in short steps for whatever follows the road.
        const Vec2 next = corners[(corner + 1) % 4];
        // The angle at which this arc ends is also where the next begins, so the straight leaves
        // and arrives along the tangent and the road has no kink.
        const float a = glm::half_pi<float>() * static_cast<float>(corner + 1);
        const Vec3 from = line.back();
        const Vec3 to(next.x + kLoopRadius * std::cos(a), 0.0f,
                      kLoopCentreZ + next.y + kLoopRadius * std::sin(a));
        // Rounding up keeps steps at 10 m or less: the 124.6 m sides take 13 steps of about 9.6 m.
        const int steps = static_cast<int>(std::ceil(glm::length(to - from) / kStraightStep));
        // Both ends are left out: the arc above has already added the first, and the next arc adds
        // the other.
        for (int i = 1; i < steps; ++i) {
            line.push_back(glm::mix(from, to, static_cast<float>(i) / static_cast<float>(steps)));
        }
    }
    // A copy of the first point rather than a computed one, as the sine and cosine of a full turn
    // may differ slightly from those of zero.
    line.push_back(line.front());
    return line;
}

// Fills an existing root and returns plain pointers to the nodes made under it; they are valid
// only while those nodes exist.
TestGround TestGround::Build(Node& root, View view) {
    engine::Scene& scene = root.GetScene();
    GameLayers::Name(scene.GetLayers());
    TestGround ground;
    SetUpSky(scene, root);

    const auto asphalt = textures::Tiling(textures::Asphalt());
    const auto concrete = textures::Tiling(textures::Concrete());

    Node* surfaces = scene.CreateNode("Surfaces", &root);
    ground.Surfaces = surfaces;
    AddSurface(*surfaces, "Grass", kGrassTag, BuildGrass(),
               Textured(textures::Tiling(textures::Grass())));

    // A plane of 35 by 60 m centred at (−7.5, 10), as the pad is not centred on the bike.
    auto pad = MeshBuilder()
                   .SetTransform(glm::translate(Mat4(1.0f), Vec3((kPadMinX + kPadMaxX) * 0.5f, 0.0f,
                                                                 (kPadMinZ + kPadMaxZ) * 0.5f)))
                   .AddPlane(kPadMaxX - kPadMinX, kPadMaxZ - kPadMinZ)
                   .Build();
    shapes::ProjectUv(*pad, 6.0f);
    AddSurface(*surfaces, "Asphalt", kStreetTag, pad, Textured(asphalt));

    const auto road = Textured(textures::Tiling(textures::Road()));
    const std::vector<Vec3> loop = LoopCentreLine();
    AddSurface(*surfaces, "LoopRoad", kStreetTag, MeshBuilder().AddStrip(loop, kRoadWidth).Build(),
               road);
    // The loop road's inner edge, z = 108.3. Ending the access road here makes the two strips meet
    // edge to edge; overlapping at the same height, they would flicker.
    const float loopInside = kLoopCentreZ + kLoopHalfZ + kLoopRadius - kRoadWidth * 0.5f;
    const Vec3 access[] = {{0.0f, 0.0f, kPadMaxZ}, {0.0f, 0.0f, loopInside}};
    AddSurface(*surfaces, "AccessRoad", kStreetTag,
               MeshBuilder().AddStrip(access, kRoadWidth).Build(), road);

    AddSurface(*surfaces, "Kerb", kStreetTag, BuildKerb(), Textured(concrete));
    AddSurface(*surfaces, "Ramp", kStreetTag, BuildRamp(), Textured(concrete));
    AddSurface(*surfaces, "Bumps", kStreetTag, BuildBumps(), Textured(concrete));
    Node* wall = AddSurface(*surfaces, "Wall", {}, BuildWall(),
                            Textured(textures::Tiling(textures::Concrete(256, true))));
    // Solid rather than the drawn shell: a bike striking the thin wall fast can end a step
    // with its middle past the near face, and a shell would then keep it inside.
    wall->GetComponent<engine::physics::MeshCollider>()->SetEnabled(false);
    Node* solid = wall->GetScene().CreateNode("Solid", wall);
    // The wall's mesh carries its place in its vertices, but a box is centred on its node, so this
    // node must be moved.
    solid->SetPosition(kWallCenter);
    solid->AddComponent<engine::physics::BoxCollider>(kWallSize);

    AddCrashObstacles(root);

    Node* scenery = scene.CreateNode("Scenery", &root);
    AddScenery(*scenery, "Markings", BuildMarkings(), Material::Create())->SetCastShadows(false);
    AddScenery(*scenery, "Cones", BuildCones(), Material::Create());
    AddScenery(*scenery, "Trees", BuildTrees(), Material::Create());
    // The renderer's sky is a gradient; a layer of clouds high above, fading into the haze
    // toward the horizon, gives it weather.
    // Its edge would show where the camera's far plane cuts it, so it thins out well before.
    auto clouds =
        MeshBuilder()
            .SetTransform(glm::translate(Mat4(1.0f), Vec3(0.0f, 0.0f, kLoopCentreZ)))
            .AddTerrainGrid(1800.0f, 1800.0f, 24, 24,
                            [](float x, float z) { return 200.0f - (x * x + z * z) * 0.0001f; })
            .Build();
    // Opaque within 450 m of the loop's centre, half clear at 650 m and gone at 850 m, ahead of
    // the layer's edge at 900 m.
    for (engine::render::Vertex& v : clouds->vertices) {
        const float reach = glm::length(Vec2(v.position.x, v.position.z - kLoopCentreZ));
        v.color.a = 1.0f - std::clamp((reach - 450.0f) / 400.0f, 0.0f, 1.0f);
        v.normal = -v.normal;  // seen from below
    }
    shapes::ProjectUv(*clouds, 700.0f);
    auto cloudMaterial = Textured(textures::Tiling(textures::Clouds()));
    // The alpha in the texture and the vertices shows only with blending on; unlit keeps the sun's
    // angle from shading the clouds.
    cloudMaterial->transparent = true;
    cloudMaterial->unlit = true;
    AddScenery(*scenery, "Clouds", clouds, cloudMaterial)->SetCastShadows(false);

    ground.Bike = BuildBikeModel(root);

    Node* camera = scene.CreateNode("Main Camera", &root);
    camera->SetTag("MainCamera");
    PlaceCamera(*camera, view);
    auto* lens = camera->AddComponent<engine::render::Camera>();
    lens->SetFieldOfView(view == View::Side ? 45.0f : 60.0f);
    lens->SetNearClipPlane(0.1f);
    lens->SetFarClipPlane(900.0f);
    ground.Camera = camera;
    // Only the riding view hands over its camera; the others pass null, so their camera stays as
    // placed.
    MakeBikeRideable(root, ground.Bike, view == View::Riding ? camera : nullptr);
    return ground;
}

// Each name fixes one view of the same ground. Registering builds nothing: the functions run when
// the library asks for a scene.
void TestGround::RegisterScenes(engine::SceneLibrary& library) {
    library.Register("TestGround",
                     [](engine::SceneBuild& build) { return BuildView(build, View::Riding); });
    library.Register("TestGroundSide",
                     [](engine::SceneBuild& build) { return BuildView(build, View::Side); });
    library.Register("TestGroundOverview",
                     [](engine::SceneBuild& build) { return BuildView(build, View::Overview); });
    library.Register("TestGroundLoop",
                     [](engine::SceneBuild& build) { return BuildView(build, View::Loop); });
}

}  // namespace openmoto
