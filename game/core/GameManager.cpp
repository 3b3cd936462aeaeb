#include "game/core/GameManager.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Tween.h"
#include "engine/ui/Widget.h"

namespace openmoto {

GameManager* GameManager::Instance = nullptr;

GameManager::~GameManager() = default;

void GameManager::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
    EpochStart = std::chrono::system_clock::time_point{};
    if (!ControllerInputToggleObjects.empty() && ControllerInputToggleObjects.front()) {
        TouchModeFirstObjRef = ControllerInputToggleObjects.front()->IsActiveSelf();
    }
}

void GameManager::Start() {}

void GameManager::Update() {}

void GameManager::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void GameManager::SetPausedState(bool PauseState) {
    if (PauseState == IsPaused) {
        return;
    }
    IsPaused = PauseState;
    engine::Time& time = GetScene().GetTime();
    if (PauseState) {
        MutedStateBeforePause = IsMuted;
        TimescaleBeforePause = time.GetTimeScale();
        SetMutedState(true);
        time.SetTimeScale(0.0f);
    } else {
        SetMutedState(MutedStateBeforePause);
        time.SetTimeScale(TimescaleBeforePause);
    }
}

void GameManager::TogglePausedState() {
    SetPausedState(!IsPaused);
}

void GameManager::SetMutedState(bool MutedState) {
    if (MutedState == IsMuted) {
        return;
    }
    IsMuted = MutedState;
}

void GameManager::SetBackscreenState(bool BackscreenState) {
    if (BackscreenState == IsBackscreenOpen) {
        return;
    }
    IsBackscreenOpen = BackscreenState;
    if (BackscreenState) {
        WasPausedBeforeBackscreen = IsPaused;
        SetPausedState(true);
    } else {
        SetPausedState(WasPausedBeforeBackscreen);
    }
}

void GameManager::ToggleBackscreen() {
    SetBackscreenState(!IsBackscreenOpen);
}

void GameManager::SetControlMethod(ControlMethods InMethod) {
    SelectedControlMethod = InMethod;
}

void GameManager::SetTouchUIMode() {}

void GameManager::SetControllerUIMode() {}

void GameManager::SetIngameBikeSelectFlashState(bool /*IsFlashing*/) {}

void GameManager::OpenRateLink() {}

void GameManager::OpenMoreGamesLink() {
    if (Agree) {
        Agree->SetActive(true);
    }
}

engine::Routine GameManager::LoadMaps() {
    co_return;
}

void GameManager::CloseBikeSelectAction() {}
void GameManager::GoLevelSelect() {}
void GameManager::GoMissionSelect() {}
void GameManager::GoLevelSelect5Fails() {}
void GameManager::GoBikeSelectAfterAsked() {}
void GameManager::NoBikeSelectAfterAsked() {
    SetPausedState(false);
}
void GameManager::GoMissionSelectAfterAsked() {}
void GameManager::NoMissionSelectAfterAsked() {
    SetPausedState(false);
}
void GameManager::CleanupLevel() {
    SetPausedState(false);
}

void GameManager::BikeSelectNudge() {}
void GameManager::MissionNudge() {}
void GameManager::HandleBackKey() {}
void GameManager::HandleControllerShortcuts() {}

bool GameManager::IsTouchModeShowing() const {
    return ControllerInputToggleObjects.size() > 2 && ControllerInputToggleObjects[2] &&
           ControllerInputToggleObjects[2]->IsActiveSelf() == TouchModeFirstObjRef;
}

}  // namespace openmoto
