// What scripts can do with the game manager and the clock, and the `game` key of a dump.

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "game/core/GameManager.h"
#include "game/persistence/SaveScenario.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;
using Args = ScenarioRegistry::Values;
using GM = GameManager;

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
    if (game.ButtonControlsContainer) {
        out["buttonControlsShown"] = game.ButtonControlsContainer->IsActiveSelf();
    }
    const auto& toggles = game.ControllerInputToggleObjects;
    if (toggles.size() > 2 && toggles[2]) {
        out["uiMode"] =
            toggles[2]->IsActiveSelf() == game.TouchModeFirstObjRef ? "touch" : "controller";
    }
    out["timeSinceLevelEnter"] = ScenarioTidy(game.TimeSinceLevelEnter);
    out["mapsReady"] = game.IsMapsReady;
    return out;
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

    registry.AddCall("Time.SetTimeScale", {ScenarioValueType::Number()},
                     [](const Args& a, ScenarioCallContext& c) -> std::string {
                         c.Scene.GetTime().SetTimeScale(a[0].Number);
                         return {};
                     });

    AddFlag(registry, "IsAndroidTVBuild", &GM::IsAndroidTVBuild);
    AddFlag(registry, "AlwaysAskControlSelection", &GM::AlwaysAskControlSelection);

    registry.AddDumpSection("game", 200, ScenarioRegistry::FromInstance<GM>(DumpGameManager));
}

const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
