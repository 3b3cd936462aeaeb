/*
 * Keeps the fuel left and the bar that shows it in step: the methods here change the fuel through
 * SetFuel, which also moves the bar. The tank's size is worked out anew on each use, because it
 * depends on the mission manager's present state. Awake claims the shared instance and fills the
 * tank.
 */
#include "game/vehicles/FuelManager.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/ui/Widget.h"
#include "game/core/GameManager.h"
#include "game/input/InputManager.h"
#include "game/missions/MissionManager.h"
#include "game/ui/ScreenManager.h"

namespace openmoto {

FuelManager* FuelManager::Instance = nullptr;

float FuelManager::GetMaxFuel() const {
    // Without a mission manager there is no mission: the tank is a free ride's.
    const MissionManager* missions = MissionManager::Instance;
    const bool freeplay = missions == nullptr || missions->IsActiveFreeplay;
    return freeplay ? MaxFuelFreeplay : MaxFuelMissions;
}

void FuelManager::SetFuel(float Value) {
    RemainingFuel = Value;
    engine::ui::Widget* bar = FuelbarForeground.Get();
    if (bar == nullptr) {
        return;
    }
    const float max = GetMaxFuel();
    // With 1 mile left in a 4 mile tank the fraction is 0.25; a maximum of zero gives an empty bar
    // instead of a division by zero.
    const float fraction = max > 0.0f ? Value / max : 0.0f;
    bar->SetAnchor(engine::ui::Widget::Side::Right, bar->GetNode().GetParent(), fraction,
                   kBarEndOffset);
    bar->UpdateAnchors();
}

void FuelManager::DrainFuel(float DrainAmount) {
    // Only the drain that crosses zero gets past here, so an empty tank does not open the screen
    // again on each later call.
    if (RemainingFuel <= 0.0f) {
        return;
    }
    SetFuel(RemainingFuel - DrainAmount);
    if (RemainingFuel > 0.0f || !ScreenManager::IsRideOnScreen()) {
        return;
    }
    if (GameManager* game = GameManager::Instance) {
        game->SetPausedState(true);
    }
    if (ScreenManager* screens = ScreenManager::Instance) {
        screens->SetScreen(ScreenManager::ScreenType::OutOfFuel, true);
    }
    if (InputManager* input = InputManager::Instance) {
        for (const char* axis :
             {"Vertical_TouchInput", "Horizontal_TouchInput", "Lean_TouchInput", "Acceleration"}) {
            input->SetAxis(axis, 0.0f);
        }
    }
    // Comes last, as the checks above need the drained value.
    SetFuel(GetMaxFuel());
}

void FuelManager::ResetFuel() {
    SetFuel(GetMaxFuel());
}

void FuelManager::SetMinFuel() {
    const float half = GetMaxFuel() * 0.5f;
    if (RemainingFuel < half) {
        SetFuel(half);
    }
}

void FuelManager::Awake() {
    if (Instance != nullptr && Instance != this) {
        engine::log::Warning("A second fuel manager was created; it removes itself");
        GetScene().Destroy(&GetNode());
        return;
    }
    Instance = this;
    SetFuel(GetMaxFuel());
}

void FuelManager::OnDestroy() {
    // A duplicate that removes itself must not clear the pointer to the first manager.
    if (Instance == this) {
        Instance = nullptr;
    }
}

}  // namespace openmoto
