// The `missions` key of a dump: the catalogue's modes, the active mission and its saved
// progress; calls for the progress operations and the collectable alignment.

#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/missions/MissionManager.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"

#include <array>
#include <string_view>

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;
using Values = ScenarioRegistry::Values;

// The table is indexed by the enumerator's value, so its order has to follow the enum. A value
// outside it is returned as the bare number: 2 gives "FollowDestroy", 6 gives 6.
Json TypeName(MissionTypes type) {
    constexpr std::array<std::string_view, 6> kNames{
        "Collect", "FollowFar", "FollowDestroy", "FollowNear", "DriveToDestination", "Escort"};
    const auto value = static_cast<int32_t>(type);
    if (value >= 0 && static_cast<size_t>(value) < kNames.size()) {
        return kNames[static_cast<size_t>(value)];
    }
    return value;
}

// An ordered_json keeps keys in the order they are first assigned, so the order of the statements
// below is the order of the keys in the dump.
Json Dump(const MissionManager& missions) {
    Json modes = Json::array();
    for (int32_t m = 0; m < static_cast<int32_t>(missions.Modes.size()); ++m) {
        const ModeData& mode = missions.Modes[static_cast<size_t>(m)];
        // Three pairs that each start with a string make nlohmann build an object here, not a
        // nested array.
        modes.push_back({{"name", mode.ModeName},
                         {"missions", mode.Missions.size()},
                         {"stars", missions.GetObtainedStarCount(m)}});
    }
    Json active;
    active["mode"] = missions.ActiveModeId();
    active["mission"] = missions.ActiveMissionId();
    // The active ids may lie outside the catalogue. In that case only "mode" and "mission" are
    // written, and the details below are left out.
    if (const MissionData* data = missions.GetMissionData()) {
        const engine::Color colour = missions.GetMissionColour();
        active["name"] = data->MissionName;
        active["type"] = TypeName(data->MissionType);
        active["map"] = data->MapId;
        active["starsRequired"] = data->StarsRequired;
        active["colour"] = Json::array({ScenarioTidy(colour.r), ScenarioTidy(colour.g),
                                        ScenarioTidy(colour.b), ScenarioTidy(colour.a)});
        active["blacklist"] = data->BlacklistedTrafficPrefabIds;
        active["attempts"] = missions.GetTotalAttempts();
        active["passes"] = missions.GetTotalPasses();
        active["fails"] = missions.GetTotalFails();
        active["rating"] = missions.GetStarRating();
    }
    Json out;
    out["modes"] = std::move(modes);
    out["active"] = std::move(active);
    // Without an argument the count runs over every mode, unlike the per-mode "stars" above.
    out["stars"] = missions.GetObtainedStarCount();
    out["attempts"] = missions.GetMassTotalAttempts();
    out["freeRide"] = missions.IsActiveFreeplay;
    out["inMission"] = missions.IsActiveInMission;
    return out;
}

/// Runs an alignment command on the scene's colliders.
ScenarioRegistry::CallRun Alignment(int mapId) {
    // The map id is captured by value because the lambda runs long after this function has
    // returned. The text it returns is the reason the command could not run; finding ground for no
    // location at all still counts as a run.
    return [mapId](const Values&, ScenarioCallContext& context) -> std::string {
        // Looked up when the call runs, not when it is registered, so the manager of the moment is
        // used.
        MissionManager* missions = MissionManager::Instance;
        if (missions == nullptr) {
            return "the scene has no instance of this manager";
        }
        const auto* physics = context.Scene.GetService<engine::physics::PhysicsWorld>();
        if (physics == nullptr) {
            return "the scene has no physics world";
        }
        // Every id but 0 goes to the map 1 command; Register passes only 0 and 1.
        const int found = mapId == 0 ? missions->FixCollectableAlignmentsMap0(*physics)
                                     : missions->FixCollectableAlignmentsMap1(*physics);
        engine::log::Info("Collectables of map {} on the ground: {}", mapId, found);
        return {};
    };
}

void Register(ScenarioRegistry& registry) {
    using Type = ScenarioValueType;
    // Shared by mode ids, mission ids and the rating argument. The range goes below zero, so a
    // scenario can also pass ids that the catalogue does not hold.
    const Type id = Type::Whole(-1000, 1000);
    registry.AddCall("MissionManager.SetActiveMode", {id},
                     ScenarioRegistry::OnInstance<MissionManager>(
                         [](MissionManager& m, const Values& a, ScenarioCallContext&) {
                             // The positions in the argument list follow the types declared for
                             // the call, so both have to change together.
                             m.SetActiveMode(static_cast<int32_t>(a[0].Whole));
                         }));
    registry.AddCall("MissionManager.SetActiveMission", {id, id},
                     ScenarioRegistry::OnInstance<MissionManager>(
                         [](MissionManager& m, const Values& a, ScenarioCallContext&) {
                             // This also counts an attempt, which is how a scenario raises that
                             // counter: no separate call is registered for it.
                             m.SetActiveMission(static_cast<int32_t>(a[0].Whole),
                                                static_cast<int32_t>(a[1].Whole));
                         }));
    // Acts on the active mission, so a scenario chooses one with SetActiveMission first. The same
    // holds for the fails below.
    registry.AddCall(
        "MissionManager.IncTotalPasses", {},
        ScenarioRegistry::OnInstance<MissionManager>(
            [](MissionManager& m, const Values&, ScenarioCallContext&) { m.IncTotalPasses(); }));
    registry.AddCall(
        "MissionManager.IncTotalFails", {},
        ScenarioRegistry::OnInstance<MissionManager>(
            [](MissionManager& m, const Values&, ScenarioCallContext&) { m.IncTotalFails(); }));
    registry.AddCall("MissionManager.SetStarRating", {id, id, id, Type::Bool()},
                     ScenarioRegistry::OnInstance<MissionManager>(
                         [](MissionManager& m, const Values& a, ScenarioCallContext&) {
                             // Arguments are mode, mission, rating and the force flag; without the
                             // flag a rating that is not above the stored one changes nothing.
                             m.SetStarRating(static_cast<int32_t>(a[0].Whole),
                                             static_cast<int32_t>(a[1].Whole),
                                             static_cast<int32_t>(a[2].Whole), a[3].Flag);
                         }));
    registry.AddCall("MissionManager.FixCollectableAlignmentsMap0", {}, Alignment(0));
    registry.AddCall("MissionManager.FixCollectableAlignmentsMap1", {}, Alignment(1));
    registry.AddDumpSection("missions", 450, ScenarioRegistry::FromInstance<MissionManager>(Dump));
}

// Constructing this object hands Register over; nothing else in the file refers to it.
const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
