// The `rider` key of a dump: the player's rider as its crash logic sees it.

#include "engine/anim/Animator.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"
#include "game/vehicles/BikeAnimation.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/Ragdoll.h"

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;

Json Vector(const engine::Vec3& v) {
    return Json::array({ScenarioTidy(v.x), ScenarioTidy(v.y), ScenarioTidy(v.z)});
}

// Builds the section from live state without changing the rider. A missing bike, player or ragdoll
// reads as false, so false can also mean the reference is unset. Json is an ordered type: keys
// appear in the order assigned here, and moving a line changes the dump.
Json DumpRider(BikeAnimation& rider) {
    Json out;
    const BikeControl* bike = rider.BikeScript.Get();
    out["crashed"] = bike != nullptr && bike->Crashed();
    const engine::Node* player = rider.Player.Get();
    const Ragdoll* ragdoll = player != nullptr ? player->GetComponent<Ragdoll>() : nullptr;
    out["ragdoll"] = ragdoll != nullptr && ragdoll->IsActive();
    // Any parent counts: the rider is a child of the bike's body while riding, and which node the
    // parent is goes unchecked.
    out["seated"] = player != nullptr && player->GetParent() != nullptr;
    const engine::Node* pelvis = rider.Pelvis.Get();
    out["pelvis"] = pelvis != nullptr ? Vector(pelvis->GetPosition()) : Json(nullptr);
    out["respawnIn"] = ScenarioTidy(rider.Timer);
    out["stillFor"] = ScenarioTidy(rider.StillTimer);
    out["evaluating"] = rider.IsEvaluatingCrash;
    const engine::anim::Animator* animator = rider.SelfAnimator.Get();
    out["animating"] = animator != nullptr && animator->IsEnabled();
    // Without an animator these four keys are left out altogether, unlike pelvis and followTarget,
    // which stay present as null.
    if (animator != nullptr) {
        out["speed"] = ScenarioTidy(animator->GetFloat("speed"));
        out["right"] = ScenarioTidy(animator->GetFloat("right"));
        out["grounded"] = animator->GetBool("grounded");
        out["wheelie"] = ScenarioTidy(animator->GetFloat("wheelie"));
    }
    const engine::Node* follow = rider.StandIns.ActiveFollowTarget.Get();
    out["followTarget"] = follow != nullptr ? Json(follow->GetName()) : Json(nullptr);
    return out;
}

void Register(ScenarioRegistry& registry) {
    // Null while the scene has no rider.
    registry.AddDumpSection("rider", 720, [](engine::Scene& scene) -> std::optional<Json> {
        // Only the first active rider found is dumped, even if the scene holds several.
        if (BikeAnimation* rider = scene.FindFirstActive<BikeAnimation>()) {
            return DumpRider(*rider);
        }
        return Json(nullptr);
    });
}

// Constructed during static initialisation, this object hands over Register, which nothing else
// here refers to.
const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
