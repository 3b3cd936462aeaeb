// The `map` key of a dump: which map is active and what its street plan holds.

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/MapInit.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"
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
        // Filled once the lane network is built from the streets.
        out["lanes"] = 0;
        out["intersections"] = data.CountIntersections();
        return out;
    });
}

const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
