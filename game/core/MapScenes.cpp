#include "game/core/MapScenes.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLibrary.h"
#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "game/core/GameContext.h"
#include "game/core/GameLayers.h"
#include "game/core/GameManager.h"
#include "game/core/MapContent.h"
#include "game/core/MapInit.h"
#include "game/maps/MapFile.h"
#include "game/traffic/LaneNetworkCheck.h"
#include "game/traffic/LaneNetworkScene.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/BikeModel.h"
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

constexpr float kTileSize = 250.0f;  // metres, about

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

/// The map's lane network as the file stores it, made into nodes under `root` and checked
/// as traffic relies on it. A missing or broken network is logged and gives null: the map
/// still rides, only without traffic.
std::shared_ptr<MapTrafficData> LoadLanes(const std::string& name, const MapData& data,
                                          Node& root) {
    if (data.Lanes.Roads.empty()) {
        engine::log::Warning("Map {} has no lane network; it is ridden without traffic", name);
        return nullptr;
    }
    engine::Scene& scene = root.GetScene();
    Node* lanesNode = scene.CreateNode("Lanes", &root);
    auto traffic = std::make_shared<MapTrafficData>(InstantiateLaneNetwork(data.Lanes, *lanesNode));
    const std::vector<LaneFault> faults = CheckLaneNetwork(*traffic);
    if (!faults.empty()) {
        engine::log::Warning(
            "Map {}: its lane network is broken ({} faults, the first: {}); no "
            "traffic",
            name, faults.size(), faults.front().Message);
        scene.DestroyImmediate(lanesNode);
        return nullptr;
    }
    return traffic;
}

/// With no game manager to do it, the map carries the bike across its edge itself: the bike's
/// node moves (its body keeps its velocity) and the camera behind it moves just as far, so the
/// view does not swing across the map.
void WrapWithoutGameManager(BikeControl& control, Node* camera, MapInit& init) {
    engine::Ref<Node> bike = &control.GetNode();
    engine::Ref<Node> view = camera;
    engine::Ref<MapInit> map = &init;
    control.Hooks.SeamlessTeleport = [bike, view, map](const Vec3& offset) {
        if (GameManager::Instance != nullptr) {
            GameManager::Instance->SeamlessTeleport(offset);
            return;
        }
        if (Node* node = bike.Get()) {
            node->SetPosition(node->GetPosition() + offset);
        }
        if (Node* node = view.Get()) {
            node->SetPosition(node->GetPosition() + offset);
        }
        if (MapInit* m = map.Get()) {
            ++m->Wraps;
        }
    };
}

/// The test bike at the map's spawn, with a camera following it.
void AddTestRide(engine::Scene& scene, Node& parent, const MapData& map, MapInit& init) {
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
            WrapWithoutGameManager(*control, camera, init);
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
    const bool alone = GameManager::Instance == nullptr;
    Node* root = scene.CreateNode(name, &build.Root());
    auto* content = root->AddComponent<MapContent>();
    content->Data = data;
    content->TilesPerSide = std::max(1, static_cast<int>(std::lround(data->Size() / kTileSize)));

    Node* water = scene.CreateNode("Water", root);
    for (const MapWater& w : data->Water) {
        Node* volume = scene.CreateNode("WaterVolume", water);
        volume->SetPositionAndRotation(w.Centre, YawRotation(w.Yaw));
        volume->SetTag(std::string(MapScenes::kWaterTag));
        volume->SetLayer(GameLayers::kWater);
        auto* box = volume->AddComponent<engine::physics::BoxCollider>(w.Size);
        box->SetTrigger(true);
    }

    // Under the map's root, so that the lanes show and hide with their map.
    std::shared_ptr<MapTrafficData> traffic = LoadLanes(name, *data, *root);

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
    init->Traffic = traffic;

    if (alone) {
        AddTestRide(scene, *root, *data, *init);
        content->ShowAround(data->Spawns.front().Position);
    } else {
        // Shown, and only then built, when the game switches to this map; the ground round
        // the spawn is made ahead while the menus show it.
        content->PrepareAround = data->Spawns.front().Position;
        root->SetActive(false);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    int lanes = 0;
    if (traffic != nullptr) {
        for (const Road& road : traffic->RoadData) {
            lanes += road.LaneCount;
        }
    }
    engine::log::Info("Map {} loaded in {:.2f} s: {} streets, {} junctions, {} buildings, {} lanes",
                      name, seconds, data->Roads.Streets.size(), data->Roads.Junctions.size(),
                      data->Buildings.size(), lanes);
    build.SetProgress(1.0f);
}

}  // namespace

int MapScenes::RoadLayer(engine::Scene& scene) {
    // A map scene may be started alone (scripts, tools): name the game's layers either way.
    GameLayers::Name(scene.GetLayers());
    return GameLayers::kRoad;
}

void MapScenes::Register(engine::SceneLibrary& library) {
    library.Register("Map0", [](engine::SceneBuild& build) { return BuildMap(build, 0); });
    library.Register("Map1", [](engine::SceneBuild& build) { return BuildMap(build, 1); });
}

}  // namespace openmoto
