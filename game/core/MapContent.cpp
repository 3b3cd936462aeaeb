#include "game/core/MapContent.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "game/core/MapScenes.h"
#include "game/core/MapTextures.h"
#include "game/maps/MapMesher.h"
#include "game/vehicles/SurfaceTextures.h"

#include <algorithm>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <array>
#include <chrono>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace openmoto {
namespace {

using engine::Node;
using engine::render::Material;

/// How one kind of map surface is drawn and what it is to physics.
struct SurfaceLook {
    std::shared_ptr<Material> Look;
    std::string_view Tag;  ///< empty: untagged
    bool Road = false;     ///< on the "Road" layer
    bool Collides = false;
    bool Shadows = true;
    /// Metres from the camera beyond which the surface is not drawn (0: always drawn).
    float CullDistance = 0.0f;
    /// Drawn with the tile's detail only, though made with the tile: beyond, the tile's
    /// far view stands in for it (its collider stays whatever is drawn).
    bool DetailOnly = false;
    /// The colour its far pieces are painted in (see FarTint).
    engine::Color Far = engine::Color::White();
};

engine::Color FarTint(const SurfaceLook& look);

using Looks = std::array<SurfaceLook, static_cast<size_t>(MapSurface::Count)>;

Looks MakeLooks(bool painted) {
    // Without a renderer nothing is drawn, so the pictures are not painted at all.
    auto Textured = [painted](auto paint, engine::Color colour = engine::Color::White()) {
        auto material = Material::Create(colour);
        if (painted) {
            material->texture = textures::Tiling(paint());
        }
        return material;
    };
    Looks looks{};
    auto set = [&](MapSurface s, SurfaceLook look) {
        looks[static_cast<size_t>(s)] = std::move(look);
    };
    const auto plain = Material::Create();
    const auto street = MapScenes::kStreetTag;
    const auto grass = MapScenes::kGrassTag;
    set(MapSurface::Grass, {Textured([] { return textures::Grass(); }), grass, false, true, true});
    // The shadow map holds only faces turned away from the sun, which flat paving and roads
    // never are (a deck's shadow comes from its underside): they would only cost the pass.
    set(MapSurface::Paved,
        {Textured([] { return textures::Concrete(256, true); }, engine::Color(0.92f, 0.9f, 0.86f)),
         street, false, true, false});
    set(MapSurface::Sand, {Textured([] { return maptextures::Sand(); }), grass, false, true, true});
    set(MapSurface::Asphalt,
        {Textured([] { return textures::Asphalt(); }), street, true, true, false});
    // Paint and street lights are thinner than a pixel past the kerbs' distance too.
    set(MapSurface::Marking, {plain, {}, false, false, false, 250.0f});
    // A kerb is a hand's breadth high: past a few hundred metres it is thinner than a pixel
    // and only costs the rasteriser its many slivers.
    set(MapSurface::Kerb,
        {Textured([] { return textures::Concrete(); }), street, true, true, true, 250.0f});
    set(MapSurface::Pavement,
        {Textured([] { return textures::Concrete(256, true); }), street, true, true, false});
    set(MapSurface::Concrete,
        {Textured([] { return textures::Concrete(); }), {}, false, true, true});
    set(MapSurface::Plaster,
        {Textured([] { return maptextures::Plaster(); }), {}, false, false, true});
    set(MapSurface::Brick, {Textured([] { return maptextures::Brick(); }), {}, false, false, true});
    set(MapSurface::Glass,
        {Textured([] { return maptextures::OfficeGlass(); }), {}, false, false, true});
    set(MapSurface::Shop,
        {Textured([] { return maptextures::ShopFront(); }), {}, false, false, true});
    set(MapSurface::Roof, {plain, {}, false, false, true});
    set(MapSurface::Tree, {plain, {}, false, false, true});
    set(MapSurface::Lamp, {plain, {}, false, false, true, 250.0f});
    auto glow = Material::Create();
    glow->unlit = true;
    set(MapSurface::LampGlow, {glow, {}, false, false, false, 250.0f});
    set(MapSurface::Barrier, {plain, {}, false, true, true});
    auto water = Textured([] { return maptextures::Water(); });
    water->transparent = true;
    set(MapSurface::Water, {water, {}, false, false, false});
    set(MapSurface::FarGround, {plain, {}, false, false, false});
    // Far boxes also stand in for the buildings' walls to physics.
    set(MapSurface::FarBuilding, {plain, {}, false, true, false});
    for (const MapSurface s : {MapSurface::Asphalt, MapSurface::Kerb, MapSurface::Pavement,
                               MapSurface::Concrete, MapSurface::Barrier}) {
        looks[static_cast<size_t>(s)].DetailOnly = true;
    }
    for (SurfaceLook& look : looks) {
        look.Far = FarTint(look);
    }
    return looks;
}

/// The colour a surface's look averages to, as its texture's smallest mipmap shows it from
/// afar: what its far pieces are painted in.
engine::Color FarTint(const SurfaceLook& look) {
    if (look.Look == nullptr) {
        return engine::Color::White();
    }
    engine::Color tint = look.Look->color;
    if (look.Look->texture != nullptr && !look.Look->texture->GetImage().IsEmpty()) {
        const engine::render::Image& image = look.Look->texture->GetImage();
        double sum[3] = {0.0, 0.0, 0.0};
        for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
            for (size_t c = 0; c < 3; ++c) {
                sum[c] += image.pixels[i + c];
            }
        }
        const double texels = static_cast<double>(image.pixels.size() / 4) * 255.0;
        tint.r *= static_cast<float>(sum[0] / texels);
        tint.g *= static_cast<float>(sum[1] / texels);
        tint.b *= static_cast<float>(sum[2] / texels);
    }
    return tint;
}

/// The far pieces of one tile as one mesh in vertex colours: one draw for all of them.
std::shared_ptr<engine::render::Mesh> MergeFar(const std::vector<const MapChunk*>& chunks,
                                               const Looks& looks) {
    auto merged = std::make_shared<engine::render::Mesh>();
    for (const MapChunk* chunk : chunks) {
        const engine::Color tint = looks[static_cast<size_t>(chunk->Surface)].Far;
        const auto first = static_cast<uint32_t>(merged->vertices.size());
        for (engine::render::Vertex v : chunk->Mesh->vertices) {
            v.color = engine::Color(v.color.r * tint.r, v.color.g * tint.g, v.color.b * tint.b,
                                    v.color.a);
            merged->vertices.push_back(v);
        }
        for (const uint32_t i : chunk->Mesh->indices) {
            merged->indices.push_back(first + i);
        }
    }
    merged->MarkChanged();
    return merged;
}

/// Painted once per run: both maps share their pictures.
const Looks& SharedLooks(bool painted) {
    static const Looks plain = MakeLooks(false);
    if (!painted) {
        return plain;
    }
    static const Looks looks = MakeLooks(true);
    return looks;
}

std::shared_ptr<engine::physics::CollisionMesh> CollisionOf(const engine::render::Mesh& mesh) {
    auto shape = std::make_shared<engine::physics::CollisionMesh>();
    shape->vertices.reserve(mesh.vertices.size());
    for (const engine::render::Vertex& v : mesh.vertices) {
        shape->vertices.push_back(v.position);
    }
    shape->indices = mesh.indices;
    return shape;
}

void AddCollider(Node& node, const engine::render::Mesh& mesh, const SurfaceLook& look,
                 int roadLayer) {
    if (!look.Tag.empty()) {
        node.SetTag(std::string(look.Tag));
    }
    if (look.Road) {
        node.SetLayer(roadLayer);
    }
    node.AddComponent<engine::physics::MeshCollider>(CollisionOf(mesh));
}

engine::render::MeshRenderer* AddRenderer(Node& node, const MapChunk& chunk,
                                          const SurfaceLook& look) {
    auto* renderer = node.AddComponent<engine::render::MeshRenderer>(chunk.Mesh, look.Look);
    renderer->SetCastShadows(look.Shadows);
    renderer->SetCullDistance(look.CullDistance);
    return renderer;
}

/// Metres the streets' surfaces may stray from their course in the middle distance, and
/// from how far on: half a pixel there, on a surface meshed on every point of a hilly street.
constexpr float kMiddleTolerance = 0.1f;
constexpr float kMiddleDistance = 120.0f;

using ChunkKey = std::tuple<int, int, MapSurface>;

}  // namespace

void MapContent::Awake() {
    if (!mBuilt && Data != nullptr) {
        Build();
    }
}

void MapContent::Build() {
    mBuilt = true;
    const auto started = std::chrono::steady_clock::now();
    engine::Scene& scene = GetScene();
    const Looks& looks = SharedLooks(GetScene().GetService<engine::render::Renderer>() != nullptr);
    const int roadLayer = MapScenes::RoadLayer(scene);
    const float half = Data->Size() * 0.5f;
    const float tileSize = Data->Size() / static_cast<float>(TilesPerSide);

    mTiles.resize(static_cast<size_t>(TilesPerSide * TilesPerSide));
    for (int tz = 0; tz < TilesPerSide; ++tz) {
        for (int tx = 0; tx < TilesPerSide; ++tx) {
            Tile& tile = mTiles[static_cast<size_t>(tz * TilesPerSide + tx)];
            Node* node = scene.CreateNode("Tile " + std::to_string(tx) + " " + std::to_string(tz),
                                          &GetNode());
            tile.Node = node;
            tile.Near = scene.CreateNode("Near", node);
            tile.Far = scene.CreateNode("Far", node);
            tile.Near->SetActive(false);
            tile.Min = {-half + tileSize * static_cast<float>(tx),
                        -half + tileSize * static_cast<float>(tz)};
            tile.Max = tile.Min + engine::Vec2(tileSize);
        }
    }
    auto tileAt = [&](const MapChunk& c) -> Tile& {
        return mTiles[static_cast<size_t>(c.TileZ * TilesPerSide + c.TileX)];
    };

    MapMeshFilter plain;
    plain.Near = false;
    const MapMeshes meshes = BuildMapMeshes(*Data, TilesPerSide, plain);
    // The streets' surfaces again on fewer points, for the middle distance; only drawn, so
    // not made where nothing is.
    std::map<ChunkKey, std::shared_ptr<engine::render::Mesh>> middle;
    if (scene.GetService<engine::render::Renderer>() != nullptr) {
        MapMeshFilter lighter = plain;
        lighter.Far = false;
        lighter.SimplifiedBands = kMiddleTolerance;
        for (const MapChunk& chunk : BuildMapMeshes(*Data, TilesPerSide, lighter).Chunks) {
            middle[{chunk.TileX, chunk.TileZ, chunk.Surface}] = chunk.Mesh;
        }
    }
    size_t triangles = 0;
    size_t farTriangles = 0;
    std::vector<std::vector<const MapChunk*>> farOfTile(mTiles.size());
    for (const MapChunk& chunk : meshes.Chunks) {
        const SurfaceLook& look = looks[static_cast<size_t>(chunk.Surface)];
        Tile& tile = tileAt(chunk);
        if (chunk.Detail == MapDetail::Far) {
            farOfTile[static_cast<size_t>(chunk.TileZ * TilesPerSide + chunk.TileX)].push_back(
                &chunk);
            farTriangles += chunk.Mesh->GetTriangleCount();
            // A far piece of a surface whose own pieces are solid is only a picture of them.
            if (look.Collides && !look.DetailOnly) {
                // Colliders stay whatever detail is shown, so they live on the tile itself.
                AddCollider(*scene.CreateNode("Collider", tile.Node.Get()), *chunk.Mesh, look,
                            roadLayer);
            }
            continue;
        }
        Node* drawn = scene.CreateNode(MapSurfaceName(chunk.Surface),
                                       look.DetailOnly ? tile.Near.Get() : tile.Node.Get());
        if (chunk.Surface != MapSurface::FarBuilding) {
            engine::render::MeshRenderer* renderer = AddRenderer(*drawn, chunk, look);
            const auto lighter = middle.find({chunk.TileX, chunk.TileZ, chunk.Surface});
            if (look.DetailOnly && lighter != middle.end() &&
                lighter->second->GetTriangleCount() < chunk.Mesh->GetTriangleCount()) {
                renderer->SetFarMesh(lighter->second, kMiddleDistance);
            }
        }
        if (look.Collides) {
            Node* body = look.DetailOnly
                             ? scene.CreateNode(MapSurfaceName(chunk.Surface), tile.Node.Get())
                             : drawn;
            AddCollider(*body, *chunk.Mesh, look, roadLayer);
        }
        triangles += chunk.Mesh->GetTriangleCount();
    }
    for (size_t i = 0; i < mTiles.size(); ++i) {
        if (farOfTile[i].empty()) {
            continue;
        }
        Node* view = scene.CreateNode("FarView", mTiles[i].Far.Get());
        auto* renderer = view->AddComponent<engine::render::MeshRenderer>(
            MergeFar(farOfTile[i], looks), looks[static_cast<size_t>(MapSurface::FarGround)].Look);
        renderer->SetCastShadows(false);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    engine::log::Info(
        "Map {} shown in {:.2f} s: {} tiles, {} triangles before detail, {} in the far views",
        Data->Name, seconds, mTiles.size(), triangles, farTriangles);
}

void MapContent::BuildNear(Tile& tile, int tx, int tz) {
    tile.NearBuilt = true;
    MapMeshFilter filter;
    filter.TileX = tx;
    filter.TileZ = tz;
    filter.Always = false;
    filter.Far = false;
    engine::Scene& scene = GetScene();
    const Looks& looks = SharedLooks(GetScene().GetService<engine::render::Renderer>() != nullptr);
    for (const MapChunk& chunk : BuildMapMeshes(*Data, TilesPerSide, filter).Chunks) {
        Node* drawn = scene.CreateNode(MapSurfaceName(chunk.Surface), tile.Near.Get());
        AddRenderer(*drawn, chunk, looks[static_cast<size_t>(chunk.Surface)]);
    }
    // The fine ground is solid from the moment it is drawn and stays so (on the tile, not
    // its detail), wherever the camera goes later.
    MapMeshFilter ground = filter;
    ground.GroundShapes = true;
    const int roadLayer = MapScenes::RoadLayer(scene);
    for (const MapChunk& chunk : BuildMapMeshes(*Data, TilesPerSide, ground).Chunks) {
        Node* body = scene.CreateNode("Ground", tile.Node.Get());
        AddCollider(*body, *chunk.Mesh, looks[static_cast<size_t>(chunk.Surface)], roadLayer);
    }
}

int MapContent::Switch(const engine::Vec3& eye, int buildBudget) {
    const engine::Vec2 p(eye.x, eye.z);
    mOrder.clear();
    bool unbuilt = false;
    for (size_t i = 0; i < mTiles.size(); ++i) {
        const engine::Vec2 nearest = glm::clamp(p, mTiles[i].Min, mTiles[i].Max);
        const float distance = glm::length(nearest - p);
        mOrder.emplace_back(distance, i);
        unbuilt = unbuilt || (distance < NearDistance && !mTiles[i].NearBuilt);
    }
    // The nearest tiles first, so the ground under the rider is always the first detailed;
    // with nothing to build the order does not matter.
    if (unbuilt && buildBudget > 0) {
        std::sort(mOrder.begin(), mOrder.end());
    }
    for (const auto& [distance, i] : mOrder) {
        Tile& tile = mTiles[i];
        bool near = distance < NearDistance;
        if (near && !tile.NearBuilt) {
            if (buildBudget <= 0) {
                near = false;
            } else {
                --buildBudget;
                BuildNear(tile, static_cast<int>(i) % TilesPerSide,
                          static_cast<int>(i) / TilesPerSide);
            }
        }
        if (Node* n = tile.Near.Get(); n != nullptr && n->IsActiveSelf() != near) {
            n->SetActive(near);
        }
        if (Node* f = tile.Far.Get(); f != nullptr && f->IsActiveSelf() == near) {
            f->SetActive(!near);
        }
    }
    return buildBudget;
}

void MapContent::Prepare(int budget) {
    if (!PrepareAround) {
        return;
    }
    const engine::Vec2 p(PrepareAround->x, PrepareAround->z);
    bool left = false;
    for (size_t i = 0; i < mTiles.size(); ++i) {
        Tile& tile = mTiles[i];
        if (tile.NearBuilt || glm::length(glm::clamp(p, tile.Min, tile.Max) - p) >= NearDistance) {
            continue;
        }
        if (budget <= 0) {
            left = true;
            break;
        }
        --budget;
        BuildNear(tile, static_cast<int>(i) % TilesPerSide, static_cast<int>(i) / TilesPerSide);
        // Made hidden: the camera's pass shows it when it comes near.
        if (Node* n = tile.Near.Get()) {
            n->SetActive(false);
        }
    }
    if (!left) {
        PrepareAround.reset();
    }
}

void MapContent::LateUpdate() {
    if (!mBuilt) {
        return;
    }
    // The renderer knows its cameras; a walk of every component would cost more than the rest.
    const auto* renderer = GetScene().GetService<engine::render::Renderer>();
    const engine::render::Camera* camera =
        renderer != nullptr ? renderer->GetMainCamera()
                            : GetScene().FindFirstActive<engine::render::Camera>();
    int budget = TilesBuiltPerFrame;
    if (camera != nullptr) {
        budget = Switch(camera->GetNode().GetPosition(), budget);
    }
    Prepare(budget);
}

void MapContent::ShowAround(const engine::Vec3& eye) {
    if (!mBuilt && Data != nullptr) {
        Build();
    }
    Switch(eye, static_cast<int>(mTiles.size()));
}

}  // namespace openmoto
