#pragma once

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/math/Types.h"
#include "game/core/SpawnPositions.h"
#include "game/persistence/ControlMethods.h"

#include <chrono>
#include <functional>
#include <vector>

namespace engine::ui {
class Tween;
}

namespace openmoto {

/// The spine of the game scene: pause and temporary mute, the backscreen, the control
/// method and the touch/controller interface modes, play-time accounting with its two
/// one-time nudges, the back key, the controller shortcuts and the outward links; also the
/// moves between menus and levels. One per game scene, reached through `Instance`.
class GameManager : public engine::Copyable<GameManager> {
public:
    using ControlMethods = openmoto::ControlMethods;

    /// After the input manager has read the frame, before the screens react to it.
    static constexpr int kExecutionOrder = -50;

    /// The game's one manager; the first one created stays, cleared when it is destroyed.
    static GameManager* Instance;

    // Scene data, wired by the scene builder.

    /// The on-screen driving buttons: shown for Joystick, hidden for Tilt, left alone
    /// while a game controller is active.
    engine::Ref<engine::Node> ButtonControlsContainer;
    /// Level entry shows the control-selection screen every time (unless a controller is
    /// active).
    bool AlwaysAskControlSelection = false;
    /// Television build: fuel never drains and level entry waits longer.
    bool IsAndroidTVBuild = false;
    /// One root per map, index = map id; each map scene replaces its placeholder.
    std::vector<engine::Ref<engine::Node>> MapObjects;
    openmoto::SpawnPositions SpawnPositions;
    /// Interface objects that differ between touch and controller mode: empty, or at least
    /// three; the one at index 9 (when present) shows only in controller mode.
    std::vector<engine::Ref<engine::Node>> ControllerInputToggleObjects;
    /// The flashing highlight of the in-game bike-select button; its node carries the
    /// flashed widget.
    engine::Ref<engine::ui::Tween> BikeSelectFlash;
    /// The "more games" panel.
    engine::Ref<engine::Node> Agree;

    /// Where the in-level shortcuts go. An empty camera hook asks CameraManager::Instance;
    /// an empty one with nothing to ask logs the request and does nothing else.
    struct ShortcutHooks {
        std::function<void()> NextCameraAngle;  ///< CameraManager.NextCameraAngle
        std::function<void()> NextSiren;        ///< VehicleManager.NextSiren
    };
    ShortcutHooks Shortcuts;
    /// Where the wrap moves the camera with the vehicle; empty asks CameraManager::Instance,
    /// and without one the camera is left to find its vehicle again.
    std::function<void(const engine::Vec3& movement)> CameraSeamlessTeleport;

    // State; none of it is saved.

    bool IsPaused = false;
    float TimescaleBeforePause = 0.0f;
    bool MutedStateBeforePause = false;
    bool IsMuted = false;
    bool IsBackscreenOpen = false;
    bool WasPausedBeforeBackscreen = false;
    ControlMethods SelectedControlMethod = ControlMethods::Joystick;
    /// Active state the first toggle object had at creation: the state that means touch
    /// mode is showing.
    bool TouchModeFirstObjRef = false;
    /// Set by both level starts; read by level entry.
    bool InterstitialWanted = false;
    /// Map of the current or last level.
    int ActiveMapID = 0;
    /// Both map scenes are loaded and map 0 is shown.
    bool IsMapsReady = false;
    /// 1970-01-01 00:00:00 UTC; vehicle unlock times are whole seconds since it.
    std::chrono::system_clock::time_point EpochStart{};
    /// Game seconds since the level became playable.
    float TimeSinceLevelEnter = 0.0f;

    GameManager() = default;
    GameManager(const GameManager& other) = default;
    ~GameManager() override;

    void SetPausedState(bool PauseState);
    void TogglePausedState();
    /// Temporary mute; the saved sound setting is not touched.
    void SetMutedState(bool MutedState);
    /// The quit/resume overlay, laid over the current screen.
    void SetBackscreenState(bool BackscreenState);
    void ToggleBackscreen();
    void SetControlMethod(ControlMethods InMethod);
    void SetTouchUIMode();
    void SetControllerUIMode();
    void SetIngameBikeSelectFlashState(bool IsFlashing);
    /// The store page of this application, through the safe link opener.
    void OpenRateLink();
    /// Shows the `Agree` panel; no address is opened.
    void OpenMoreGamesLink();

    // Moves between menus and levels.

    /// The game's maps; map ids outside 0..kMapCount-1 start no level.
    static constexpr int kMapCount = 2;

    /// Loads the map scenes in the background while the menus show.
    engine::Routine LoadMaps();
    /// Shows map `MapID` and hides the others, once the maps are ready.
    engine::Routine SetMap(int MapID);
    /// A free ride on a map.
    void StartLevel(int MapId);
    /// A mission of a mode.
    void StartLevel(int ModeId, int MissionId);
    /// The level-entry routine alone, for binding to a control.
    void EnterGame();
    /// Loading screen, waits, the vehicle, the mission, traffic, then play.
    engine::Routine LevelEnterCoroutine();
    /// The player's vehicle was lost (in water): fails a mission, or restarts a free ride.
    void CarDestroyed();
    /// Authoring aid: sets every active spawn point down on the ground below it.
    void AlignSpawnZonesWithGround();
    /// Leaves bike select: back to the level or to level select.
    void CloseBikeSelectAction();
    void GoLevelSelect();
    void GoMissionSelect();
    void GoLevelSelect5Fails();
    /// Callbacks of the bike-select nudge; "no" gives back the pause state the game had
    /// before the nudge paused it.
    void GoBikeSelectAfterAsked();
    void NoBikeSelectAfterAsked();
    /// Callbacks of the mission nudge; "no" as for the bike-select nudge.
    void GoMissionSelectAfterAsked();
    void NoMissionSelectAfterAsked();
    /// Undoes a level; the caller chooses the next screen.
    void CleanupLevel();
    /// The wrap at the map's edge: moves the active vehicle by `MovementAmount` (metres)
    /// without disturbing its motion, and the camera with it.
    void SeamlessTeleport(const engine::Vec3& MovementAmount);
    /// The level-entry routine has started and not yet finished.
    bool IsEnteringLevel() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    /// `pausedBefore`: the pause state before this frame's nudges, which a second nudge in
    /// the same frame would otherwise read as already paused.
    void BikeSelectNudge(bool pausedBefore);
    void MissionNudge(bool pausedBefore);
    void HandleBackKey();
    void HandleShortcuts();
    /// Whether the object at index 2 of the toggle list shows touch mode.
    bool IsTouchModeShowing() const;
    /// False (logged when the list is too short) when there are no mode objects to switch.
    bool CanSwitchUIMode() const;

    /// Places the active vehicle at the level's spawn point; false while that point does
    /// not exist yet (its map scene is still loading).
    bool PlaceActiveVehicleAtSpawn();
    /// The wrap size of the map now shown, handed to every roster bike.
    void ApplyMapSize(int mapId);
    /// Stops a level entry and map switch still running from an earlier start.
    void StopLevelRoutines();

    /// What a nudge's "no" restores; set by the nudge that paused the game.
    bool mPausedBeforeNudge = false;
    /// The spawn point the level started with: a free ride's map, or a mission.
    struct LevelSpawn {
        bool IsMission = false;
        int MapId = 0;
        int ModeId = 0;
        int MissionId = 0;
    };
    LevelSpawn mSpawn;
    /// The spawn could not be reached at the level start; level entry places the vehicle.
    bool mSpawnPending = false;
    /// Each roster bike's pose in its container as built, index = vehicle id: the bike rides
    /// away from its container, and a spawn puts it back into this pose.
    struct RestPose {
        engine::Vec3 Position{0.0f};
        engine::Quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    std::vector<RestPose> mRestPoses;
    engine::RoutineHandle mLevelEntry;
    engine::RoutineHandle mMapSwitch;
};

}  // namespace openmoto
