#include "game/core/GameManager.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/log/Log.h"
#include "engine/render/Color.h"
#include "engine/ui/Tween.h"
#include "engine/ui/Widget.h"
#include "game/audio/SoundManager.h"
#include "game/camera/CameraManager.h"
#include "game/core/GameContext.h"
#include "game/input/InputManager.h"
#include "game/persistence/SaveDataManager.h"
#include "game/platform/JarLoader.h"
#include "game/platform/OpenUrl.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/ScreenManager.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/VehicleManager.h"

#include <string>

namespace openmoto {
namespace {

using Screen = ScreenManager::ScreenType;
using Sound = SoundManager::SoundList;

/// Total in-level seconds after which the player is offered bike select, and missions.
constexpr float kBikeSelectNudgeSeconds = 720.0f;
constexpr float kMissionNudgeSeconds = 480.0f;
/// The toggle object that tells which interface mode shows, and the one shown only with a
/// controller.
constexpr size_t kModeReferenceIndex = 2;
constexpr size_t kControllerOnlyIndex = 9;

bool IsIngame() {
    return ScreenManager::Instance != nullptr && ScreenManager::Instance->IsIngame();
}

void SetScreen(Screen screen, bool closeOthers) {
    if (ScreenManager::Instance != nullptr) {
        ScreenManager::Instance->SetScreen(screen, closeOthers);
    }
}

void HideScreen(Screen screen) {
    if (ScreenManager::Instance != nullptr) {
        ScreenManager::Instance->HideScreen(screen);
    }
}

bool IsControllerActive() {
    return InputManager::Instance != nullptr && InputManager::Instance->IsControllerActive();
}

/// A mission has been started at least once: the saved attempts over the whole catalogue.
bool HasAttemptedAnyMissions() {
    if (SaveDataManager::Instance == nullptr) {
        return false;
    }
    int64_t attempts = 0;
    for (const ModeStore& mode : SaveDataManager::Instance->PlayerModes) {
        for (const MissionStore& mission : mode.Missions) {
            attempts += mission.TotalAttempts;
        }
    }
    return attempts > 0;
}

void SaveAnalytics() {
    if (SaveDataManager::Instance != nullptr) {
        SaveDataManager::Instance->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Analytics);
    }
}

ControlMethods SavedControlMethod() {
    return SaveDataManager::Instance != nullptr
               ? SaveDataManager::Instance->PlayerSettings.ControlMethod
               : ControlMethods::Joystick;
}

/// Popup callbacks reach the manager through Instance when pressed, so a popup that
/// outlives its manager calls nothing.
template <void (GameManager::*Action)()>
void CallOnInstance() {
    if (GameManager::Instance != nullptr) {
        (GameManager::Instance->*Action)();
    }
}

}  // namespace

GameManager* GameManager::Instance = nullptr;

GameManager::~GameManager() = default;

void GameManager::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
    // A ride is watched more than touched (tilt steering, long straights): the screen must
    // not dim, and a moment in another window must not stop the world.
    engine::Application& application = GetScene().GetApplication();
    application.SetSleepTimeout(engine::Application::SleepTimeout::NeverSleep);
    application.SetRunInBackground(true);
    EpochStart = std::chrono::system_clock::time_point{};
    if (!ControllerInputToggleObjects.empty() && ControllerInputToggleObjects.front()) {
        TouchModeFirstObjRef = ControllerInputToggleObjects.front()->IsActiveSelf();
    }
}

void GameManager::Start() {
    SetScreen(Screen::Menu, true);
    SetControlMethod(SavedControlMethod());
    StartRoutine(LoadMaps());
}

void GameManager::Update() {
    const engine::Time& time = GetTime();
    SaveDataManager* save = SaveDataManager::Instance;
    if (save != nullptr) {
        save->PlayerAnalytics.TotalPlayTime += time.GetUnscaledDeltaTime();
    }
    if (IsIngame()) {
        TimeSinceLevelEnter += time.GetDeltaTime();
        if (save != nullptr) {
            // Real time: a paused level still counts toward the nudges.
            save->PlayerAnalytics.TotalIngamePlayTime += time.GetUnscaledDeltaTime();
        }
        const bool pausedBefore = IsPaused;
        BikeSelectNudge(pausedBefore);
        MissionNudge(pausedBefore);
    }
    HandleBackKey();
    HandleShortcuts();
}

void GameManager::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void GameManager::SetPausedState(bool PauseState) {
    // A second pause must not overwrite what the first one remembered.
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
    if (SoundManager::Instance != nullptr) {
        if (MutedState) {
            SoundManager::Instance->TempMuteSound();
        } else {
            SoundManager::Instance->TempUnmuteSound();
        }
    }
}

void GameManager::SetBackscreenState(bool BackscreenState) {
    if (BackscreenState == IsBackscreenOpen) {
        return;
    }
    IsBackscreenOpen = BackscreenState;
    // The cross-promotion banners are refreshed here on both edges once they exist.
    if (BackscreenState) {
        WasPausedBeforeBackscreen = IsPaused;
        SetPausedState(true);
        SetScreen(Screen::Backscreen, false);
    } else {
        SetPausedState(WasPausedBeforeBackscreen);
        HideScreen(Screen::Backscreen);
    }
}

void GameManager::ToggleBackscreen() {
    SetBackscreenState(!IsBackscreenOpen);
}

void GameManager::SetControlMethod(ControlMethods InMethod) {
    SelectedControlMethod = InMethod;
    // With a controller the on-screen buttons stay as the interface mode left them.
    if (!IsControllerActive() && ButtonControlsContainer) {
        ButtonControlsContainer->SetActive(InMethod == ControlMethods::Joystick);
    }
    HideScreen(Screen::ControlSelect);
}

bool GameManager::IsTouchModeShowing() const {
    const engine::Node* reference = ControllerInputToggleObjects[kModeReferenceIndex].Get();
    return reference != nullptr && reference->IsActiveSelf() == TouchModeFirstObjRef;
}

bool GameManager::CanSwitchUIMode() const {
    if (ControllerInputToggleObjects.empty()) {
        return false;
    }
    if (ControllerInputToggleObjects.size() <= kModeReferenceIndex) {
        engine::log::Error(
            "The interface mode objects need at least three entries; the mode is not switched");
        return false;
    }
    return true;
}

void GameManager::SetTouchUIMode() {
    if (!CanSwitchUIMode()) {
        return;
    }
    if (IsTouchModeShowing()) {
        return;
    }
    for (size_t i = 0; i < ControllerInputToggleObjects.size(); ++i) {
        if (engine::Node* node = ControllerInputToggleObjects[i].Get()) {
            node->SetActive(i != kControllerOnlyIndex);
        }
    }
    // Showing everything brought back the on-screen buttons; the saved method decides.
    SetControlMethod(SavedControlMethod());
}

void GameManager::SetControllerUIMode() {
    if (!CanSwitchUIMode()) {
        return;
    }
    if (!IsTouchModeShowing()) {
        return;
    }
    for (size_t i = 0; i < ControllerInputToggleObjects.size(); ++i) {
        if (engine::Node* node = ControllerInputToggleObjects[i].Get()) {
            node->SetActive(i == kControllerOnlyIndex);
        }
    }
}

void GameManager::SetIngameBikeSelectFlashState(bool IsFlashing) {
    engine::ui::Tween* flash = BikeSelectFlash.Get();
    if (flash == nullptr) {
        return;
    }
    if (IsFlashing) {
        flash->PlayForward();
        return;
    }
    flash->ResetToBeginning();
    flash->SetEnabled(false);
    if (auto* widget = flash->GetNode().GetComponent<engine::ui::Widget>()) {
        widget->SetColor(engine::Color::White());
    }
}

void GameManager::OpenRateLink() {
    GameContext* context = GetScene().GetService<GameContext>();
    if (context == nullptr) {
        engine::log::Warning("No game context: the store page cannot be opened");
        return;
    }
    const std::string url = "https://" + context->Config.StoreHost +
                            "/store/apps/details?id=" + context->Config.PackageId;
    context->Links.OpenUrl(url);
}

void GameManager::OpenMoreGamesLink() {
    if (Agree) {
        Agree->SetActive(true);
    }
}

engine::Routine GameManager::LoadMaps() {
    co_await engine::NextFrame{};
    engine::Scene& scene = GetScene();
    for (int i = 0; i < 2; ++i) {
        const std::string name = "Map" + std::to_string(i);
        if (!scene.GetSceneLibrary().Has(name)) {
            // The maps are content of their own; until they exist the menus work without.
            engine::log::Info("Map scene {} is not available; it is skipped", name);
            continue;
        }
        std::shared_ptr<engine::AsyncOperation> load = scene.LoadSceneAdditiveAsync(name);
        while (load != nullptr && !load->IsDone()) {
            co_await engine::NextFrame{};
        }
    }
    co_await engine::NextFrame{};
    if (!MapObjects.empty() && MapObjects.front()) {
        MapObjects.front()->SetActive(true);
    }
    co_await engine::NextFrame{};
    IsMapsReady = true;
}

engine::Routine GameManager::SetMap(int MapID) {
    ActiveMapID = MapID;
    co_return;
}

void GameManager::StartLevel(int MapId) {
    engine::log::Info("Free ride on map {} asked for; level entry is not built yet", MapId);
}

void GameManager::StartLevel(int ModeId, int MissionId) {
    engine::log::Info("Mission {} of mode {} asked for; level entry is not built yet", MissionId,
                      ModeId);
}

void GameManager::EnterGame() {
    StartRoutine(LevelEnterCoroutine());
}

engine::Routine GameManager::LevelEnterCoroutine() {
    co_return;
}

void GameManager::CarDestroyed() {
    if (VehicleManager* vehicles = VehicleManager::Instance) {
        vehicles->FlipVehicle();
    }
}

void GameManager::AlignSpawnZonesWithGround() {}

void GameManager::CloseBikeSelectAction() {
    SoundManager* sound = SoundManager::Instance;
    if (sound != nullptr) {
        sound->FadeOutAudio(Sound::ShopMusic, true);
    }
    if (IsIngame()) {
        SetScreen(Screen::Ingame, true);
        SetPausedState(false);
    } else {
        SetScreen(Screen::LevelSelect, true);
        if (sound != nullptr) {
            sound->FadeInAudio(Sound::MenuMusic, 1.0f, 1.0f, true);
        }
    }
    if (sound != nullptr) {
        sound->PlaySound(Sound::CancelSelect, 1.0f, 0.75f, false);
    }
}

void GameManager::GoLevelSelect() {
    SetScreen(Screen::LevelSelect, true);
}

void GameManager::GoMissionSelect() {
    SetScreen(Screen::MissionSelect, true);
}

void GameManager::GoLevelSelect5Fails() {
    SetScreen(Screen::LevelSelect, true);
}

void GameManager::GoBikeSelectAfterAsked() {
    SetScreen(Screen::BikeSelect, true);
    SetPausedState(true);
    if (SoundManager* sound = SoundManager::Instance) {
        sound->FadeOutAudio(Sound::MenuMusic, true);
        sound->FadeInAudio(Sound::ShopMusic, 1.0f, 1.0f, true);
    }
}

void GameManager::NoBikeSelectAfterAsked() {
    // A nudge can come while the pause screen shows; play resumes only if it was running.
    SetPausedState(mPausedBeforeNudge);
}

void GameManager::GoMissionSelectAfterAsked() {
    CleanupLevel();
    // The camera goes back to its menu mode here once the camera manager exists.
    if (ScreenManager::Instance != nullptr) {
        ScreenManager::Instance->SetMissionMode(1);
    }
    SetScreen(Screen::MissionSelect, true);
}

void GameManager::NoMissionSelectAfterAsked() {
    // A nudge can come while the pause screen shows; play resumes only if it was running.
    SetPausedState(mPausedBeforeNudge);
}

void GameManager::CleanupLevel() {
    SetPausedState(false);
    // Vehicles, the mission, traffic, the camera and the on-screen stick are reset here as
    // those parts of the game arrive; the driving axes already exist.
    if (InputManager* input = InputManager::Instance) {
        input->SetAxis("Vertical_TouchInput", 0.0f);
        input->SetAxis("Lean_TouchInput", 0.0f);
        input->SetAxis("Horizontal_TouchInput", 0.0f);
        input->SetAxis("Acceleration", 0.0f);
    }
}

void GameManager::BikeSelectNudge(bool pausedBefore) {
    SaveDataManager* save = SaveDataManager::Instance;
    if (save == nullptr) {
        return;
    }
    AnalyticsStore& analytics = save->PlayerAnalytics;
    if (analytics.HasBeenNotifiedAboutBikeSelect || analytics.HasEverOpenedBikeSelect ||
        analytics.TotalIngamePlayTime < kBikeSelectNudgeSeconds) {
        return;
    }
    mPausedBeforeNudge = pausedBefore;
    SetPausedState(true);
    if (MessagePopupManager::Instance != nullptr) {
        MessagePopupManager::Instance->ShowMessage(
            "还有更多车可供尝试！", "想要进入车辆选择页面更换自行车吗？",
            CallOnInstance<&GameManager::GoBikeSelectAfterAsked>,
            CallOnInstance<&GameManager::NoBikeSelectAfterAsked>, "是的，展示车辆！", "不，谢谢");
    }
    analytics.HasBeenNotifiedAboutBikeSelect = true;
    SaveAnalytics();
}

void GameManager::MissionNudge(bool pausedBefore) {
    SaveDataManager* save = SaveDataManager::Instance;
    if (save == nullptr) {
        return;
    }
    AnalyticsStore& analytics = save->PlayerAnalytics;
    if (HasAttemptedAnyMissions() || analytics.HasBeenNotifiedAboutMissions ||
        analytics.TotalIngamePlayTime < kMissionNudgeSeconds) {
        return;
    }
    mPausedBeforeNudge = pausedBefore;
    SetPausedState(true);
    if (MessagePopupManager::Instance != nullptr) {
        MessagePopupManager::Instance->ShowMessage(
            "准备好接受挑战了吗？", "您目前正在玩自由漫游，想要玩一些任务吗？",
            CallOnInstance<&GameManager::GoMissionSelectAfterAsked>,
            CallOnInstance<&GameManager::NoMissionSelectAfterAsked>, "是的，展示任务！",
            "否，保持自由漫游");
    }
    analytics.HasBeenNotifiedAboutMissions = true;
    SaveAnalytics();
}

void GameManager::HandleBackKey() {
    if (InputManager::Instance == nullptr || !InputManager::Instance->GetBackscreenKey()) {
        return;
    }
    JarLoader::DoHapticFeedback(1);
    if (ScreenManager::Instance != nullptr &&
        ScreenManager::Instance->IsScreenActive(Screen::BikeSelect)) {
        CloseBikeSelectAction();
    } else if (!IsIngame() || IsPaused) {
        SetBackscreenState(!IsBackscreenOpen);
    } else {
        SetScreen(Screen::Pause, true);
        SetPausedState(true);
    }
}

void GameManager::HandleShortcuts() {
    if (InputManager::Instance == nullptr) {
        return;
    }
    InputManager& input = *InputManager::Instance;
    // Both edges are read every frame, also on the menus, so that a button held while
    // entering a level is not taken for a new press there.
    const bool top = input.GetTopButton();
    const bool right = input.GetRightButton();
    if (!IsIngame()) {
        return;
    }
    // The desktop keyboard's own keys work whichever input drives the game: a desktop player
    // with a pad plugged in still has the keyboard under their hands, and the pad's column
    // does not hold the keyboard's keys.
    const bool controller = IsControllerActive();
    if ((controller && top) || input.GetKeyboardButtonDown("btn_top")) {
        if (Shortcuts.NextCameraAngle) {
            Shortcuts.NextCameraAngle();
        } else if (CameraManager::Instance != nullptr) {
            CameraManager::Instance->NextCameraAngle();
        } else {
            engine::log::Info("Next camera angle asked for; there is no camera to switch yet");
        }
    }
    if ((controller && right) || input.GetKeyboardButtonDown("btn_right")) {
        if (Shortcuts.NextSiren) {
            Shortcuts.NextSiren();
        } else {
            engine::log::Info("Next siren asked for; there is no vehicle to switch it yet");
        }
    }
}

void GameManager::SeamlessTeleport(const engine::Vec3& MovementAmount) {
    // Until the roster names the active vehicle, the rider's bike is the scene's one bike.
    // Moving its node is enough: the physics world takes a moved node over as a teleport
    // that keeps the body's velocity, and the wheels and rider ride on child nodes.
    if (BikeControl* bike = GetNode().GetScene().FindFirstActive<BikeControl>()) {
        engine::Node& node = bike->GetNode();
        node.SetPosition(node.GetPosition() + MovementAmount);
    }
    if (CameraSeamlessTeleport) {
        CameraSeamlessTeleport(MovementAmount);
    } else if (CameraManager::Instance != nullptr) {
        CameraManager::Instance->SeamlessTeleport(MovementAmount);
    }
}

}  // namespace openmoto
