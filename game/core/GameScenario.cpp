// What scripts can do with the game manager and the clock, and the `game` and `level` keys
// of a dump.

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "game/core/GameManager.h"
#include "game/missions/MissionManager.h"
#include "game/persistence/SaveScenario.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/VehicleManager.h"

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;
using Args = ScenarioRegistry::Values;
using GM = GameManager;

// Any value other than Tilt reads as "Joystick", so a new enum value needs its own case here or
// dumps will mislabel it. The view points at string literals and stays valid after the call.
std::string_view ControlMethodName(ControlMethods method) {
    return method == ControlMethods::Tilt ? "Tilt" : "Joystick";
}

Json DumpGameManager(const GameManager& game) {
    Json out;
    out["paused"] = game.IsPaused;
    out["muted"] = game.IsMuted;
    out["timescaleBeforePause"] = ScenarioTidy(game.TimescaleBeforePause);
    out["mutedBeforePause"] = game.MutedStateBeforePause;
    out["backscreenOpen"] = game.IsBackscreenOpen;
    out["wasPausedBeforeBackscreen"] = game.WasPausedBeforeBackscreen;
    out["controlMethod"] = ControlMethodName(game.SelectedControlMethod);
    // Without a wired container the key is left out altogether, so a script can tell "not present"
    // from "hidden".
    if (game.ButtonControlsContainer) {
        out["buttonControlsShown"] = game.ButtonControlsContainer->IsActiveSelf();
    }
    const auto& toggles = game.ControllerInputToggleObjects;
    // The size test comes first because index 2 exists only from three entries up; an empty list
    // or a null entry leaves `uiMode` out of the dump.
    if (toggles.size() > 2 && toggles[2]) {
        // Compares against the recorded state, not against plain "active". With
        // `TouchModeFirstObjRef` true, an inactive object gives false == true, hence "controller";
        // with it false, the same inactive object gives "touch".
        out["uiMode"] =
            toggles[2]->IsActiveSelf() == game.TouchModeFirstObjRef ? "touch" : "controller";
    }
    out["timeSinceLevelEnter"] = ScenarioTidy(game.TimeSinceLevelEnter);
    out["mapsReady"] = game.IsMapsReady;
    return out;
}

// The map and timing come from `game`, the rest from the mission and vehicle singletons, each of
// which may be absent. A missing one gives false or null values, so the set of keys stays the
// same.
Json DumpLevel(const GameManager& game) {
    Json out;
    out["map"] = game.ActiveMapID;
    out["mapsReady"] = game.IsMapsReady;
    const MissionManager* missions = MissionManager::Instance;
    // False covers both "not in a free ride" and "no mission manager", because the null test
    // short-circuits before the flag is read.
    out["freeRide"] = missions != nullptr && missions->IsActiveFreeplay;
    out["inMission"] = missions != nullptr && missions->IsActiveInMission;
    out["timeSinceEnter"] = ScenarioTidy(game.TimeSinceLevelEnter);
    out["entering"] = game.IsEnteringLevel();
    // Starts as JSON null and stays so when there is no vehicle manager, no active vehicle or no
    // node to ask.
    Json position = nullptr;
    const VehicleManager* vehicles = VehicleManager::Instance;
    const VehicleData* vehicle = vehicles != nullptr ? vehicles->GetActiveVehicle() : nullptr;
    if (vehicle != nullptr) {
        // The bike rides away from its container: its own node is where it is.
        const engine::Node* node =
            vehicle->BikeScript ? &vehicle->BikeScript->GetNode() : vehicle->Container.Get();
        if (node != nullptr) {
            const engine::Vec3 p = node->GetPosition();
            position = Json::array({ScenarioTidy(p.x), ScenarioTidy(p.y), ScenarioTidy(p.z)});
        }
    }
    out["position"] = std::move(position);
    return out;
}

/// `set MissionManager.<flag> true|false`: the level flags, for scripts that only need the
/// game to be in a level.
void AddMissionFlag(ScenarioRegistry& registry, std::string name, bool MissionManager::*member) {
    // The prefix is added here, so callers pass the bare member name: "IsActiveFreeplay" becomes
    // `MissionManager.IsActiveFreeplay`.
    registry.AddField("MissionManager." + name, ScenarioValueType::Bool(),
                      [member](const ScenarioValue& value) -> std::string {
                          // The lambda keeps only the member pointer and looks up `Instance` on
                          // each use, so it follows whichever manager exists then. Returned text
                          // reports a failure; an empty string means success.
                          if (MissionManager::Instance == nullptr) {
                              return "there is no MissionManager in this scene";
                          }
                          // Writes the flag alone: no level is started, no vehicle placed and no
                          // screen changed.
                          MissionManager::Instance->*member = value.Flag;
                          return {};
                      });
}

/// `set GameManager.<flag> true|false`
void AddFlag(ScenarioRegistry& registry, std::string name, bool GameManager::*member) {
    registry.AddField("GameManager." + name, ScenarioValueType::Bool(),
                      [member](const ScenarioValue& value) -> std::string {
                          if (GameManager::Instance == nullptr) {
                              return "there is no GameManager in this scene";
                          }
                          GameManager::Instance->*member = value.Flag;
                          return {};
                      });
}

void Register(ScenarioRegistry& registry) {
    registry.AddCall("GameManager.SetPausedState", &GM::SetPausedState);
    registry.AddCall("GameManager.TogglePausedState", &GM::TogglePausedState);
    registry.AddCall("GameManager.SetMutedState", &GM::SetMutedState);
    registry.AddCall("GameManager.SetBackscreenState", &GM::SetBackscreenState);
    registry.AddCall("GameManager.ToggleBackscreen", &GM::ToggleBackscreen);
    // The argument arrives as a whole number and is cast back to the enum, so
    // `ControlMethodValue()` must describe the same numbering as `ControlMethods`.
    registry.AddCall(
        "GameManager.SetControlMethod", {ControlMethodValue()},
        ScenarioRegistry::OnInstance<GM>([](GM& m, const Args& a, ScenarioCallContext&) {
            m.SetControlMethod(static_cast<ControlMethods>(a[0].Whole));
        }));
    registry.AddCall("GameManager.SetTouchUIMode", &GM::SetTouchUIMode);
    registry.AddCall("GameManager.SetControllerUIMode", &GM::SetControllerUIMode);
    registry.AddCall("GameManager.SetIngameBikeSelectFlashState",
                     &GM::SetIngameBikeSelectFlashState);
    registry.AddCall("GameManager.OpenRateLink", &GM::OpenRateLink);
    registry.AddCall("GameManager.OpenMoreGamesLink", &GM::OpenMoreGamesLink);
    registry.AddCall("GameManager.CloseBikeSelectAction", &GM::CloseBikeSelectAction);
    registry.AddCall("GameManager.GoBikeSelectAfterAsked", &GM::GoBikeSelectAfterAsked);
    registry.AddCall("GameManager.NoBikeSelectAfterAsked", &GM::NoBikeSelectAfterAsked);
    registry.AddCall("GameManager.GoMissionSelectAfterAsked", &GM::GoMissionSelectAfterAsked);
    registry.AddCall("GameManager.NoMissionSelectAfterAsked", &GM::NoMissionSelectAfterAsked);

    // Wider than the real ids on purpose of reach: map 5 passes this range and gets to
    // `StartLevel`, where only 0 and 1 are maps, so scripts can exercise bad ids too.
    const ScenarioValueType id = ScenarioValueType::Whole(-1000, 1000);
    // `StartLevel` is overloaded, so a bare `&GM::StartLevel` would be ambiguous; the argument
    // count inside the lambda picks the free-ride version.
    registry.AddCall(
        "GameManager.StartLevel", {id},
        ScenarioRegistry::OnInstance<GM>([](GM& m, const Args& a, ScenarioCallContext&) {
            m.StartLevel(static_cast<int>(a[0].Whole));
        }));
    // The two-argument overload gets its own script name; the order is mode id, then mission id.
    registry.AddCall(
        "GameManager.StartMission", {id, id},
        ScenarioRegistry::OnInstance<GM>([](GM& m, const Args& a, ScenarioCallContext&) {
            m.StartLevel(static_cast<int>(a[0].Whole), static_cast<int>(a[1].Whole));
        }));
    registry.AddCall("GameManager.EnterGame", &GM::EnterGame);
    registry.AddCall("GameManager.CleanupLevel", &GM::CleanupLevel);
    registry.AddCall("GameManager.CarDestroyed", &GM::CarDestroyed);
    registry.AddCall("GameManager.AlignSpawnZonesWithGround", &GM::AlignSpawnZonesWithGround);

    // Goes straight to the clock of the calling scene, so it needs no GameManager and does not
    // itself update `IsPaused` or `TimescaleBeforePause`.
    registry.AddCall("Time.SetTimeScale", {ScenarioValueType::Number()},
                     [](const Args& a, ScenarioCallContext& c) -> std::string {
                         c.Scene.GetTime().SetTimeScale(a[0].Number);
                         return {};
                     });

    AddFlag(registry, "IsAndroidTVBuild", &GM::IsAndroidTVBuild);
    AddFlag(registry, "AlwaysAskControlSelection", &GM::AlwaysAskControlSelection);

    // These are the flags that `DumpLevel` reports as `freeRide` and `inMission`, so a script can
    // set one and see it in the next dump.
    AddMissionFlag(registry, "IsActiveFreeplay", &MissionManager::IsActiveFreeplay);
    AddMissionFlag(registry, "IsActiveInMission", &MissionManager::IsActiveInMission);

    // The two sections overlap: both carry `mapsReady`, and the level time appears as
    // `timeSinceEnter` here but `timeSinceLevelEnter` under `game`. Renaming a key breaks whatever
    // reads the dumps.
    registry.AddDumpSection("level", 105, ScenarioRegistry::FromInstance<GM>(DumpLevel));
    registry.AddDumpSection("game", 200, ScenarioRegistry::FromInstance<GM>(DumpGameManager));
}

// Built during static initialisation, whose order across source files is unspecified, so
// `Register` should not depend on another file's globals being ready.
const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
