// The `vehicle` key of a dump: the player's bike as its controller sees it.

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/physics/WheelCollider.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"
#include "game/vehicles/BikeControl.h"

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;

Json Vector(const engine::Vec3& v) {
    return Json::array({ScenarioTidy(v.x), ScenarioTidy(v.y), ScenarioTidy(v.z)});
}

Json DumpWheel(const WheelComponent& wheel) {
    Json out = Json::object();
    const engine::physics::WheelCollider* collider = wheel.Collider.Get();
    if (collider == nullptr) {
        return out;
    }
    engine::physics::WheelHit hit;
    const bool touching = collider->GetGroundHit(hit);
    out["grounded"] = collider->IsGrounded();
    out["rpm"] = ScenarioTidy(collider->GetRpm());
    out["compression"] = ScenarioTidy(collider->GetCompression());
    out["slip"] = ScenarioTidy(touching ? hit.sidewaysSlip : 0.0f);
    out["forwardSlip"] = ScenarioTidy(touching ? hit.forwardSlip : 0.0f);
    out["motorTorque"] = ScenarioTidy(collider->GetMotorTorque());
    out["brakeTorque"] = ScenarioTidy(collider->GetBrakeTorque());
    out["steerAngle"] = ScenarioTidy(collider->GetSteerAngle());
    return out;
}

Json DumpBike(const BikeControl& bike) {
    const engine::Node& node = bike.GetNode();
    const engine::Vec3 euler = node.GetEulerAngles();
    Json out;
    out["position"] = Vector(node.GetPosition());
    out["rotation"] = Vector(euler);
    out["speed"] = ScenarioTidy(bike.Speed());
    out["gear"] = bike.CurrentGear();
    out["neutral"] = bike.NeutralGear();
    out["rpm"] = ScenarioTidy(bike.MotorRPM());
    out["grounded"] = bike.Grounded();
    out["crashed"] = bike.Crashed();
    out["wheelie"] = ScenarioTidy(bike.Wheelie);
    out["lean"] = ScenarioTidy(BikeControl::FixDegrees(euler.z));
    out["acceleration"] = ScenarioTidy(bike.Acceleration);
    out["braking"] = bike.Braking();
    out["backwards"] = bike.Backwards();
    out["nitro"] = {{"charge", ScenarioTidy(bike.PowerShift())},
                    {"armed", bike.ShiftMotor},
                    {"burning", bike.UsingNitro()}};
    Json wheels = Json::array();
    for (const WheelComponent& wheel : bike.Wheels) {
        wheels.push_back(DumpWheel(wheel));
    }
    out["wheels"] = std::move(wheels);
    return out;
}

void Register(ScenarioRegistry& registry) {
    // Always present in the game scene: null until a bike rides there.
    registry.AddDumpSection("vehicle", 700, [](engine::Scene& scene) -> std::optional<Json> {
        if (const BikeControl* bike = scene.FindFirstActive<BikeControl>()) {
            return DumpBike(*bike);
        }
        return Json(nullptr);
    });
}

const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
