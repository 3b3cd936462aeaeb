#include "game/core/GameManager.h"

#include "engine/core/RoutineScheduler.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Color.h"
#include "engine/ui/Tween.h"
#include "engine/ui/Widget.h"
#include "game/audio/SoundManager.h"
#include "game/camera/CameraManager.h"
#include "game/core/GameContext.h"
#include "game/core/MapInit.h"
#include "game/input/AccelerometerManager.h"
#include "game/input/InputManager.h"
#include "game/input/OnScreenJoystick.h"
#include "game/missions/MissionManager.h"
#include "game/persistence/SaveDataManager.h"
#include "game/platform/JarLoader.h"
#include "game/platform/OpenUrl.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/ScreenManager.h"
#include "game/vehicles/BikeAnimation.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/FuelManager.h"
#include "game/vehicles/VehicleManager.h"

#include <string>
#include <utility>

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
/// Level entry: the loading screen's real-time wait (twice without an interstitial), then
/// the frames the map switch needs.
constexpr float kEntryWaitSeconds = 0.5f;
constexpr int kEntryFrames = 10;
/// The spawn alignment's ray: starts this far above a point, reaches this far.
constexpr float kSpawnRayLift = 5.0f;
constexpr float kSpawnRayLength = 50.0f;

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

/// A full tank at every level start.
void FillTank() {
    if (FuelManager* fuel = FuelManager::Instance) {
        fuel->SetFuel(fuel->GetMaxFuel());
    }
}

// The mission run's steps of level entry and clean-up. The run itself (its brief, arrow and
// objective meter, start, end and failure) does not exist yet: these are its places.
void HideMissionHud(bool /*fade*/) {}
void StartMissionRun(MissionManager& missions) {
    // Until the run starts itself, the level counts as being played from here.
    missions.IsActiveInMission = true;
}
void EndMissionRun(MissionManager& /*missions*/) {}
void FailMissionRun(const char* message) {
    engine::log::Info("The mission would fail here: {}", message);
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
    // Before any vehicle has been shown, so every bike still sits as it was built.
    if (const VehicleManager* vehicles = VehicleManager::Instance) {
        mRestPoses.clear();
        for (const VehicleData& vehicle : vehicles->Vehicles) {
            RestPose pose;
            if (const BikeControl* bike = vehicle.BikeScript.Get()) {
                pose.Position = bike->GetNode().GetLocalPosition();
                pose.Rotation = bike->GetNode().GetLocalRotation();
            }
            mRestPoses.push_back(pose);
        }
    }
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
    while (!IsMapsReady) {
        co_await engine::NextFrame{};
    }
    for (size_t i = 0; i < MapObjects.size(); ++i) {
        // The map staying on screen is not switched off and on again: waking a whole map's
        // colliders again costs a third of a second, behind a loading screen that hides
        // either way.
        if (engine::Node* node = MapObjects[i].Get();
            node != nullptr && std::cmp_not_equal(i, MapID)) {
            node->SetActive(false);
        }
    }
    co_await engine::NextFrame{};
    engine::Node* shown = MapID >= 0 && static_cast<size_t>(MapID) < MapObjects.size()
                              ? MapObjects[static_cast<size_t>(MapID)].Get()
                              : nullptr;
    if (shown != nullptr) {
        shown->SetActive(true);
    } else {
        engine::log::Warning("Map {} has no root object; no map is shown", MapID);
    }
    ApplyMapSize(MapID);
    co_await engine::NextFrame{};
    // The traffic manager is told of the map here once traffic exists.
}

void GameManager::ApplyMapSize(int mapId) {
    float size = 0.0f;
    bool found = false;
    for (const MapInit* init : GetScene().FindAllActive<MapInit>()) {
        if (init->MapId == mapId) {
            size = init->MapSize;
            found = true;
        }
    }
    if (!found) {
        // Without its size the bikes would wrap round another map's edge.
        engine::log::Warning("Map {} has no size; the bikes do not wrap round it", mapId);
    }
    if (VehicleManager* vehicles = VehicleManager::Instance) {
        for (const VehicleData& vehicle : vehicles->Vehicles) {
            if (BikeControl* bike = vehicle.BikeScript.Get()) {
                bike->MapSize = size;
            }
        }
    }
}

void GameManager::StopLevelRoutines() {
    if (IsEnteringLevel() && CameraManager::Instance != nullptr) {
        // The entry's last step would have let the camera follow the bike's own travel.
        CameraManager::Instance->DisableOverrideVelocity();
    }
    engine::RoutineScheduler& routines = GetScene().GetRoutines();
    routines.Stop(mLevelEntry);
    routines.Stop(mMapSwitch);
    mLevelEntry = {};
    mMapSwitch = {};
}

bool GameManager::IsEnteringLevel() const {
    return mLevelEntry.IsValid() && GetScene().GetRoutines().IsRunning(mLevelEntry.id);
}

void GameManager::StartLevel(int MapId) {
    if (MapId < 0 || MapId >= kMapCount) {
        engine::log::Warning("There is no map {}; the free ride is not started", MapId);
        return;
    }
    StopLevelRoutines();
    InterstitialWanted = true;
    if (VehicleManager* vehicles = VehicleManager::Instance) {
        vehicles->LoadSavedVehicleSelection();
    }
    if (MissionManager* missions = MissionManager::Instance) {
        missions->IsActiveFreeplay = true;
    }
    HideMissionHud(false);
    mMapSwitch = StartRoutine(SetMap(MapId));
    mSpawn = LevelSpawn{false, MapId, 0, 0};
    mSpawnPending = !PlaceActiveVehicleAtSpawn();
    FillTank();
    mLevelEntry = StartRoutine(LevelEnterCoroutine());
}

void GameManager::StartLevel(int ModeId, int MissionId) {
    MissionManager* missions = MissionManager::Instance;
    const MissionData* mission =
        missions != nullptr ? missions->GetMissionData(ModeId, MissionId) : nullptr;
    if (mission == nullptr) {
        engine::log::Warning("There is no mission {} in mode {}; it is not started", MissionId,
                             ModeId);
        return;
    }
    const int mapId = mission->MapId;
    StopLevelRoutines();
    InterstitialWanted = true;
    if (VehicleManager* vehicles = VehicleManager::Instance) {
        vehicles->LoadSavedVehicleSelection();
    }
    missions->IsActiveFreeplay = false;
    HideMissionHud(true);
    missions->SetActiveMission(ModeId, MissionId);
    mMapSwitch = StartRoutine(SetMap(mapId));
    mSpawn = LevelSpawn{true, mapId, ModeId, MissionId};
    mSpawnPending = !PlaceActiveVehicleAtSpawn();
    FillTank();
    mLevelEntry = StartRoutine(LevelEnterCoroutine());
}

bool GameManager::PlaceActiveVehicleAtSpawn() {
    VehicleManager* vehicles = VehicleManager::Instance;
    VehicleData* vehicle = vehicles != nullptr ? vehicles->GetActiveVehicle() : nullptr;
    engine::Node* container = vehicle != nullptr ? vehicle->Container.Get() : nullptr;
    if (container == nullptr) {
        engine::log::Warning("There is no vehicle to place at the level's start");
        return true;
    }
    const engine::Node* spawn = nullptr;
    if (mSpawn.IsMission) {
        const auto& modes = SpawnPositions.MissionSpawns;
        if (mSpawn.ModeId >= 0 && static_cast<size_t>(mSpawn.ModeId) < modes.size()) {
            const auto& points = modes[static_cast<size_t>(mSpawn.ModeId)].MissionSpawn;
            if (mSpawn.MissionId >= 0 && static_cast<size_t>(mSpawn.MissionId) < points.size()) {
                spawn = points[static_cast<size_t>(mSpawn.MissionId)].Get();
            }
        }
    } else {
        const auto& points = SpawnPositions.FreeplaySpawns;
        if (static_cast<size_t>(mSpawn.MapId) < points.size()) {
            spawn = points[static_cast<size_t>(mSpawn.MapId)].Get();
        }
    }
    // Shown by level entry once the map under it is: a bike woken over a map that is still
    // loading would fall through it.
    container->SetActive(false);
    if (spawn == nullptr) {
        if (IsMapsReady) {
            engine::log::Warning("The level has no start point; the vehicle stays where it was");
            return true;
        }
        return false;
    }
    container->SetPosition(spawn->GetPosition());
    container->SetRotation(spawn->GetRotation());
    const auto id = static_cast<size_t>(vehicles->ActiveVehicleId);
    if (BikeControl* bike = vehicle->BikeScript.Get(); bike != nullptr && id < mRestPoses.size()) {
        bike->GetNode().SetLocalPosition(mRestPoses[id].Position);
        bike->GetNode().SetLocalRotation(mRestPoses[id].Rotation);
    }
    if (engine::physics::Rigidbody* body = vehicle->SelfRigidbody.Get()) {
        // A bike shown on the menus may have been falling; it starts the level at rest.
        body->SetVelocity(engine::Vec3(0.0f));
        body->SetAngularVelocity(engine::Vec3(0.0f));
    }
    return true;
}

void GameManager::EnterGame() {
    GetScene().GetRoutines().Stop(mLevelEntry);
    mLevelEntry = StartRoutine(LevelEnterCoroutine());
}

engine::Routine GameManager::LevelEnterCoroutine() {
    SetScreen(Screen::Loading, true);
    co_await engine::WaitForSecondsRealtime{kEntryWaitSeconds};
    if (!InterstitialWanted || IsAndroidTVBuild) {
        co_await engine::WaitForSecondsRealtime{kEntryWaitSeconds};
    }
    int k = 0;
    co_await engine::NextFrame{};
    for (++k; k < kEntryFrames; ++k) {
        co_await engine::NextFrame{};
    }
    TimeSinceLevelEnter = 0.0f;

    while (!IsMapsReady) {
        co_await engine::NextFrame{};
    }
    if (mSpawnPending) {
        mSpawnPending = !PlaceActiveVehicleAtSpawn();
    }
    VehicleManager* vehicles = VehicleManager::Instance;
    const VehicleData* vehicle = vehicles != nullptr ? vehicles->GetActiveVehicle() : nullptr;
    if (vehicle != nullptr && vehicle->Container) {
        vehicle->Container->SetActive(true);
    }
    if (vehicles != nullptr) {
        vehicles->SaveDriveDistance();
    }
    if (AccelerometerManager* tilt = AccelerometerManager::Instance) {
        tilt->SetCalibrationAngle();
    }
    if (CameraManager* camera = CameraManager::Instance; camera != nullptr && vehicle != nullptr) {
        camera->ActiveFollowTarget = vehicle->Camera3rdPersonTransform;
        if (const BikeControl* bike = vehicle->BikeScript.Get()) {
            camera->EnableOverrideVelocity(bike->GetNode().GetForward());
        }
    }
    co_await engine::NextFrame{};

    MissionManager* missions = MissionManager::Instance;
    if (missions != nullptr && !missions->IsActiveFreeplay) {
        StartMissionRun(*missions);
    }
    co_await engine::NextFrame{};

    // The map is filled with traffic here (100 cars on map 0, 300 on map 1, a frame after
    // every 20 attempts) once traffic exists.
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};

    if (CameraManager* camera = CameraManager::Instance) {
        camera->SetCameraMode(CameraManager::CameraMode::Ingame);
    }
    const SaveDataManager* save = SaveDataManager::Instance;
    const bool goIngame = AlwaysAskControlSelection
                              ? IsControllerActive()
                              : save != nullptr && save->PlayerAnalytics.HasSelectedControls;
    if (goIngame) {
        SetScreen(Screen::Ingame, true);
        SetPausedState(false);
    } else {
        // The control-selection buttons resume play.
        SetScreen(Screen::ControlSelect, true);
        SetPausedState(true);
    }
    // Game time: while the selection shows, this lasts until play resumes, plus a second.
    co_await engine::WaitForSeconds{1.0f};
    if (CameraManager* camera = CameraManager::Instance) {
        camera->DisableOverrideVelocity();
    }
}

void GameManager::CarDestroyed() {
    const MissionManager* missions = MissionManager::Instance;
    if (missions != nullptr && missions->IsActiveInMission) {
        FailMissionRun(
            "[b][FF0000]Mission failed![-][/b]\n\nYou destroyed your bike! Keep out of "
            "the water next time..");
        return;
    }
    if (VehicleManager* vehicles = VehicleManager::Instance) {
        vehicles->FlipVehicle();
    }
}

void GameManager::AlignSpawnZonesWithGround() {
    const auto* physics = GetScene().GetService<engine::physics::PhysicsWorld>();
    if (physics == nullptr) {
        engine::log::Warning("No physics world: the spawn points cannot be set on the ground");
        return;
    }
    const engine::Vec3 up(0.0f, 1.0f, 0.0f);
    int moved = 0;
    int kept = 0;
    auto align = [&](const engine::Ref<engine::Node>& point) {
        engine::Node* node = point.Get();
        if (node == nullptr || !node->IsActiveInHierarchy()) {
            return;
        }
        const auto hit = physics->Raycast(node->GetPosition() + up * kSpawnRayLift, -node->GetUp(),
                                          kSpawnRayLength);
        if (hit) {
            node->SetPosition(hit->point);
            ++moved;
        } else {
            ++kept;
        }
    };
    for (const engine::Ref<engine::Node>& point : SpawnPositions.FreeplaySpawns) {
        align(point);
    }
    for (const SpawnModePositions& mode : SpawnPositions.MissionSpawns) {
        for (const engine::Ref<engine::Node>& point : mode.MissionSpawn) {
            align(point);
        }
    }
    engine::log::Info("Spawn points set on the ground: {}; {} found none below them", moved, kept);
}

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
    if (CameraManager* camera = CameraManager::Instance) {
        camera->SetCameraMode(CameraManager::CameraMode::Menu);
    }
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
    // An entry still under way would bring the level back.
    StopLevelRoutines();
    mSpawnPending = false;
    SetPausedState(false);
    if (CameraManager* camera = CameraManager::Instance) {
        camera->SetCameraMode(CameraManager::CameraMode::Menu);
    }
    VehicleManager* vehicles = VehicleManager::Instance;
    if (vehicles != nullptr) {
        for (const VehicleData& vehicle : vehicles->Vehicles) {
            if (engine::physics::Rigidbody* body = vehicle.SelfRigidbody.Get()) {
                body->SetVelocity(engine::Vec3(0.0f));
                body->SetAngularVelocity(engine::Vec3(0.0f));
                body->SetDrag(0.0f);
            }
            if (const BikeControl* bike = vehicle.BikeScript.Get()) {
                if (BikeAnimation* rider = bike->SelfBikeAnimation.Get()) {
                    rider->Respawn();
                }
            }
            if (engine::Node* container = vehicle.Container.Get()) {
                container->SetActive(false);
            }
        }
        vehicles->SaveDriveDistance();
    }
    if (MissionManager* missions = MissionManager::Instance) {
        if (!missions->IsActiveFreeplay) {
            EndMissionRun(*missions);
        }
        if (engine::Node* hint = missions->MovementTutorialMessage.Get()) {
            hint->SetActive(false);
        }
        missions->IsActiveFreeplay = false;
        missions->IsActiveInMission = false;
    }
    // Traffic is despawned here once it exists.
    if (OnScreenJoystick* stick = OnScreenJoystick::Instance) {
        stick->ResetPosition();
    }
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
    // Moving the bike's node is enough: the physics world takes a moved node over as a
    // teleport that keeps the body's velocity, and the wheels and rider ride on child nodes.
    // Cars arrive with their own controller; until then every roster vehicle is a bike.
    VehicleManager* vehicles = VehicleManager::Instance;
    if (BikeControl* bike = vehicles != nullptr ? vehicles->GetActiveBike() : nullptr) {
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
