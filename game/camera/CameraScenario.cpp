// What scripts can do with the camera manager, and the `camera` key of a dump.

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "game/camera/CameraManager.h"
#include "game/camera/WaterDetectionHandler.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"

#include <glm/geometric.hpp>

#include <optional>
#include <string_view>

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;
using Args = ScenarioRegistry::Values;
using CM = CameraManager;
using Mode = CameraManager::CameraMode;
using Type = ScenarioValueType;

// Gives the words used both in the dump and by ParseMode, so a mode printed in a dump can be fed
// back to a script unchanged.
std::string_view ModeName(Mode mode) {
    switch (mode) {
        case Mode::Menu:
            return "Menu";
        case Mode::Cutscene:
            return "Cutscene";
        case Mode::Ingame:
            return "Ingame";
    }
    return "";
}

// Compares against ModeName instead of keeping its own list of words. The match is exact, so
// "menu" gives no mode. A new mode has to be added to this list as well as to ModeName.
std::optional<Mode> ParseMode(std::string_view word) {
    for (const Mode mode : {Mode::Menu, Mode::Cutscene, Mode::Ingame}) {
        if (word == ModeName(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

Json Vector(const engine::Vec3& v) {
    return Json::array({ScenarioTidy(v.x), ScenarioTidy(v.y), ScenarioTidy(v.z)});
}

// Reads the manager without changing it. Values that need a camera or a follow target become null
// when there is none, so the keys are present in each dump, in the order they are assigned here.
Json DumpCamera(const CameraManager& manager) {
    const engine::Node& node = manager.GetNode();
    Json out;
    out["mode"] = ModeName(manager.CurrentCameraMode());
    out["angle"] = manager.CameraAngle;
    const engine::render::Camera* camera = manager.MainCamera.Get();
    // The angle the camera really shows, not ActiveFOVFull: in first person a full angle of 80
    // appears here as 70.
    out["fov"] = camera != nullptr ? Json(ScenarioTidy(camera->GetFieldOfView())) : Json(nullptr);
    out["nearClip"] =
        camera != nullptr ? Json(ScenarioTidy(camera->GetNearClipPlane())) : Json(nullptr);
    out["cullingMask"] = camera != nullptr ? Json(camera->GetCullingMask()) : Json(nullptr);
    const engine::Node* target = manager.ActiveFollowTarget.Get();
    out["followTarget"] = target != nullptr ? Json(target->GetName()) : Json(nullptr);
    out["targetDistance"] =
        target != nullptr
            ? Json(ScenarioTidy(glm::length(target->GetPosition() - node.GetPosition())))
            : Json(nullptr);
    const engine::Time& time = manager.GetScene().GetTime();
    // The step in force next to the one the mode chose. Right after entering a level on the lowest
    // tier these are 0.04 and 0.02; the adaptive step moves the first and leaves the second.
    out["fixedDeltaTime"] = ScenarioTidy(time.GetFixedDeltaTime());
    out["baseFixedDeltaTime"] = ScenarioTidy(manager.BaseFixedDeltaTime);
    out["maximumDeltaTime"] = ScenarioTidy(time.GetMaximumDeltaTime());
    out["targetFrameRate"] = manager.TFR;
    out["tier"] = manager.ActiveGraphicsTier;
    out["position"] = Vector(node.GetPosition());
    // The smoothed direction of the target's travel, which the camera's yaw is still turning
    // toward, so the two can differ.
    out["heading"] = ScenarioTidy(manager.LastTargetAngle);
    const WaterDetectionHandler* detector = manager.MainCameraWaterDetectionHandler.Get();
    // Read from the detector at the moment of the dump, while `underwater` is the state last
    // applied by the manager. They can disagree until the next LateUpdate.
    out["inWater"] = detector != nullptr && detector->IsInWater();
    out["underwater"] = manager.UnderwaterEffectActive;
    out["velocityOverride"] = manager.UseVelocityOverride;
    out["teleported"] = manager.HasBeenTeleported;
    return out;
}

// Binds script call names to the manager's methods. The argument types listed with a call fix what
// its function finds in `a`, so the list and the indexes must be changed together.
void Register(ScenarioRegistry& registry) {
    const Type mode =
        Type::Choice<Mode>("mode", "a camera mode (Menu, Cutscene, Ingame)", ParseMode);
    registry.AddCall("CameraManager.SetCameraMode", {mode},
                     ScenarioRegistry::OnInstance<CM>([](CM& m, const Args& a, auto&) {
                         // The choice arrives as a whole number and is cast back to the enum;
                         // ParseMode yields only the three declared modes.
                         m.SetCameraMode(static_cast<Mode>(a[0].Whole));
                     }));
    registry.AddCall("CameraManager.NextCameraAngle", &CM::NextCameraAngle);
    // The range is wider than the angles on purpose of the manager's own handling: 7 ends as third
    // person and 2 as far chase, as with any other caller.
    registry.AddCall("CameraManager.SetCameraAngle", {Type::Whole(-1000, 1000), Type::Bool()},
                     ScenarioRegistry::OnInstance<CM>([](CM& m, const Args& a, auto&) {
                         m.SetCameraAngle(static_cast<int>(a[0].Whole), a[1].Flag);
                     }));
    registry.AddCall("CameraManager.SetCameraFOV", {Type::Number()},
                     ScenarioRegistry::OnInstance<CM>(
                         [](CM& m, const Args& a, auto&) { m.SetCameraFOV(a[0].Number); }));
    // The counterpart of SetFollowTarget below, which switches the override on in a level. Until a
    // script makes this call, the chase steers by the fixed direction and not by the target's
    // movement.
    registry.AddCall("CameraManager.DisableOverrideVelocity", &CM::DisableOverrideVelocity);
    // The follow target by the path of its node from a scene root ("Bike", "Map0/Bike").
    registry.AddCall("CameraManager.SetFollowTarget", {Type::Text()},
                     [](const Args& a, ScenarioCallContext& context) -> std::string {
                         CameraManager* manager = CameraManager::Instance;
                         if (manager == nullptr) {
                             return "the scene has no instance of this manager";
                         }
                         engine::Node* target = context.Scene.FindNode(a[0].Text);
                         // Checked before anything is changed, so a wrong path reports an error
                         // and leaves the current target in place.
                         if (target == nullptr) {
                             return "CameraManager.SetFollowTarget: no node at '" + a[0].Text + "'";
                         }
                         manager->SetFollowTarget(target);
                         // The override also keeps the first step from reading the distance
                         // between the old target and the new one as speed, since LastPosition
                         // still belongs to the old one. In the other modes no follow step runs,
                         // so the override is left as it is.
                         if (manager->CurrentCameraMode() == Mode::Ingame) {
                             // A target picked up mid-level swings the chase behind it at once.
                             manager->SetInitialCamera(*target);
                         }
                         return {};
                     });
    registry.AddDumpSection("camera", 730, ScenarioRegistry::FromInstance<CM>(DumpCamera));
}

// Nothing here refers to this object by name; constructing it is what hands Register over, so it
// must stay even though it looks unused.
const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
