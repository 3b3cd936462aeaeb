/*
 * Turns screen requests into node activations, one request at a time, and keeps a history of
 * arrivals. SetScreen appends to ScreenQueueList, and ProcessScreenQueue carries out the front
 * entry over several frames, calls LogScreen and starts the next run. The front entry stays in the
 * list until its arrival duties end, so a non-empty list means a run is in progress. HideScreen
 * bypasses the queue and acts at once, cancelling matching requests first. ActiveScreens holds
 * arrival order and is separate from the nodes' active flags, so the topmost screen and the
 * visible ones are different questions.
 */
#include "game/ui/ScreenManager.h"

#include "engine/core/Node.h"
#include "engine/log/Log.h"
#include "game/core/GameManager.h"
#include "game/missions/MissionManager.h"
#include "game/persistence/SaveDataManager.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/ModeStorage.h"

#include <algorithm>

namespace openmoto {

ScreenManager* ScreenManager::Instance = nullptr;

namespace {

// A mission failed this often (more than this) earns the one-time hint that missions can be
// skipped.
constexpr int kFailsBeforeSkipHint = 4;

}  // namespace

// Defined here because copying or destroying the vector of ModeStorage needs the complete type,
// which the header only declares.
ScreenManager::ScreenManager() = default;
ScreenManager::ScreenManager(const ScreenManager& other) = default;
ScreenManager::~ScreenManager() = default;

void ScreenManager::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
}

void ScreenManager::Start() {
    GenerateMissionSelect();
}

void ScreenManager::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void ScreenManager::SetScreen(ScreenType requestedScreen, bool closeOthers) {
    ScreenQueueList.emplace_back(requestedScreen, closeOthers);
    // A size of one means the list was empty and no run exists. With more, the current run starts
    // the next when it finishes, so two runs never work on the list together.
    if (ScreenQueueList.size() == 1) {
        StartNextRequest();
    }
}

// Keeps the handle so that CancelRequests can stop the run partway.
void ScreenManager::StartNextRequest() {
    mQueueRun.FrontArriving = false;
    mQueueRun.Handle = StartRoutine(ProcessScreenQueue());
}

engine::Routine ScreenManager::ProcessScreenQueue() {
    if (ScreenQueueList.empty()) {
        co_return;
    }
    co_await engine::NextFrame{};

    // Taken as a copy: SetScreen may append during the waits below, and a growing vector would
    // leave a reference dangling.
    const ScreenQueue request = ScreenQueueList.front();
    const bool bikeSelectOpen = IsScreenActive(ScreenType::BikeSelect);
    // The bikes are switched only when entering or leaving bike select, a frame before the
    // requested screen opens.
    if (bikeSelectOpen && request.Type != ScreenType::BikeSelect) {
        SetBikeSelectionBikesShown(false);
    } else if (!bikeSelectOpen && request.Type == ScreenType::BikeSelect) {
        SetBikeSelectionBikesShown(true);
    }
    co_await engine::NextFrame{};

    // The new screen opens before the others close, so the change does not pass through a frame
    // with no screen.
    if (engine::Node* node = ScreenNode(request.Type)) {
        node->SetActive(true);
    }
    co_await engine::NextFrame{};

    if (request.CloseOthers) {
        for (size_t i = 0; i < ScreenObj.size(); ++i) {
            if (static_cast<ScreenType>(i) == request.Type) {
                continue;
            }
            engine::Node* other = ScreenObj[i].Get();
            // Screens that are already inactive are passed over without costing a frame.
            if (other != nullptr && other->IsActiveSelf()) {
                other->SetActive(false);
                co_await engine::NextFrame{};
            }
        }
    }
    co_await engine::NextFrame{};

    // Arrival duties call into other managers, which may request or hide screens in turn. The flag
    // keeps CancelRequests from stopping this routine from inside itself, and the entry still at
    // the front makes a new SetScreen wait its turn.
    mQueueRun.FrontArriving = true;
    LogScreen(request.Type);
    if (!ScreenQueueList.empty()) {
        ScreenQueueList.erase(ScreenQueueList.begin());
    }
    mQueueRun.FrontArriving = false;
    if (!ScreenQueueList.empty()) {
        StartNextRequest();
    }
}

bool ScreenManager::CancelRequests(ScreenType screen) {
    if (ScreenQueueList.empty()) {
        return false;
    }
    // The first request is the one being carried out, unless its arrival duties are running:
    // then it has arrived and only what waits behind it can go.
    const bool frontInProgress = !mQueueRun.FrontArriving && ScreenQueueList.front().Type == screen;
    const size_t before = ScreenQueueList.size();
    // Starts behind the front entry, which needs the routine stopped as well. For example,
    // cancelling Pause in [Pause, Menu, Pause] first drops the last entry, then the front below,
    // leaving [Menu] to be started.
    ScreenQueueList.erase(
        std::remove_if(ScreenQueueList.begin() + 1, ScreenQueueList.end(),
                       [screen](const ScreenQueue& q) { return q.Type == screen; }),
        ScreenQueueList.end());
    if (frontInProgress) {
        // Stopped before its entry is removed; a routine left running would go on to act on
        // whichever request came next.
        StopRoutine(mQueueRun.Handle);
        mQueueRun.Handle = {};
        ScreenQueueList.erase(ScreenQueueList.begin());
        // It may already have opened the screen; screens it closed on the way stay closed,
        // as they would under a request that had arrived and was then hidden.
        if (engine::Node* node = ScreenNode(screen)) {
            node->SetActive(false);
        }
        // The stopped routine can no longer pass the queue on, so the next run is started here.
        if (!ScreenQueueList.empty()) {
            StartNextRequest();
        }
    }
    return ScreenQueueList.size() != before;
}

void ScreenManager::HideScreen(ScreenType requestedScreen) {
    // A request still on its way would open the screen after this hide and leave it showing
    // against the state that asked for the hide (a backscreen over an unpaused game).
    CancelRequests(requestedScreen);
    engine::Node* node = ScreenNode(requestedScreen);
    if (node == nullptr || !node->IsActiveSelf()) {
        return;
    }
    node->SetActive(false);
    const auto entry = std::find(ActiveScreens.begin(), ActiveScreens.end(), requestedScreen);
    if (entry == ActiveScreens.end()) {
        return;  // opened by hand, never arrived: nothing below changes
    }
    // Worked out before the erase, which invalidates the iterator.
    const bool wasTopmost = entry + 1 == ActiveScreens.end();
    ActiveScreens.erase(entry);
    if (ActiveScreens.empty()) {
        engine::log::Warning("HideScreen left no screen below it");
        return;
    }
    // With [Ingame, Backscreen], hiding Backscreen logs Ingame again. This only repeats the record
    // and the duties; it does not activate the node below.
    if (wasTopmost) {
        LogScreen(ActiveScreens.back());
    }
}

ScreenManager::ScreenType ScreenManager::GetTopmostScreen() const {
    return ActiveScreens.empty() ? ScreenType::Unknown : ActiveScreens.back();
}

bool ScreenManager::IsScreenTopmost(ScreenType screen) const {
    return !ActiveScreens.empty() && ActiveScreens.back() == screen;
}

// Can be true before the screen has arrived, since the queue opens the node some frames ahead of
// LogScreen.
bool ScreenManager::IsScreenActive(ScreenType screen) const {
    const engine::Node* node = ScreenNode(screen);
    return node != nullptr && node->IsActiveSelf();
}

// Without a ScreenManager the answer is false; without a popup manager no popup is assumed.
bool ScreenManager::IsRideOnScreen() {
    const ScreenManager* screens = Instance;
    if (screens == nullptr || !screens->IsScreenTopmost(ScreenType::Ingame)) {
        return false;
    }
    const MessagePopupManager* popups = MessagePopupManager::Instance;
    return popups == nullptr || !popups->IsShown();
}

bool ScreenManager::IsIngame() const {
    const MissionManager* missions = MissionManager::Instance;
    return missions != nullptr && (missions->IsActiveFreeplay || missions->IsActiveInMission);
}

// Removing before appending keeps each screen in the list at most once: [Menu, Ingame, Pause] with
// Ingame brought forward becomes [Menu, Pause, Ingame].
void ScreenManager::AddScreenToActiveOrBringToFront(ScreenType screen) {
    ActiveScreens.erase(std::remove(ActiveScreens.begin(), ActiveScreens.end(), screen),
                        ActiveScreens.end());
    ActiveScreens.push_back(screen);
}

// The screen is recorded first, so whatever the duties call already sees it as topmost. HideScreen
// can send a screen here again without a new request, so duties may repeat; those meant to happen
// once are guarded by saved flags.
void ScreenManager::LogScreen(ScreenType requestedScreen) {
    AddScreenToActiveOrBringToFront(requestedScreen);
    SaveDataManager* save = SaveDataManager::Instance;
    switch (requestedScreen) {
        case ScreenType::MissionFailed: {
            const int fails = MissionHooks.GetTotalFails ? MissionHooks.GetTotalFails() : 0;
            // The fifth failure is the first to pass. Without save data there is no hint, as
            // nothing could record that it was given.
            if (fails > kFailsBeforeSkipHint && save != nullptr &&
                !save->PlayerAnalytics.HasBeenToldAboutSkipping) {
                save->PlayerAnalytics.HasBeenToldAboutSkipping = true;
                save->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Analytics);
                if (MessagePopupManager* popups = MessagePopupManager::Instance) {
                    popups->ShowMessage(
                        "Having Trouble?",
                        "If you're having trouble completing a mission you can skip it and play "
                        "another level!",
                        [] {
                            // Looked up at the click, since the popup may stay open long after
                            // this call returns.
                            if (GameManager* game = GameManager::Instance) {
                                game->GoLevelSelect5Fails();
                            }
                        },
                        nullptr, "Go to level selection", "No thanks");
                }
            }
            // Runs with or without the hint, and does not wait for the popup to be answered.
            if (GameManager* game = GameManager::Instance) {
                game->CleanupLevel();
            }
            break;
        }
        case ScreenType::MissionComplete:
            if (MissionHooks.PendingNotifyNewMissions && MissionHooks.PendingNotifyNewMissions()) {
                if (MessagePopupManager* popups = MessagePopupManager::Instance) {
                    popups->ShowMessage(
                        "New levels unlocked!",
                        "You've earned enough stars to play the next set of missions!");
                }
                // Cleared once read, so the next completed mission does not announce the same
                // unlock.
                if (MissionHooks.ClearPendingNotifyNewMissions) {
                    MissionHooks.ClearPendingNotifyNewMissions();
                }
            }
            break;
        case ScreenType::BikeSelect:
            // Writes the save on the first opening only; later visits find the flag set.
            if (save != nullptr && !save->PlayerAnalytics.HasEverOpenedBikeSelect) {
                save->PlayerAnalytics.HasEverOpenedBikeSelect = true;
                save->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Analytics);
            }
            break;
        default:
            break;
    }
}

void ScreenManager::GenerateMissionSelect() {}

void ScreenManager::UpdateMissionSelect(bool /*initSetup*/) {}

void ScreenManager::SetMissionMode(int /*modeId*/) {}

void ScreenManager::SetBikeSelectionBikesShown(bool shown) {
    if (engine::Node* bikes = BikeSelectionBikes.Get()) {
        bikes->SetActive(shown);
    }
}

// The range check makes every ScreenType usable as an argument: with 13 entries, Unknown (13)
// falls outside and gives null, which callers treat as a screen without a node.
engine::Node* ScreenManager::ScreenNode(ScreenType screen) const {
    const int index = static_cast<int>(screen);
    if (index < 0 || static_cast<size_t>(index) >= ScreenObj.size()) {
        return nullptr;
    }
    return ScreenObj[static_cast<size_t>(index)].Get();
}

}  // namespace openmoto
