#include "game/core/MapScenes.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLibrary.h"
#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "game/core/GameContext.h"
#include "game/core/GameManager.h"
#include "game/core/MapDetailSwitch.h"
#include "game/core/MapInit.h"
#include "game/core/MapTextures.h"
#include "game/maps/MapFile.h"
#include "game/maps/MapMesher.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/BikeModel.h"
#include "game/vehicles/SurfaceTextures.h"
#include "game/vehicles/TestRide.h"

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace openmoto {
namespace {

using engine::Node;
using engine::Vec3;
using engine::render::Material;

constexpr float kTileSize = 250.0f;  // metres, about
constexpr int kWaterLayer = 4;

/// How one kind of map surface is drawn and what it is to physics.
struct SurfaceLook {
    std::shared_ptr<engine::render::Material> Look;
    std::string_view Tag;  ///< empty: untagged
    bool Road = false;     ///< on the "Road" layer
    bool Collides = false;
    bool Shadows = true;
};

std::shared_ptr<Material> Textured(engine::render::Image image,
                                   engine::Color colour = engine::Color::White()) {
    auto material = Material::Create(colour);
    material->texture = textures::Tiling(std::move(image));
    return material;
}

std::array<SurfaceLook, static_cast<size_t>(MapSurface::Count)> Looks() {
    std::array<SurfaceLook, static_cast<size_t>(MapSurface::Count)> looks{};
    auto set = [&](MapSurface s, SurfaceLook look) {
        looks[static_cast<size_t>(s)] = std::move(look);
    };
    const auto plain = Material::Create();
    set(MapSurface::Grass, {Textured(textures::Grass()), MapScenes::kGrassTag, false, true, true});
    set(MapSurface::Paved,
        {Textured(textures::Concrete(256, true), engine::Color(0.92f, 0.9f, 0.86f)),
         MapScenes::kStreetTag, false, true, true});
    set(MapSurface::Sand, {Textured(maptextures::Sand()), MapScenes::kGrassTag, false, true, true});
    set(MapSurface::Asphalt,
        {Textured(textures::Asphalt()), MapScenes::kStreetTag, true, true, true});
    set(MapSurface::Marking, {plain, {}, false, false, false});
    set(MapSurface::Kerb,
        {Textured(textures::Concrete()), MapScenes::kStreetTag, true, true, true});
    set(MapSurface::Pavement,
        {Textured(textures::Concrete(256, true)), MapScenes::kStreetTag, true, true, true});
    set(MapSurface::Concrete, {Textured(textures::Concrete()), {}, false, true, true});
    set(MapSurface::Plaster, {Textured(maptextures::Plaster()), {}, false, false, true});
    set(MapSurface::Brick, {Textured(maptextures::Brick()), {}, false, false, true});
    set(MapSurface::Glass, {Textured(maptextures::OfficeGlass()), {}, false, false, true});
    set(MapSurface::Shop, {Textured(maptextures::ShopFront()), {}, false, false, true});
    set(MapSurface::Roof, {plain, {}, false, false, true});
    set(MapSurface::Tree, {plain, {}, false, false, true});
    set(MapSurface::Lamp, {plain, {}, false, false, true});
    auto glow = Material::Create();
    glow->unlit = true;
    set(MapSurface::LampGlow, {glow, {}, false, false, false});
    set(MapSurface::Barrier, {plain, {}, false, true, true});
    auto water = Textured(maptextures::Water());
    water->transparent = true;
    set(MapSurface::Water, {water, {}, false, false, false});
    set(MapSurface::FarGround, {plain, {}, false, false, false});
    // Far boxes also stand in for the buildings' walls to physics.
    set(MapSurface::FarBuilding, {plain, {}, false, true, false});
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

engine::Quat YawRotation(float degrees) {
    return glm::angleAxis(glm::radians(degrees), Vec3(0.0f, 1.0f, 0.0f));
}

void SetUpSky(engine::Scene& scene, Node& root) {
    if (engine::render::Renderer* renderer = scene.GetService<engine::render::Renderer>()) {
        engine::render::RenderSettings& s = renderer->GetSettings();
        // Late afternoon over the sea: a warm low sun and a hazy horizon hiding the far tiles.
        s.ambient = engine::Color(0.42f, 0.45f, 0.52f);
        s.fog = true;
        s.fogColor = engine::Color(0.76f, 0.79f, 0.83f);
        s.fogStart = 90.0f;
        s.fogEnd = 1100.0f;
        s.skyTop = engine::Color(0.2f, 0.38f, 0.72f);
        s.skyHorizon = s.fogColor;
        s.skyGround = engine::Color(0.4f, 0.42f, 0.42f);
        s.shadowDistance = 80.0f;
    }
    Node* sun = scene.CreateNode("Sun", &root);
    sun->SetLocalEulerAngles(Vec3(30.0f, -50.0f, 0.0f));
    auto* light = sun->AddComponent<engine::render::Light>();
    light->SetColor(engine::Color(1.0f, 0.9f, 0.76f));
    light->SetIntensity(1.05f);
    light->SetShadowStrength(0.7f);
}

/// The test bike at the map's spawn, with a camera following it.
void AddTestRide(engine::Scene& scene, Node& parent, const MapData& map) {
    SetUpSky(scene, parent);
    const MapSpawn& spawn = map.Spawns.front();
    BikeModel bike = BuildBikeModel(parent);
    if (Node* bikeRoot = bike.Root.Get()) {
        bikeRoot->SetPositionAndRotation(spawn.Position + Vec3(0.0f, 0.05f, 0.0f),
                                         YawRotation(spawn.Yaw));
    }
    Node* camera = scene.CreateNode("Main Camera", &parent);
    camera->SetTag("MainCamera");
    const Vec3 heading = YawRotation(spawn.Yaw) * Vec3(0.0f, 0.0f, 1.0f);
    camera->SetPosition(spawn.Position - heading * 4.0f + Vec3(0.0f, 1.5f, 0.0f));
    camera->LookAt(spawn.Position + heading * 3.0f + Vec3(0.0f, 0.75f, 0.0f));
    auto* lens = camera->AddComponent<engine::render::Camera>();
    lens->SetFieldOfView(60.0f);
    lens->SetNearClipPlane(0.2f);
    lens->SetFarClipPlane(1400.0f);
    MakeBikeRideable(parent, bike, camera);
    if (Node* bikeRoot = bike.Root.Get()) {
        if (auto* control = bikeRoot->GetComponent<BikeControl>()) {
            control->MapSize = map.Size();
        }
    }
}

engine::Routine BuildMap(engine::SceneBuild& build, int mapId) {
    engine::Scene& scene = build.GetScene();
    const std::string name = "Map" + std::to_string(mapId);
    const GameContext* context = scene.GetService<GameContext>();
    if (context == nullptr) {
        engine::log::Warning("Map scene {} has no content folder; it stays empty", name);
        co_return;
    }
    const auto started = std::chrono::steady_clock::now();
    std::optional<MapData> loaded =
        MapFile::Load(context->ContentFolder / "maps" / ("map" + std::to_string(mapId) + ".omap"));
    if (!loaded) {
        co_return;
    }
    auto data = std::make_shared<const MapData>(std::move(*loaded));
    const int tiles = std::max(1, static_cast<int>(std::lround(data->Size() / kTileSize)));
    const MapMeshes meshes = BuildMapMeshes(*data, tiles);
    build.SetProgress(0.5f);
    co_await engine::NextFrame{};

    const bool alone = GameManager::Instance == nullptr;
    Node* root = scene.CreateNode(name, &build.Root());
    const int roadLayer = MapScenes::RoadLayer(scene);
    const auto looks = Looks();

    struct TileNodes {
        Node* Tile = nullptr;
        Node* Near = nullptr;
        Node* Far = nullptr;
    };
    std::map<std::pair<int, int>, TileNodes> tileNodes;
    auto* details = root->AddComponent<MapDetailSwitch>();
    const float half = data->Size() * 0.5f;
    auto tileOf = [&](int tx, int tz) -> TileNodes& {
        TileNodes& t = tileNodes[{tx, tz}];
        if (t.Tile == nullptr) {
            t.Tile =
                scene.CreateNode("Tile " + std::to_string(tx) + " " + std::to_string(tz), root);
            t.Near = scene.CreateNode("Near", t.Tile);
            t.Far = scene.CreateNode("Far", t.Tile);
            MapDetailSwitch::Tile entry;
            entry.Min = {-half + meshes.TileSize * static_cast<float>(tx),
                         -half + meshes.TileSize * static_cast<float>(tz)};
            entry.Max = entry.Min + engine::Vec2(meshes.TileSize);
            entry.Near = t.Near;
            entry.Far = t.Far;
            details->Tiles.push_back(entry);
        }
        return t;
    };
    for (const MapChunk& chunk : meshes.Chunks) {
        const SurfaceLook& look = looks[static_cast<size_t>(chunk.Surface)];
        TileNodes& t = tileOf(chunk.TileX, chunk.TileZ);
        Node* parent = chunk.Detail == MapDetail::Near  ? t.Near
                       : chunk.Detail == MapDetail::Far ? t.Far
                                                        : t.Tile;
        const bool visible =
            !(chunk.Surface == MapSurface::FarBuilding && chunk.Detail != MapDetail::Far);
        Node* drawn = scene.CreateNode(std::string(MapSurfaceName(chunk.Surface)), parent);
        if (visible) {
            auto* renderer =
                drawn->AddComponent<engine::render::MeshRenderer>(chunk.Mesh, look.Look);
            renderer->SetCastShadows(look.Shadows);
        }
        if (look.Collides) {
            // Colliders stay whatever detail is shown, so they live on the tile itself.
            Node* body =
                chunk.Detail == MapDetail::Always ? drawn : scene.CreateNode("Collider", t.Tile);
            if (!look.Tag.empty()) {
                body->SetTag(std::string(look.Tag));
            }
            if (look.Road) {
                body->SetLayer(roadLayer);
            }
            body->AddComponent<engine::physics::MeshCollider>(CollisionOf(*chunk.Mesh));
        }
    }
    // Everything starts far; the switch brings in detail round the camera on its first pass.
    for (auto& [key, t] : tileNodes) {
        t.Near->SetActive(false);
    }

    Node* water = scene.CreateNode("Water", root);
    for (const MapWater& w : data->Water) {
        Node* volume = scene.CreateNode("WaterVolume", water);
        volume->SetPositionAndRotation(w.Centre, YawRotation(w.Yaw));
        volume->SetTag(std::string(MapScenes::kWaterTag));
        volume->SetLayer(kWaterLayer);
        auto* box = volume->AddComponent<engine::physics::BoxCollider>(w.Size);
        box->SetTrigger(true);
    }

    Node* spawn = scene.CreateNode("FreeRideSpawn", root);
    spawn->SetPositionAndRotation(data->Spawns.front().Position,
                                  YawRotation(data->Spawns.front().Yaw));

    Node* initNode = scene.CreateNode(name + "Init", &build.Root());
    auto* init = initNode->AddComponent<MapInit>();
    init->MapId = mapId;
    init->MapObject = root;
    init->FreeRideSpawn = spawn;
    init->MapSize = data->Size();
    init->Data = data;

    if (alone) {
        AddTestRide(scene, *root, *data);
        details->Apply(data->Spawns.front().Position);
    } else {
        root->SetActive(false);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    engine::log::Info(
        "Map {} built in {:.2f} s: {} streets, {} junctions, {} buildings, {} near and {} far "
        "triangles",
        name, seconds, data->Roads.Streets.size(), data->Roads.Junctions.size(),
        data->Buildings.size(), meshes.CountTriangles(MapDetail::Near),
        meshes.CountTriangles(MapDetail::Far));
    build.SetProgress(1.0f);
}

}  // namespace

int MapScenes::RoadLayer(engine::Scene& scene) {
    engine::Layers& layers = scene.GetLayers();
    int layer = layers.NameToLayer(kRoadLayer);
    if (layer >= 0) {
        return layer;
    }
    for (int candidate = 8; candidate < engine::Layers::kCount; ++candidate) {
        if (layers.LayerToName(candidate).empty()) {
            layers.SetName(candidate, std::string(kRoadLayer));
            return candidate;
        }
    }
    engine::log::Warning("No free layer for the roads; they stay on the default layer");
    return 0;
}

void MapScenes::Register(engine::SceneLibrary& library) {
    library.Register("Map0", [](engine::SceneBuild& build) { return BuildMap(build, 0); });
    library.Register("Map1", [](engine::SceneBuild& build) { return BuildMap(build, 1); });
}

}  // namespace openmoto
