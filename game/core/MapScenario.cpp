// The `map` key of a dump: which map is active and what its street plan holds.

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/core/GameLayers.h"
#include "game/core/MapContent.h"
#include "game/core/MapInit.h"
#include "game/core/MapScenes.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"
#include "game/traffic/LaneQuery.h"
#include "game/vehicles/BikeControl.h"

#include <glm/gtc/quaternion.hpp>

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;

/// Puts the bike, at rest, on whatever ground lies under (x, z), facing `yaw` degrees, with
/// its camera behind it: for looking at a place on the map.
std::string PlaceBike(engine::Scene& scene, float x, float z, float yaw) {
    BikeControl* bike = scene.FindFirstActive<BikeControl>();
    if (bike == nullptr) {
        return "no bike to place";
    }
    engine::Vec3 at(x, 0.0f, z);
    // The ground's shapes near a place are made as the camera nears it: far from where the
    // bike was there would be nothing yet to stand on.
    if (auto* content = scene.FindFirstActive<MapContent>()) {
        content->ShowAround(at);
    }
    if (auto* physics = scene.GetService<engine::physics::PhysicsWorld>()) {
        const auto hit =
            physics->Raycast(engine::Vec3(x, 500.0f, z), engine::Vec3(0, -1, 0), 1000.0f);
        if (hit) {
            at.y = hit->point.y;
        }
    }
    engine::Node& node = bike->GetNode();
    const engine::Quat turn = glm::angleAxis(glm::radians(yaw), engine::Vec3(0, 1, 0));
    node.SetPositionAndRotation(at + engine::Vec3(0.0f, 0.15f, 0.0f), turn);
    if (auto* body = node.GetComponent<engine::physics::Rigidbody>()) {
        body->SetVelocity(engine::Vec3(0.0f));
        body->SetAngularVelocity(engine::Vec3(0.0f));
    }
    if (engine::Node* camera = scene.FindNode("Main Camera")) {
        const engine::Vec3 heading = turn * engine::Vec3(0.0f, 0.0f, 1.0f);
        camera->SetPosition(at - heading * 4.0f + engine::Vec3(0.0f, 1.5f, 0.0f));
        camera->LookAt(at + heading * 3.0f + engine::Vec3(0.0f, 0.75f, 0.0f));
    }
    return {};
}

int CountLanes(const MapTrafficData* traffic) {
    int lanes = 0;
    if (traffic != nullptr) {
        for (const Road& road : traffic->RoadData) {
            lanes += road.LaneCount;
        }
    }
    return lanes;
}

Json DumpNearestLane(const MapTrafficData& traffic, const engine::Vec3& position) {
    constexpr float kReach = 60.0f;  // metres; further than that the bike is off every road
    const std::optional<LanePlace> place = NearestLane(traffic, position, kReach);
    if (!place) {
        return nullptr;
    }
    return Json{{"road", place->RoadID},
                {"lane", place->LaneID},
                {"distance", ScenarioTidy(place->Distance)}};
}

/// What the wheels stand on: how many touch a drivable street (tagged "Street" on the
/// "Road" layer), how many touch anything else, how many are in the air.
Json DumpWheelGround(const BikeControl& bike) {
    int onRoad = 0;
    int offRoad = 0;
    int inAir = 0;
    for (const WheelComponent& wheel : bike.Wheels) {
        const engine::physics::WheelCollider* collider = wheel.Collider.Get();
        engine::physics::WheelHit hit;
        if (collider == nullptr || !collider->GetGroundHit(hit) || hit.collider == nullptr) {
            ++inAir;
            continue;
        }
        const engine::Node& ground = hit.collider->GetNode();
        if (ground.GetTag() == MapScenes::kStreetTag && ground.GetLayer() == GameLayers::kRoad) {
            ++onRoad;
        } else {
            ++offRoad;
        }
    }
    return Json{{"onRoad", onRoad}, {"offRoad", offRoad}, {"inAir", inAir}};
}

void Register(ScenarioRegistry& registry) {
    using Type = ScenarioValueType;
    registry.AddCall("Map.PlaceBike", {Type::Number(), Type::Number(), Type::Number()},
                     [](const ScenarioRegistry::Values& a, ScenarioCallContext& context) {
                         return PlaceBike(context.Scene, a[0].Number, a[1].Number, a[2].Number);
                     });
    registry.AddDumpSection("map", 710, [](engine::Scene& scene) -> std::optional<Json> {
        const std::vector<MapInit*> maps = scene.FindAllActive<MapInit>();
        Json loaded = Json::array();
        const MapInit* active = nullptr;
        for (const MapInit* map : maps) {
            loaded.push_back(map->MapId);
            const engine::Node* root = map->MapObject.Get();
            if (active == nullptr && root != nullptr && root->IsActiveInHierarchy()) {
                active = map;
            }
        }
        Json out;
        out["loaded"] = std::move(loaded);
        if (active == nullptr || active->Data == nullptr) {
            out["active"] = nullptr;
            return out;
        }
        const MapData& data = *active->Data;
        out["active"] = active->MapId;
        out["size"] = ScenarioTidy(data.Size());
        out["roads"] = data.Roads.Streets.size();
        out["lanes"] = CountLanes(active->Traffic.get());
        out["intersections"] = data.CountIntersections();
        out["wraps"] = active->Wraps;
        const BikeControl* bike = scene.FindFirstActive<BikeControl>();
        out["nearestLane"] = bike != nullptr && active->Traffic != nullptr
                                 ? DumpNearestLane(*active->Traffic, bike->GetNode().GetPosition())
                                 : Json(nullptr);
        out["wheels"] = bike != nullptr ? DumpWheelGround(*bike) : Json(nullptr);
        return out;
    });
}

const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
