/*
 * Runs the game manager inside the loaded game scene and checks pausing, muting, the backscreen,
 * play time, the nudges towards missions and bikes, the back key, links and shortcuts. Most tests
 * start on the main menu, change state through the managers' shared instances, step frames and
 * read back the screens, time scale and save data. Screen requests take a few frames, so tests
 * wait before checking what is on top, whereas the pause state can be read at once. InterfaceModes
 * works without the game scene, on one manager and objects it makes itself.
 */
#include "GameWorld.h"

#include "engine/log/Log.h"
#include "engine/ui/Label.h"
#include "engine/ui/Tween.h"
#include "engine/ui/Widget.h"
#include "game/camera/CameraManager.h"
#include "game/core/GameManager.h"
#include "game/input/InputManager.h"
#include "game/missions/MissionManager.h"
#include "game/persistence/SaveDataManager.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/ScreenManager.h"
#include "game/vehicles/VehicleManager.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace openmoto {
namespace {

using Screen = ScreenManager::ScreenType;

/// The game scene with its managers; frames run until the main menu has arrived.
class GameManagerTest : public testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can use these three
    // pointers without checking them again.
    void SetUp() override {
        ASSERT_TRUE(world.LoadGame());
        world.Frames(10);
        game = GameManager::Instance;
        screens = ScreenManager::Instance;
        save = SaveDataManager::Instance;
        ASSERT_NE(game, nullptr);
        ASSERT_NE(screens, nullptr);
        ASSERT_NE(save, nullptr);
        ASSERT_EQ(screens->GetTopmostScreen(), Screen::Menu);
    }

    // Only the flag is set and no level is loaded; for the game manager this is enough to count as
    // a ride in progress.
    void SetIngame(bool ingame) { MissionManager::Instance->IsActiveFreeplay = ingame; }

    /// What the save slot holds, read back by a fresh manager.
    AnalyticsStore StoredAnalytics() {
        SaveDataManager reader(world.preferences, world.context.Config.Save);
        reader.LoadData();
        return reader.PlayerAnalytics;
    }

    std::string PopupTitle() const {
        MessagePopupManager* popup = MessagePopupManager::Instance;
        return popup != nullptr && popup->TitleLabel ? popup->TitleLabel->GetText() : "";
    }

    // False covers three cases: no popup manager, no container, and a container that is hidden.
    bool PopupShown() const {
        MessagePopupManager* popup = MessagePopupManager::Instance;
        return popup != nullptr && popup->Container && popup->Container->IsActiveSelf();
    }

    test::GameWorld world;
    GameManager* game = nullptr;
    ScreenManager* screens = nullptr;
    SaveDataManager* save = nullptr;
};

TEST_F(GameManagerTest, StartsOnTheMainMenuUnpausedWithTheSavedControlMethod) {
    EXPECT_FALSE(game->IsPaused);
    EXPECT_FALSE(game->IsMuted);
    EXPECT_EQ(game->SelectedControlMethod, ControlMethods::Joystick);
    EXPECT_EQ(game->EpochStart.time_since_epoch().count(), 0);
    EXPECT_FLOAT_EQ(world.scene.GetTime().GetTimeScale(), 1.0f);
    // The display stays lit and the game runs on without the focus.
    const engine::Application& application = world.scene.GetApplication();
    EXPECT_EQ(application.GetSleepTimeout(), engine::Application::SleepTimeout::NeverSleep);
    EXPECT_TRUE(application.GetRunInBackground());
}

TEST_F(GameManagerTest, PausingTwiceKeepsWhatTheFirstPauseRemembered) {
    // A scale other than 1 shows that the resume restores the remembered value and not simply the
    // normal speed.
    world.scene.GetTime().SetTimeScale(0.5f);
    game->SetPausedState(true);
    EXPECT_TRUE(game->IsPaused);
    EXPECT_TRUE(game->IsMuted);
    EXPECT_FLOAT_EQ(world.scene.GetTime().GetTimeScale(), 0.0f);
    EXPECT_FLOAT_EQ(world.MasterVolume(), SoundManager::kVolumeOff);

    // If the second pause remembered the state again, it would take the scale of 0 and the mute
    // set by the first, and the resume would leave the game frozen and silent.
    game->SetPausedState(true);
    EXPECT_FLOAT_EQ(game->TimescaleBeforePause, 0.5f);
    EXPECT_FALSE(game->MutedStateBeforePause);

    game->SetPausedState(false);
    EXPECT_FALSE(game->IsPaused);
    EXPECT_FALSE(game->IsMuted);
    EXPECT_FLOAT_EQ(world.scene.GetTime().GetTimeScale(), 0.5f);
    EXPECT_FLOAT_EQ(world.MasterVolume(), SoundManager::kVolumeOn);
}

// The mute was on before the pause, so the resume has to put back "muted" and not just switch the
// sound on.
TEST_F(GameManagerTest, AMuteFromBeforeThePauseSurvivesTheResume) {
    game->SetMutedState(true);
    game->TogglePausedState();
    game->TogglePausedState();
    EXPECT_FALSE(game->IsPaused);
    EXPECT_TRUE(game->IsMuted);
    EXPECT_FLOAT_EQ(world.MasterVolume(), SoundManager::kVolumeOff);
}

// The mute that comes with a pause must change neither the player's setting nor the stored
// settings, or the game would start silent next time.
TEST_F(GameManagerTest, TheTemporaryMuteLeavesThePlayersSoundSwitchAlone) {
    game->SetPausedState(true);
    EXPECT_TRUE(save->PlayerSettings.SoundEnabled);
    EXPECT_FALSE(world.preferences.HasKey("SavedData_Settings"));
}

class Backscreen : public GameManagerTest, public testing::WithParamInterface<bool> {};

// Runs over a paused and an unpaused game. Opening always pauses, so closing needs the remembered
// state: an already paused game stays paused, a running one runs on.
TEST_P(Backscreen, ClosingRestoresThePauseStateItWasOpenedOver) {
    const bool pausedBefore = GetParam();
    game->SetPausedState(pausedBefore);
    game->SetBackscreenState(true);
    EXPECT_TRUE(game->IsBackscreenOpen);
    EXPECT_TRUE(game->IsPaused);
    EXPECT_EQ(game->WasPausedBeforeBackscreen, pausedBefore);
    // Six frames are more than the four a screen request takes, so the backscreen has arrived.
    world.Frames(6);
    EXPECT_TRUE(screens->IsScreenActive(Screen::Backscreen));
    EXPECT_TRUE(screens->IsScreenActive(Screen::Menu)) << "laid over the menu, not replacing it";

    game->SetBackscreenState(true);  // again: nothing changes
    EXPECT_EQ(game->WasPausedBeforeBackscreen, pausedBefore);

    // No frame is run after this: the state, the pause and the screens must all be right as soon
    // as the call returns.
    game->ToggleBackscreen();
    EXPECT_FALSE(game->IsBackscreenOpen);
    EXPECT_EQ(game->IsPaused, pausedBefore);
    EXPECT_FALSE(screens->IsScreenActive(Screen::Backscreen));
    EXPECT_EQ(screens->GetTopmostScreen(), Screen::Menu);
}

INSTANTIATE_TEST_SUITE_P(OverPausedAndUnpaused, Backscreen, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("Paused") : std::string("Unpaused");
                         });

// Tilt hides the on-screen buttons and the joystick method shows them. Choosing a method also
// closes the selection screen, here without waiting for a frame.
TEST_F(GameManagerTest, ControlMethodShowsOrHidesTheButtonsAndClosesControlSelect) {
    engine::Node* buttons = world.scene.CreateNode("Buttons");
    game->ButtonControlsContainer = buttons;
    screens->SetScreen(Screen::ControlSelect, false);
    world.Frames(6);
    ASSERT_TRUE(screens->IsScreenActive(Screen::ControlSelect));

    game->SetControlMethod(ControlMethods::Tilt);
    EXPECT_EQ(game->SelectedControlMethod, ControlMethods::Tilt);
    EXPECT_FALSE(buttons->IsActiveSelf());
    EXPECT_FALSE(screens->IsScreenActive(Screen::ControlSelect));

    game->SetControlMethod(ControlMethods::Joystick);
    EXPECT_TRUE(buttons->IsActiveSelf());
}

// With a controller in use the method is still recorded, but the buttons are left alone in both
// directions: Tilt does not hide them and Joystick does not bring them back.
TEST_F(GameManagerTest, WithAControllerActiveTheButtonsStayAsTheyAre) {
    engine::Node* buttons = world.scene.CreateNode("Buttons");
    game->ButtonControlsContainer = buttons;
    ASSERT_NE(InputManager::Instance, nullptr);
    InputManager::Instance->SetControllerActiveState(true);
    ASSERT_TRUE(InputManager::Instance->IsControllerActive());

    game->SetControlMethod(ControlMethods::Tilt);
    EXPECT_EQ(game->SelectedControlMethod, ControlMethods::Tilt);
    EXPECT_TRUE(buttons->IsActiveSelf());
    buttons->SetActive(false);
    game->SetControlMethod(ControlMethods::Joystick);
    EXPECT_FALSE(buttons->IsActiveSelf());
}

TEST_F(GameManagerTest, PlayTimeCountsRealTimeOnMenusAndInLevelsOnlyWhileARideRuns) {
    // The play time is measured as a difference, since the frames run in SetUp may already have
    // added to it.
    const float playBefore = save->PlayerAnalytics.TotalPlayTime;
    world.Frames(10, 0.1);
    EXPECT_NEAR(save->PlayerAnalytics.TotalPlayTime - playBefore, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(save->PlayerAnalytics.TotalIngamePlayTime, 0.0f);
    EXPECT_FLOAT_EQ(game->TimeSinceLevelEnter, 0.0f);

    SetIngame(true);
    // Five frames of 0.1 s add 0.5 s to the in-level time, the time since entering the level and
    // the overall time alike.
    world.Frames(5, 0.1);
    EXPECT_NEAR(save->PlayerAnalytics.TotalIngamePlayTime, 0.5f, 1e-4f);
    EXPECT_NEAR(game->TimeSinceLevelEnter, 0.5f, 1e-4f);

    // Paused in a level: real time still counts, game time does not.
    game->SetPausedState(true);
    world.Frames(5, 0.1);
    EXPECT_NEAR(save->PlayerAnalytics.TotalIngamePlayTime, 1.0f, 1e-4f);
    EXPECT_NEAR(game->TimeSinceLevelEnter, 0.5f, 1e-4f);
    EXPECT_NEAR(save->PlayerAnalytics.TotalPlayTime - playBefore, 2.0f, 1e-4f);
}

// A save on the edge of a threshold, what the player has already found, and which of the two
// nudges should come.
struct NudgeCase {
    const char* name;
    float ingameSecondsBefore;
    bool openedBikeSelect;
    bool attemptedMission;
    bool expectMission;
    bool expectBikeSelect;
};

void PrintTo(const NudgeCase& c, std::ostream* os) {
    *os << c.name;
}

class Nudges : public GameManagerTest, public testing::WithParamInterface<NudgeCase> {};

TEST_P(Nudges, ComeOnceAtTheirThresholdsForThoseWhoHaveNotFoundTheirScreens) {
    const NudgeCase& c = GetParam();
    save->PlayerAnalytics.TotalIngamePlayTime = c.ingameSecondsBefore;
    save->PlayerAnalytics.HasEverOpenedBikeSelect = c.openedBikeSelect;
    // One mission entry in the saved modes makes this a player who has tried a mission, which
    // should keep the mission nudge away.
    if (c.attemptedMission) {
        ModeStore mode;
        mode.Missions.emplace_back(false, 0, 0, 1, 0);
        save->PlayerModes.push_back(mode);
    }
    SetIngame(true);
    // One frame of 0.2 s carries the total over the edge or leaves it just short: 479.7 becomes
    // 479.9, 479.9 becomes 480.1 and 719.9 becomes 720.1.
    world.Frame(0.2);

    const bool any = c.expectMission || c.expectBikeSelect;
    EXPECT_EQ(save->PlayerAnalytics.HasBeenNotifiedAboutMissions, c.expectMission);
    EXPECT_EQ(save->PlayerAnalytics.HasBeenNotifiedAboutBikeSelect, c.expectBikeSelect);
    EXPECT_EQ(game->IsPaused, any);
    EXPECT_EQ(PopupShown(), any);
    if (c.expectMission) {
        // Asked after the bike-select question in the same frame, it replaces it.
        EXPECT_EQ(PopupTitle(), "准备好接受挑战了吗？");
    } else if (c.expectBikeSelect) {
        EXPECT_EQ(PopupTitle(), "还有更多车可供尝试！");
    }
    if (any) {
        // The flags must reach the save slot at once; if they were kept in memory, the player
        // would be asked again after a restart.
        const AnalyticsStore stored = StoredAnalytics();
        EXPECT_EQ(stored.HasBeenNotifiedAboutMissions, c.expectMission);
        EXPECT_EQ(stored.HasBeenNotifiedAboutBikeSelect, c.expectBikeSelect);
    }

    // Answered no: play goes on and nothing asks again in this save.
    if (any) {
        MessagePopupManager::Instance->OnNoClick();
        EXPECT_FALSE(game->IsPaused);
        // Ten more seconds of riding. After a mission nudge at 480.1 this ends at 490.1, well
        // short of 720, so no other nudge can come due in the meantime.
        world.Frames(20, 0.5);
        EXPECT_FALSE(PopupShown());
        EXPECT_FALSE(game->IsPaused);
    }
}

// The mission nudge is due at 480 s and the bike-select one at 720 s. Each is held back once the
// player has tried a mission or opened bike select. In the last row neither has happened by 720,
// so both come due in the same frame.
const NudgeCase kNudgeCases[] = {
    {"Before480", 479.7f, false, false, false, false},
    {"Mission480", 479.9f, false, false, true, false},
    {"MissionAttempted", 479.9f, false, true, false, false},
    {"BikeSelect720AfterMission", 719.9f, false, true, false, true},
    {"BikeSelectOpened", 719.9f, true, true, false, false},
    {"BothInOneFrame", 719.9f, false, false, true, true},
};

INSTANTIATE_TEST_SUITE_P(Thresholds, Nudges, testing::ValuesIn(kNudgeCases),
                         [](const testing::TestParamInfo<NudgeCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(GameManagerTest, NudgesNeedARide) {
    // Well past both thresholds, but no ride is active, so neither nudge may come.
    save->PlayerAnalytics.TotalIngamePlayTime = 1000.0f;
    world.Frames(3);
    EXPECT_FALSE(save->PlayerAnalytics.HasBeenNotifiedAboutMissions);
    EXPECT_FALSE(save->PlayerAnalytics.HasBeenNotifiedAboutBikeSelect);
    EXPECT_FALSE(PopupShown());
}

// A nudge that arrives either while driving or on the pause screen, to be answered with no.
struct NudgeOverPauseCase {
    const char* name;
    bool pausedBefore;
    float ingameSeconds;  ///< 480: the mission nudge; 720 with no mission tried: both at once
    bool bikeSelectOnly;
};

void PrintTo(const NudgeOverPauseCase& c, std::ostream* os) {
    *os << c.name;
}

class NudgeAnsweredNo : public GameManagerTest,
                        public testing::WithParamInterface<NudgeOverPauseCase> {};

// Answering no must undo just the pause that the nudge made. With both nudges in one frame the
// second opens over the pause set by the first; remembering that one would leave a driving player
// paused.
TEST_P(NudgeAnsweredNo, GivesBackThePauseStateFromBeforeTheNudge) {
    const NudgeOverPauseCase& c = GetParam();
    SetIngame(true);
    screens->SetScreen(c.pausedBefore ? Screen::Pause : Screen::Ingame, true);
    world.Frames(10);
    // Set once the screen has arrived, so this is the pause state in force when the nudge comes.
    game->SetPausedState(c.pausedBefore);
    save->PlayerAnalytics.TotalIngamePlayTime = c.ingameSeconds;
    // Marking the mission nudge as already given leaves bike select as the only one due at 720 s.
    save->PlayerAnalytics.HasBeenNotifiedAboutMissions = c.bikeSelectOnly;
    world.Frame();
    ASSERT_TRUE(PopupShown());
    EXPECT_TRUE(game->IsPaused);

    MessagePopupManager::Instance->OnNoClick();
    EXPECT_EQ(game->IsPaused, c.pausedBefore);
    EXPECT_FLOAT_EQ(world.scene.GetTime().GetTimeScale(), c.pausedBefore ? 0.0f : 1.0f);
    world.Frames(5);
    EXPECT_EQ(screens->GetTopmostScreen(), c.pausedBefore ? Screen::Pause : Screen::Ingame);
}

const NudgeOverPauseCase kNudgeOverPauseCases[] = {
    {"MissionWhileDriving", false, 480.0f, false},
    {"MissionOnThePauseScreen", true, 480.0f, false},
    {"BikeSelectWhileDriving", false, 720.0f, true},
    {"BikeSelectOnThePauseScreen", true, 720.0f, true},
    {"BothInOneFrameWhileDriving", false, 720.0f, false},
    {"BothInOneFrameOnThePauseScreen", true, 720.0f, false},
};

INSTANTIATE_TEST_SUITE_P(Screens, NudgeAnsweredNo, testing::ValuesIn(kNudgeOverPauseCases),
                         [](const testing::TestParamInfo<NudgeOverPauseCase>& param) {
                             return std::string(param.param.name);
                         });

// Yes ends the pause before the screen changes; the twenty frames are for the change from the
// level to mission select.
TEST_F(GameManagerTest, TheMissionNudgesYesLeavesTheLevelForMissionSelect) {
    save->PlayerAnalytics.TotalIngamePlayTime = 480.0f;
    SetIngame(true);
    world.Frame();
    ASSERT_TRUE(PopupShown());
    MessagePopupManager::Instance->OnYesClick();
    EXPECT_FALSE(game->IsPaused);
    world.Frames(20);
    EXPECT_EQ(screens->GetTopmostScreen(), Screen::MissionSelect);
}

TEST_F(GameManagerTest, TheBikeSelectNudgesYesOpensBikeSelectPaused) {
    save->PlayerAnalytics.TotalIngamePlayTime = 720.0f;
    // With the mission nudge already given, the popup on show must be the bike-select one.
    save->PlayerAnalytics.HasBeenNotifiedAboutMissions = true;
    SetIngame(true);
    world.Frame();
    ASSERT_EQ(PopupTitle(), "还有更多车可供尝试！");
    MessagePopupManager::Instance->OnYesClick();
    // Unlike the mission answer, this one keeps the game paused, since the level goes on behind
    // bike select.
    EXPECT_TRUE(game->IsPaused);
    world.Frames(20);
    EXPECT_EQ(screens->GetTopmostScreen(), Screen::BikeSelect);
}

// The state in which the back key is pressed and the state it should lead to.
struct BackKeyCase {
    const char* name;
    bool ingame;
    bool paused;
    Screen openFirst;  ///< Unknown: stay on the menu
    bool backscreenAfter;
    bool pausedAfter;
    Screen topmostAfter;
};

void PrintTo(const BackKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class BackKey : public GameManagerTest, public testing::WithParamInterface<BackKeyCase> {};

TEST_P(BackKey, VibratesAndDoesWhatTheScreenCallsFor) {
    const BackKeyCase& c = GetParam();
    SetIngame(c.ingame);
    if (c.openFirst != Screen::Unknown) {
        screens->SetScreen(c.openFirst, true);
        world.Frames(20);
    }
    // The pause is set after the screen has settled, so it is the row's value that the key press
    // meets.
    game->SetPausedState(c.paused);
    const JarLoaderSceneLink* bridge = JarLoaderSceneLink::Of(world.scene);
    ASSERT_NE(bridge, nullptr);
    // Only the increase is compared, so vibrations asked for earlier do not matter.
    const int hapticsBefore = bridge->HapticRequestCount;
    world.Tap("escape");
    world.Frames(20);
    EXPECT_EQ(bridge->HapticRequestCount, hapticsBefore + 1);
    EXPECT_EQ(game->IsBackscreenOpen, c.backscreenAfter);
    EXPECT_EQ(game->IsPaused, c.pausedAfter);
    EXPECT_EQ(screens->GetTopmostScreen(), c.topmostAfter);
}

// On the menu and on the pause screen the key opens the backscreen, and while driving it pauses.
// On bike select it goes back instead: to level select from the menus, or to the ride in a level,
// where it also ends the pause.
const BackKeyCase kBackKeyCases[] = {
    {"OnTheMenu", false, false, Screen::Unknown, true, true, Screen::Backscreen},
    {"WhileDriving", true, false, Screen::Ingame, false, true, Screen::Pause},
    {"OnThePauseScreen", true, true, Screen::Pause, true, true, Screen::Backscreen},
    {"OnBikeSelectFromTheMenus", false, false, Screen::BikeSelect, false, false,
     Screen::LevelSelect},
    {"OnBikeSelectInALevel", true, true, Screen::BikeSelect, false, false, Screen::Ingame},
};

INSTANTIATE_TEST_SUITE_P(Screens, BackKey, testing::ValuesIn(kBackKeyCases),
                         [](const testing::TestParamInfo<BackKeyCase>& param) {
                             return std::string(param.param.name);
                         });

// The second press is checked right after the tap, without further frames: closing must not wait
// as opening does.
TEST_F(GameManagerTest, TheBackKeyTwiceOnTheMenuOpensAndClosesTheBackscreen) {
    world.Tap("escape");
    world.Frames(6);
    EXPECT_TRUE(screens->IsScreenActive(Screen::Backscreen));
    world.Tap("escape");
    EXPECT_FALSE(game->IsBackscreenOpen);
    EXPECT_FALSE(game->IsPaused);
    EXPECT_FALSE(screens->IsScreenActive(Screen::Backscreen));
}

// How many frames lie between presses and how many presses there are.
struct QuickBackCase {
    int framesApart;
    int presses;
};

void PrintTo(const QuickBackCase& c, std::ostream* os) {
    *os << c.presses << " presses " << c.framesApart << " frames apart";
}

class QuickBackPresses : public GameManagerTest, public testing::WithParamInterface<QuickBackCase> {
protected:
    /// One press of the back key taking one frame: a key held down for a frame and let go
    /// needs two, so a press on each frame is what the back key asks for on a menu.
    void Press(int framesApart) {
        // For presses one frame apart the toggle is called directly and no frame is run here.
        // Otherwise this runs one frame with the key down, which the caller has to take off its
        // wait.
        if (framesApart == 1) {
            game->ToggleBackscreen();
            return;
        }
        world.keys.KeyDown("escape");
        world.Frame();
        world.keys.KeyUp("escape");
    }
    /// What shows agrees with the game manager's state, on every frame.
    void ExpectShownAgreesWithState(int frame) {
        EXPECT_EQ(game->IsPaused, game->IsBackscreenOpen) << "frame " << frame;
        // Checked in one direction only: an open backscreen may still be on its way and not yet
        // shown, but a closed one must not be seen.
        if (!game->IsBackscreenOpen) {
            EXPECT_FALSE(screens->IsScreenActive(Screen::Backscreen)) << "frame " << frame;
        }
        EXPECT_TRUE(screens->IsScreenActive(Screen::Menu)) << "frame " << frame;
    }
};

// A double tap at 30 fps lands two to four frames apart: inside the four frames a screen
// request takes, so the second press comes while the backscreen is still on its way.
TEST_P(QuickBackPresses, LeaveTheBackscreenAsTheLastPressSaid) {
    const QuickBackCase& c = GetParam();
    engine::log::Capture log;
    int frame = 0;
    for (int press = 0; press < c.presses; ++press) {
        Press(c.framesApart);
        // The wait makes up the rest of the gap. Three frames apart, Press runs one and this loop
        // runs two; one frame apart, Press runs none and the loop runs the single one.
        for (int wait = (c.framesApart == 1 ? 1 : 2); wait <= c.framesApart; ++wait) {
            world.Frame();
            ExpectShownAgreesWithState(++frame);
        }
    }
    // Twelve frames are far more than a request takes, so anything still queued from the quick
    // presses would show up here.
    for (int settle = 0; settle < 12; ++settle) {
        world.Frame();
        ExpectShownAgreesWithState(++frame);
    }
    // Each press toggles, so an odd number ends open and an even one closed: 3 open, 2 and 10
    // closed.
    const bool open = c.presses % 2 == 1;
    EXPECT_EQ(game->IsBackscreenOpen, open);
    EXPECT_EQ(game->IsPaused, open);
    EXPECT_EQ(screens->IsScreenActive(Screen::Backscreen), open);
    const std::vector<Screen> active =
        open ? std::vector<Screen>{Screen::Menu, Screen::Backscreen} : std::vector{Screen::Menu};
    // The exact list and the empty queue show that no press left a second backscreen or a
    // forgotten request behind.
    EXPECT_EQ(screens->ActiveScreens, active);
    EXPECT_TRUE(screens->ScreenQueueList.empty());
    EXPECT_FALSE(log.Contains(engine::log::Level::Warning, "no screen below"));
}

// Builds 18 cases, three press counts for each gap. Gaps of one to six frames cover presses both
// during the four frames of a screen request and after it has finished.
std::vector<QuickBackCase> QuickBackCases() {
    std::vector<QuickBackCase> cases;
    for (int framesApart = 1; framesApart <= 6; ++framesApart) {
        for (int presses : {2, 3, 10}) {
            cases.push_back({framesApart, presses});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(OnTheMenu, QuickBackPresses, testing::ValuesIn(QuickBackCases()),
                         [](const testing::TestParamInfo<QuickBackCase>& param) {
                             return std::to_string(param.param.presses) + "PressesEvery" +
                                    std::to_string(param.param.framesApart) + "Frames";
                         });

// The address is put together from the default host and package. The links object records it, so
// the test can read it back.
TEST_F(GameManagerTest, TheRatingLinkOpensTheStorePageOfThisGame) {
    game->OpenRateLink();
    ASSERT_EQ(world.links.GetRecordedUrls().size(), 1u);
    EXPECT_EQ(world.links.GetRecordedUrls()[0],
              "https://play.google.com/store/apps/details?id=io.github.openmoto");
}

// The panel starts hidden and is checked in the hierarchy as well, since an active node under a
// hidden parent would not be seen.
TEST_F(GameManagerTest, MoreGamesShowsOurPanelAndOpensNoAddress) {
    ASSERT_TRUE(game->Agree);
    EXPECT_FALSE(game->Agree->IsActiveSelf());
    game->OpenMoreGamesLink();
    EXPECT_TRUE(game->Agree->IsActiveInHierarchy());
    EXPECT_TRUE(world.links.GetRecordedUrls().empty());
}

// Inputs pressed together in a given input mode, and how often each shortcut should fire.
struct ShortcutCase {
    const char* name;
    bool ingame;
    bool padConnected;
    bool controllerActive;
    /// Pressed together in one frame: keyboard keys, or "pad <button>".
    std::vector<std::string_view> inputs;
    int cameraAngles;
    int sirens;
};

void PrintTo(const ShortcutCase& c, std::ostream* os) {
    *os << c.name;
}

class Shortcuts : public GameManagerTest, public testing::WithParamInterface<ShortcutCase> {
protected:
    void Hold(std::string_view input, bool down) {
        // "pad y" loses its first four characters and becomes button "y" on the connected pad. A
        // row with such an input therefore needs padConnected, as the pad number is -1 until then.
        if (input.starts_with("pad ")) {
            ASSERT_TRUE(world.keys.SetControllerButton(pad, input.substr(4), down));
        } else if (down) {
            world.keys.KeyDown(input);
        } else {
            world.keys.KeyUp(input);
        }
    }

    int pad = -1;
};

TEST_P(Shortcuts, TheKeyboardsCameraAndSirenKeysWorkInALevelWhateverInputIsActive) {
    const ShortcutCase& c = GetParam();
    int cameraAngles = 0;
    int sirens = 0;
    // Both callbacks are replaced with counters, so the test sees the presses alone and not what
    // the camera or the roster makes of them.
    game->Shortcuts.NextCameraAngle = [&] { ++cameraAngles; };
    game->Shortcuts.NextSiren = [&] { ++sirens; };
    SetIngame(c.ingame);
    if (c.padConnected) {
        pad = world.keys.ConnectController("Xbox 360 Controller");
        world.Frames(2);
    }
    // Set after the pad has been connected and noticed, so the row's value holds whatever
    // connecting did to the input mode.
    InputManager::Instance->SetControllerActiveState(c.controllerActive);
    world.Frame();

    for (std::string_view input : c.inputs) {
        Hold(input, true);
    }
    world.Frames(3);  // held: one press each
    for (std::string_view input : c.inputs) {
        Hold(input, false);
    }
    world.Frame();
    // The keys must work without switching the game between touch and controller mode.
    EXPECT_EQ(InputManager::Instance->IsControllerActive(), c.controllerActive);
    EXPECT_EQ(cameraAngles, c.cameraAngles);
    EXPECT_EQ(sirens, c.sirens);
}

// A key and a pad button for the same shortcut in one frame count as one press, not two. Keyboard
// keys count even while a pad is active, and outside a level nothing fires.
const ShortcutCase kShortcutCases[] = {
    {"CameraKeyWithTouch", true, false, false, {"c"}, 1, 0},
    {"SirenKeyWithTouch", true, false, false, {"q"}, 0, 1},
    {"BothKeysWithTouch", true, false, false, {"c", "q"}, 1, 1},
    {"BothKeysBesideAPadInTouchMode", true, true, false, {"c", "q"}, 1, 1},
    {"BothKeysBesideAnActivePad", true, true, true, {"c", "q"}, 1, 1},
    {"PadButtonsWithThePadActive", true, true, true, {"pad y", "pad b"}, 1, 1},
    {"KeyAndPadButtonInOneFrame", true, true, true, {"c", "pad y"}, 1, 0},
    {"OnTheMenus", false, false, false, {"c", "q"}, 0, 0},
    {"OtherKeys", true, false, false, {"w", "escape"}, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Keys, Shortcuts, testing::ValuesIn(kShortcutCases),
                         [](const testing::TestParamInfo<ShortcutCase>& param) {
                             return std::string(param.param.name);
                         });

// The camera key turns the camera; the siren key reaches the roster, which switches the
// police bike's siren on.
TEST_F(GameManagerTest, TheShortcutsReachWhatCanAnswerThem) {
    ASSERT_NE(CameraManager::Instance, nullptr);
    SetIngame(true);
    VehicleManager* roster = VehicleManager::Instance;
    ASSERT_NE(roster, nullptr);
    // The police bike is taken to be the last in the roster, so adding a vehicle after it would
    // make this test pick the wrong one.
    const int police = static_cast<int>(roster->Vehicles.size()) - 1;
    roster->OnVehicleChanged(police);
    engine::log::Capture log;
    world.Tap("c");
    world.Tap("q");
    EXPECT_EQ(CameraManager::Instance->CameraAngle, CameraManager::kFirstPerson);
    EXPECT_FALSE(log.Contains(engine::log::Level::Info, "Next camera angle"));
    EXPECT_EQ(roster->Vehicles[static_cast<size_t>(police)].ActiveSirenType, SirenTypes::Stinger);
}

// The shared instance belongs to the first manager: a second one must not take it over on waking,
// nor clear it when it is destroyed.
TEST_F(GameManagerTest, ASecondManagerLeavesTheFirstInPlace) {
    engine::Node* node = world.scene.CreateNode("SecondGameManager");
    auto* second = node->AddComponent<GameManager>();
    EXPECT_EQ(GameManager::Instance, game);
    world.scene.Destroy(node);
    // A frame is run so that the destruction has taken place before the instance is checked again.
    world.Frame();
    EXPECT_EQ(GameManager::Instance, game);
    static_cast<void>(second);
}

// Uses a world of its own because the configuration has to be given before the game loads. Host
// and package change while the rest of the address stays the same.
TEST(GameManagerRatingLink, UsesTheConfiguredStore) {
    GameConfig config;
    config.StoreHost = "store.example.org";
    config.PackageId = "org.example.moto";
    test::GameWorld world(config);
    ASSERT_TRUE(world.LoadGame());
    world.Frame();
    GameManager::Instance->OpenRateLink();
    ASSERT_EQ(world.links.GetRecordedUrls().size(), 1u);
    EXPECT_EQ(world.links.GetRecordedUrls()[0],
              "https://store.example.org/store/apps/details?id=org.example.moto");
}

/// A lone manager over hand-made interface objects: ten toggle objects, index 9 being the
/// controller-only one, as a scene author would wire them.
class InterfaceModes : public testing::Test {
protected:
    void SetUp() override {
        engine::Node* holder = scene.CreateNode("Holder");
        // The manager is added to an inactive node, so it wakes only when the toggle list and the
        // buttons are in place. The reference checked at the end of this method depends on that.
        holder->SetActive(false);
        for (int i = 0; i < 10; ++i) {
            engine::Node* node = scene.CreateNode("Toggle" + std::to_string(i));
            node->SetActive(i != 9);
            toggles.push_back(node);
        }
        buttons = scene.CreateNode("Buttons");
        game = holder->AddComponent<GameManager>();
        for (engine::Node* node : toggles) {
            game->ControllerInputToggleObjects.emplace_back(node);
        }
        game->ButtonControlsContainer = buttons;
        holder->SetActive(true);
        ASSERT_EQ(GameManager::Instance, game);
        ASSERT_TRUE(game->TouchModeFirstObjRef);
    }
    void TearDown() override { scene.Quit(); }

    // Reads each object's own flag in list order, so a whole mode can be compared in one go.
    std::vector<bool> States() const {
        std::vector<bool> states;
        for (engine::Node* node : toggles) {
            states.push_back(node->IsActiveSelf());
        }
        return states;
    }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    std::vector<engine::Node*> toggles;
    engine::Node* buttons = nullptr;
    GameManager* game = nullptr;
};

TEST_F(InterfaceModes, ControllerModeShowsOnlyTheControllerObject) {
    game->SetControllerUIMode();
    std::vector<bool> expected(10, false);
    expected[9] = true;
    EXPECT_EQ(States(), expected);

    // Switched on by hand as a marker: a second full pass over the list would hide it again.
    toggles[0]->SetActive(true);
    game->SetControllerUIMode();  // already in controller mode: nothing is touched
    EXPECT_TRUE(toggles[0]->IsActiveSelf());
}

// Leaving controller mode turns the list round, applies the saved control method in place of the
// current Tilt, and so brings the hidden buttons back.
TEST_F(InterfaceModes, TouchModeShowsTheRestAndRestoresTheSavedMethod) {
    game->SetControllerUIMode();
    game->SelectedControlMethod = ControlMethods::Tilt;
    buttons->SetActive(false);
    game->SetTouchUIMode();
    std::vector<bool> expected(10, true);
    expected[9] = false;
    EXPECT_EQ(States(), expected);
    // No save manager here: the saved method is the default, Joystick.
    EXPECT_EQ(game->SelectedControlMethod, ControlMethods::Joystick);
    EXPECT_TRUE(buttons->IsActiveSelf());
}

TEST_F(InterfaceModes, TouchModeWhenAlreadyShowingLeavesTheControlMethodAlone) {
    game->SelectedControlMethod = ControlMethods::Tilt;
    buttons->SetActive(false);
    // The hidden toggle and buttons are markers. Touch mode is already showing, so the call must
    // neither repair them nor reset the chosen method.
    toggles[5]->SetActive(false);
    game->SetTouchUIMode();
    EXPECT_EQ(game->SelectedControlMethod, ControlMethods::Tilt);
    EXPECT_FALSE(buttons->IsActiveSelf());
    EXPECT_FALSE(toggles[5]->IsActiveSelf());
}

// Two entries are too few to switch by, so both modes report it and leave the objects as they are.
// A list with no entries is a valid way to have nothing to switch.
TEST_F(InterfaceModes, TooShortAListIsReportedAndNotSwitched) {
    game->ControllerInputToggleObjects.resize(2);
    engine::log::Capture log;
    game->SetControllerUIMode();
    game->SetTouchUIMode();
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "at least three"));
    EXPECT_TRUE(toggles[0]->IsActiveSelf());
    game->ControllerInputToggleObjects.clear();
    game->SetControllerUIMode();  // an empty list is allowed and does nothing
    EXPECT_TRUE(toggles[0]->IsActiveSelf());
}

TEST_F(InterfaceModes, TheFlashPlaysAndStopsOnWhite) {
    engine::Node* node = scene.CreateNode("BikeSelectButton");
    auto* widget = node->AddComponent<engine::ui::Widget>();
    auto* flash = node->AddComponent<engine::ui::TweenColor>();
    flash->from = engine::Color::White();
    // White and this colour differ most in blue, 1 against 0, which is why the blue channel is
    // read while the flash plays.
    flash->to = engine::Color(1.0f, 0.8f, 0.0f, 1.0f);
    flash->style = engine::ui::Tween::Style::PingPong;
    flash->duration = 0.5f;
    // Disabled first, so that its running later is due to the manager's call.
    flash->SetEnabled(false);
    game->BikeSelectFlash = flash;

    game->SetIngameBikeSelectFlashState(true);
    EXPECT_TRUE(flash->IsEnabled());
    clock.Advance(0.25);
    scene.RunFrame();
    EXPECT_NE(widget->GetColor().b, 1.0f);

    // Stopping in the middle of the flash must also rewind it: factor 0 is the white end, so the
    // button is not left tinted.
    game->SetIngameBikeSelectFlashState(false);
    EXPECT_FALSE(flash->IsEnabled());
    EXPECT_FLOAT_EQ(flash->GetFactor(), 0.0f);
    EXPECT_EQ(widget->GetColor(), engine::Color::White());
}

}  // namespace
}  // namespace openmoto
