#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {
class Node;
}

namespace openmoto {

class LevelSelectPageHandler;
struct ModeStorage;
struct ScreenQueue;

/// The game's screen stack: one root node per screen, shown in the order requested.
///
/// Requests are queued and carried out by a routine over several frames (open the new
/// screen, close the others one per frame, then record it as the topmost and run its arrival
/// duties), so a request takes at least four frames plus one per screen it closes.
class ScreenManager : public engine::Copyable<ScreenManager> {
public:
    /// The screens; a value indexes ScreenObj.
    enum class ScreenType : int32_t {
        Loading = 0,
        Menu = 1,
        Ingame = 2,
        Pause = 3,
        Backscreen = 4,  ///< quit/resume overlay of the back key, opened over the current screen
        ControlSelect = 5,
        OutOfFuel = 6,
        LevelSelect = 7,
        BikeSelect = 8,
        MissionSelect = 9,
        MissionComplete = 10,
        MissionFailed = 11,
        Options = 12,
        Unknown = 13,  ///< no screen has arrived yet
    };
    static constexpr int kScreenCount = 13;

    static ScreenManager* Instance;

    /// The root node of each screen, index = ScreenType value (0..12).
    std::vector<engine::Ref<engine::Node>> ScreenObj;
    /// Screens in the order they last arrived; the last one is the topmost. A screen closed
    /// by another request keeps its entry.
    std::vector<ScreenType> ActiveScreens;
    /// Pending requests, oldest first; the first is being carried out.
    std::vector<ScreenQueue> ScreenQueueList;
    /// The vehicle display of the bike-select screen.
    engine::Ref<engine::Node> BikeSelectionBikes;
    engine::Ref<engine::Node> LevelPageContainer;
    engine::Ref<engine::Node> LevelPageTemplate;
    engine::Ref<engine::Node> LevelPaginationContainer;
    engine::Ref<engine::Node> LevelPaginationDotTemplate;
    engine::Ref<engine::Node> LevelPaginationRingTemplate;
    /// The paging component of the mission-select screen (not built yet: null).
    LevelSelectPageHandler* LevelSelectHandler = nullptr;
    /// Generated mission pages per mode, index = mode id.
    std::vector<ModeStorage> GeneratedModeData;

    /// Stand-ins for the mission run's queries until it exists; an empty one answers false
    /// or 0.
    struct MissionRunHooks {
        /// How often the active mission has failed (MissionManager.GetTotalFails).
        std::function<int()> GetTotalFails;
        /// MissionManager.PendingNotifyNewMissions: read, and clear.
        std::function<bool()> PendingNotifyNewMissions;
        std::function<void()> ClearPendingNotifyNewMissions;
    };
    MissionRunHooks MissionHooks;

    ScreenManager();
    ScreenManager(const ScreenManager& other);
    ~ScreenManager() override;

    /// Queues a screen request; the first of an empty queue starts the queue routine.
    void SetScreen(ScreenType requestedScreen, bool closeOthers);
    /// Closes a screen at once: requests still on their way to show it are cancelled, and
    /// when it was the topmost the arrival duties of the one below run again.
    void HideScreen(ScreenType requestedScreen);
    /// Unknown when no screen has arrived yet.
    ScreenType GetTopmostScreen() const;
    bool IsScreenTopmost(ScreenType screen) const;
    /// Whether the screen's root is active; false for a value outside ScreenObj.
    bool IsScreenActive(ScreenType screen) const;
    /// A free ride or a mission is running, paused or not.
    bool IsIngame() const;
    /// The ride itself is on screen: the in-game screen on top and no popup over it.
    static bool IsRideOnScreen();
    void AddScreenToActiveOrBringToFront(ScreenType screen);
    /// A screen has arrived: records it as the topmost and runs its duties.
    void LogScreen(ScreenType requestedScreen);

    /// Builds the mission-select pages; the page builder comes with mission select, so this
    /// does nothing yet.
    void GenerateMissionSelect();
    /// Refreshes lock state and stars of the generated pages (none yet: does nothing).
    void UpdateMissionSelect(bool initSetup);
    /// Shows the pages of one mode; does nothing until the mission catalogue has modes to
    /// choose between and their pages are built.
    void SetMissionMode(int modeId);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine ProcessScreenQueue();
    /// Drops every request for `screen` that has not arrived yet; the one being carried out
    /// stops where it is and closes the screen again if it had opened it. True if any went.
    bool CancelRequests(ScreenType screen);
    void StartNextRequest();
    void SetBikeSelectionBikesShown(bool shown);
    engine::Node* ScreenNode(ScreenType screen) const;

    /// The queue routine in progress; a copied manager starts without one.
    struct QueueRun {
        engine::RoutineHandle Handle;
        /// The first request has reached its arrival duties and can no longer be cancelled.
        bool FrontArriving = false;

        QueueRun() = default;
        QueueRun(const QueueRun&) {}
        QueueRun& operator=(const QueueRun&) { return *this; }
    };
    QueueRun mQueueRun;
};

/// A pending screen request.
struct ScreenQueue {
    ScreenManager::ScreenType Type = ScreenManager::ScreenType::Unknown;
    bool CloseOthers = false;

    ScreenQueue() = default;
    ScreenQueue(ScreenManager::ScreenType inType, bool inCloseOthers)
        : Type(inType), CloseOthers(inCloseOthers) {}
};

}  // namespace openmoto
