/*
 * Checks the screen manager frame by frame. A request goes into a queue and is worked off over
 * several frames: the screen opens, the others close one per frame if asked, and only then does it
 * arrive, which makes it topmost and triggers arrival duties such as hints and announcements.
 * Hiding works at once and also cancels requests still queued for that screen. ActiveScreens keeps
 * the order of arrival and is not a list of what is open, so the tests check it apart from each
 * root's active state.
 */
#include "GameUiFixture.h"

#include "engine/log/Log.h"
#include "engine/ui/Sprite.h"
#include "game/ui/ScreenTypeNames.h"

#include <string>

namespace openmoto::testing {
namespace {

using Types = std::vector<ScreenManager::ScreenType>;

class ScreenManagerTest : public GameUiTest {};

TEST_F(ScreenManagerTest, NothingIsTopmostBeforeTheFirstScreenArrives) {
    EXPECT_EQ(screens->GetTopmostScreen(), ScreenType::Unknown);
    EXPECT_FALSE(screens->IsScreenTopmost(ScreenType::Menu));
    screens->SetScreen(ScreenType::Menu, true);
    // The screen is already open on the third frame, but it has not arrived yet.
    Steps(3);
    // Open and topmost are separate states: the root is active from an earlier frame, while
    // topmost changes on the fourth.
    EXPECT_TRUE(screens->IsScreenActive(ScreenType::Menu));
    EXPECT_EQ(screens->GetTopmostScreen(), ScreenType::Unknown);
    Step();
    EXPECT_EQ(screens->GetTopmostScreen(), ScreenType::Menu);
}

TEST_F(ScreenManagerTest, ARequestTakesFourFramesPlusOnePerScreenItCloses) {
    struct Case {
        int alreadyOpen;
        bool closeOthers;
        int frames;
    };
    // The base cost is four frames, and each other open screen adds one if it must close: with
    // three open that gives 4 + 3 = 7, or 4 when they may stay.
    for (const Case c : {Case{0, true, 4}, Case{1, true, 5}, Case{3, true, 7}, Case{3, false, 4}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.alreadyOpen << " open, closeOthers " << c.closeOthers);
        for (int i = 0; i < c.alreadyOpen; ++i) {
            // Activated directly, without a request, so these screens are open but have no entry
            // in ActiveScreens. The manager must find them by their active state.
            Screen(static_cast<ScreenType>(i + 5))->SetActive(true);
        }
        screens->SetScreen(ScreenType::Menu, c.closeOthers);
        EXPECT_EQ(FramesUntilTopmost(ScreenType::Menu), c.frames);
        EXPECT_TRUE(screens->ScreenQueueList.empty());
        for (int i = 0; i < c.alreadyOpen; ++i) {
            EXPECT_EQ(screens->IsScreenActive(static_cast<ScreenType>(i + 5)), !c.closeOthers);
            // Needed after the case that leaves the others open; otherwise they would add frames
            // to a later case.
            Screen(static_cast<ScreenType>(i + 5))->SetActive(false);
        }
        // Without this the menu would still count as topmost, and the next case would report its
        // arrival after one frame.
        screens->ActiveScreens.clear();
    }
}

TEST_F(ScreenManagerTest, ClosingOthersTakesOneScreenPerFrameInIndexOrder) {
    Screen(ScreenType::Pause)->SetActive(true);
    Screen(ScreenType::Options)->SetActive(true);
    screens->SetScreen(ScreenType::Menu, true);
    // The new screen opens before the old ones close, so for a moment all three are active and
    // there is no frame without a screen.
    Steps(2);
    EXPECT_TRUE(screens->IsScreenActive(ScreenType::Menu));
    EXPECT_TRUE(screens->IsScreenActive(ScreenType::Pause));
    Step();
    EXPECT_FALSE(screens->IsScreenActive(ScreenType::Pause));
    EXPECT_TRUE(screens->IsScreenActive(ScreenType::Options));
    Step();
    EXPECT_FALSE(screens->IsScreenActive(ScreenType::Options));
    // Frame five: both others are closed, yet the menu has not arrived. It does so on frame six,
    // which is four plus one for each closed screen.
    Step();
    EXPECT_EQ(screens->GetTopmostScreen(), ScreenType::Unknown);
    Step();
    EXPECT_EQ(screens->GetTopmostScreen(), ScreenType::Menu);
}

TEST_F(ScreenManagerTest, TwoRequestsInOneFrameArriveOneAfterTheOther) {
    screens->SetScreen(ScreenType::Menu, true);
    screens->SetScreen(ScreenType::LevelSelect, true);
    EXPECT_EQ(FramesUntilTopmost(ScreenType::Menu), 4);
    EXPECT_TRUE(screens->IsScreenActive(ScreenType::Menu));
    EXPECT_FALSE(screens->IsScreenActive(ScreenType::LevelSelect));
    // Four frames of its own and one for closing the menu.
    EXPECT_EQ(FramesUntilTopmost(ScreenType::LevelSelect), 5);
    // The menu was closed by the second request but keeps its entry, because closing others does
    // not remove them from the arrival order.
    EXPECT_EQ(screens->ActiveScreens, (Types{ScreenType::Menu, ScreenType::LevelSelect}));
    EXPECT_FALSE(screens->IsScreenActive(ScreenType::Menu));
}

TEST_F(ScreenManagerTest, AScreenShownAgainMovesToTheEnd) {
    Arrive(ScreenType::Menu);
    Arrive(ScreenType::Options);
    Arrive(ScreenType::Menu);
    // Three arrivals leave two entries: the menu's old entry is removed before it is added at the
    // end, so a screen is never listed twice.
    EXPECT_EQ(screens->ActiveScreens, (Types{ScreenType::Options, ScreenType::Menu}));
}

TEST_F(ScreenManagerTest, ABackscreenLiesOverTheScreenBelowUntilHidden) {
    Arrive(ScreenType::Menu);
    Arrive(ScreenType::Backscreen, false);
    EXPECT_TRUE(screens->IsScreenActive(ScreenType::Menu));
    EXPECT_TRUE(screens->IsScreenTopmost(ScreenType::Backscreen));

    // Hiding needs no frame: the root is off and the entry gone as soon as the call returns, and
    // the screen before it in the list is topmost again.
    screens->HideScreen(ScreenType::Backscreen);
    EXPECT_FALSE(screens->IsScreenActive(ScreenType::Backscreen));
    EXPECT_EQ(screens->GetTopmostScreen(), ScreenType::Menu);
    EXPECT_EQ(screens->ActiveScreens, (Types{ScreenType::Menu}));
}

TEST_F(ScreenManagerTest, HidingAClosedScreenDoesNothing) {
    Arrive(ScreenType::Menu);
    // Captures what is logged from here on, to show that hiding a closed screen is an ordinary
    // case and not worth a warning.
    engine::log::Capture log;
    screens->HideScreen(ScreenType::Backscreen);
    EXPECT_EQ(screens->ActiveScreens, (Types{ScreenType::Menu}));
    EXPECT_TRUE(log.Entries().empty());
}

// A hide that comes while the screen's request is still on its way cancels the request at
// whatever step it has reached: the screen never shows afterwards, the one below keeps its
// place, and a request queued behind goes ahead.
TEST_F(ScreenManagerTest, AHideBeforeTheScreenArrivesCancelsItsRequest) {
    // The request closes nothing and so arrives on the fourth frame. Zero to three frames
    // therefore cover each point at which it can still be cancelled.
    for (int framesBeforeHide = 0; framesBeforeHide <= 3; ++framesBeforeHide) {
        for (const bool another : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "hidden after " << framesBeforeHide
                                              << " frames, another request behind: " << another);
            // From the second round on the menu is topmost already, so the wait ends after one
            // frame; it is the draining of the queue in Arrive that finishes this request before
            // the next one is made.
            Arrive(ScreenType::Menu);
            engine::log::Capture log;
            screens->SetScreen(ScreenType::Backscreen, false);
            if (another) {
                screens->SetScreen(ScreenType::Options, false);
            }
            Steps(framesBeforeHide);
            // Guards the premise: had the screen arrived by now, this would test an ordinary hide
            // instead of a cancelled request.
            ASSERT_NE(screens->GetTopmostScreen(), ScreenType::Backscreen);
            screens->HideScreen(ScreenType::Backscreen);
            EXPECT_FALSE(screens->IsScreenActive(ScreenType::Backscreen));
            // Twelve frames outlast both requests together, four each, so a cancelled one that was
            // still alive would show itself here.
            for (int frame = 0; frame < 12; ++frame) {
                Step();
                EXPECT_FALSE(screens->IsScreenActive(ScreenType::Backscreen)) << "frame " << frame;
            }
            EXPECT_TRUE(screens->ScreenQueueList.empty());
            EXPECT_TRUE(screens->IsScreenActive(ScreenType::Menu));
            EXPECT_EQ(screens->ActiveScreens, another
                                                  ? (Types{ScreenType::Menu, ScreenType::Options})
                                                  : (Types{ScreenType::Menu}));
            EXPECT_FALSE(log.Contains(engine::log::Level::Warning, "no screen below"));
            // Puts the menu back on top for the next round. Where Options was never requested, it
            // is closed and the call changes nothing.
            screens->HideScreen(ScreenType::Options);
        }
    }
}

TEST_F(ScreenManagerTest, AHideCancelsOnlyTheHiddenScreensRequests) {
    Arrive(ScreenType::Menu);
    screens->SetScreen(ScreenType::Options, true);
    screens->SetScreen(ScreenType::Backscreen, false);
    screens->SetScreen(ScreenType::Backscreen, false);
    Steps(2);
    // Removes both queued requests for this screen, duplicates included, and leaves the one in
    // progress, so one entry remains.
    screens->HideScreen(ScreenType::Backscreen);
    ASSERT_EQ(screens->ScreenQueueList.size(), 1u);
    // Undisturbed: five frames in all, two of them gone already.
    EXPECT_EQ(FramesUntilTopmost(ScreenType::Options), 3);
    Steps(10);
    EXPECT_EQ(screens->ActiveScreens, (Types{ScreenType::Menu, ScreenType::Options}));
    EXPECT_FALSE(screens->IsScreenActive(ScreenType::Backscreen));
}

TEST_F(ScreenManagerTest, AScreenHiddenFromUnderAnOverlayLeavesTheOverlayOnTop) {
    Arrive(ScreenType::Menu);
    Arrive(ScreenType::ControlSelect, false);
    Arrive(ScreenType::Backscreen, false);
    // The entry is taken from the middle of the list. The screens around it keep their order, so
    // the overlay stays last and therefore topmost.
    screens->HideScreen(ScreenType::ControlSelect);
    EXPECT_EQ(screens->ActiveScreens, (Types{ScreenType::Menu, ScreenType::Backscreen}));
    EXPECT_TRUE(screens->IsScreenActive(ScreenType::Backscreen));
}

TEST_F(ScreenManagerTest, ValuesOutsideTheScreenListAreNeverActive) {
    // These values do not index a root, so the lookup must check its range before it reads the
    // list.
    EXPECT_FALSE(screens->IsScreenActive(ScreenType::Unknown));
    EXPECT_FALSE(screens->IsScreenActive(static_cast<ScreenType>(-1)));
    EXPECT_FALSE(screens->IsScreenActive(static_cast<ScreenType>(99)));
}

TEST_F(ScreenManagerTest, TheBikeDisplayShowsOnlyWhileBikeSelectIsRequestedOrOpen) {
    engine::Node* bikes = screens->BikeSelectionBikes.Get();
    ASSERT_NE(bikes, nullptr);
    Arrive(ScreenType::Menu);
    screens->SetScreen(ScreenType::BikeSelect, true);
    // The request alone changes nothing; the display follows on the first frame that works on the
    // queue, well before the screen arrives.
    EXPECT_FALSE(bikes->IsActiveSelf());
    Step();
    EXPECT_TRUE(bikes->IsActiveSelf());
    ASSERT_NE(FramesUntilTopmost(ScreenType::BikeSelect), -1);

    screens->SetScreen(ScreenType::Menu, true);
    Step();
    // In the same way, the bikes go away on the first frame of the next request and do not wait
    // for it to arrive.
    EXPECT_FALSE(bikes->IsActiveSelf());
}

TEST_F(ScreenManagerTest, OpeningBikeSelectIsRecordedOnceInTheAnalytics) {
    ASSERT_FALSE(save.PlayerAnalytics.HasEverOpenedBikeSelect);
    Arrive(ScreenType::BikeSelect);
    EXPECT_TRUE(save.PlayerAnalytics.HasEverOpenedBikeSelect);
    // A second manager over the same store sees only what was written there, which proves the flag
    // was saved and not just set in memory.
    SaveDataManager reader(store);
    reader.LoadData();
    EXPECT_TRUE(reader.PlayerAnalytics.HasEverOpenedBikeSelect);
}

// The parameter is the total number of fails reported to the manager.
class SkipHintTest : public ScreenManagerTest, public ::testing::WithParamInterface<int> {};

TEST_P(SkipHintTest, ComesOnceAfterMoreThanFourFails) {
    const int fails = GetParam();
    // Set before the screen is requested, because the count is asked for as part of the arrival.
    screens->MissionHooks.GetTotalFails = [fails] { return fails; };
    Arrive(ScreenType::MissionFailed);
    // The limit itself does not count: four fails give no hint, five do.
    const bool hint = fails > 4;
    EXPECT_EQ(popups->IsShown(), hint);
    EXPECT_EQ(save.PlayerAnalytics.HasBeenToldAboutSkipping, hint);
    if (!hint) {
        return;
    }
    EXPECT_EQ(ui.Popups->TitleLabel->GetText(), "Having Trouble?");
    EXPECT_EQ(popups->BodyLabel->GetText(),
              "If you're having trouble completing a mission you can skip it and play another "
              "level!");
    EXPECT_EQ(popups->YesLabel->GetText(), "Go to level selection");
    EXPECT_EQ(popups->NoLabel->GetText(), "No thanks");
    EXPECT_TRUE(static_cast<bool>(popups->StoredYesFunction));
    // The no button has no callback, so declining merely closes the popup.
    EXPECT_FALSE(static_cast<bool>(popups->StoredNoFunction));
    SaveDataManager reader(store);
    reader.LoadData();
    EXPECT_TRUE(reader.PlayerAnalytics.HasBeenToldAboutSkipping);

    // The failure screen arrives again from under a backscreen: no second hint.
    popups->OnNoClick();
    Arrive(ScreenType::Backscreen, false);
    screens->HideScreen(ScreenType::Backscreen);
    EXPECT_EQ(screens->GetTopmostScreen(), ScreenType::MissionFailed);
    EXPECT_FALSE(popups->IsShown());
}

// Four and five lie on either side of the limit; zero and twelve stand for the values far from it.
INSTANTIATE_TEST_SUITE_P(Fails, SkipHintTest, ::testing::Values(0, 4, 5, 12));

TEST_F(ScreenManagerTest, NewLevelsAreAnnouncedOnTheCompleteScreenOnce) {
    bool pending = true;
    // Both hooks share the local flag by reference, so clearing it through one changes what the
    // other answers on the next arrival.
    screens->MissionHooks.PendingNotifyNewMissions = [&] { return pending; };
    screens->MissionHooks.ClearPendingNotifyNewMissions = [&] { pending = false; };
    Arrive(ScreenType::MissionComplete);
    ASSERT_TRUE(popups->IsShown());
    EXPECT_EQ(popups->TitleLabel->GetText(), "New levels unlocked!");
    EXPECT_EQ(popups->BodyLabel->GetText(),
              "You've earned enough stars to play the next set of missions!");
    // The flag is cleared when the message is shown, not when it is closed, so it is already down
    // while the popup is open.
    EXPECT_FALSE(pending);
    popups->OnYesClick();
    Arrive(ScreenType::Menu);
    Arrive(ScreenType::MissionComplete);
    EXPECT_FALSE(popups->IsShown());
}

TEST_F(ScreenManagerTest, ARequestMadeWhileArrivingWaitsItsTurn) {
    // A popup callback or arrival duty that asks for a screen queues behind the current one.
    screens->MissionHooks.PendingNotifyNewMissions = [&] {
        screens->SetScreen(ScreenType::Menu, true);
        return false;
    };
    screens->SetScreen(ScreenType::MissionComplete, true);
    EXPECT_EQ(FramesUntilTopmost(ScreenType::MissionComplete), 4);
    // Removed so that no further call can queue the menu again. The menu then needs its four
    // frames and one more to close the complete screen.
    screens->MissionHooks.PendingNotifyNewMissions = nullptr;
    EXPECT_EQ(FramesUntilTopmost(ScreenType::Menu), 5);
}

TEST_F(ScreenManagerTest, IsIngameWhileAFreeRideOrAMissionRuns) {
    struct Case {
        bool freeRide;
        bool inMission;
        bool ingame;
    };
    // Either flag is enough, and the table covers all four combinations.
    for (const Case c : {Case{false, false, false}, Case{true, false, true},
                         Case{false, true, true}, Case{true, true, true}}) {
        missions.IsActiveFreeplay = c.freeRide;
        missions.IsActiveInMission = c.inMission;
        EXPECT_EQ(screens->IsIngame(), c.ingame) << c.freeRide << " " << c.inMission;
    }
    // The fixture's destructor clears this pointer as well, so it need not be restored.
    MissionManager::Instance = nullptr;
    EXPECT_FALSE(screens->IsIngame()) << "no mission manager, no level";
}

TEST_F(ScreenManagerTest, EveryScreenHasARootWithItsTitleAndStartsHidden) {
    ASSERT_EQ(screens->ScreenObj.size(), static_cast<size_t>(ScreenManager::kScreenCount));
    for (int i = 0; i < ScreenManager::kScreenCount; ++i) {
        const auto type = static_cast<ScreenType>(i);
        SCOPED_TRACE(i);
        // The list is indexed by screen type, so each position must hold a root, and that root's
        // name must match the title of the same type.
        engine::Node* root = screens->ScreenObj[static_cast<size_t>(i)].Get();
        ASSERT_NE(root, nullptr);
        EXPECT_FALSE(root->IsActiveSelf());
        EXPECT_EQ(root->GetName(), std::string("Screen ") + ScreenTitle(type));
        EXPECT_STRNE(ScreenTitle(type), "");
        const engine::Node* title = root->Find("Banner/Title");
        // Screens without a banner must not have the title node at all, not merely an empty or
        // hidden one.
        if (!HasTitleBanner(type)) {
            EXPECT_EQ(title, nullptr);
            continue;
        }
        ASSERT_NE(title, nullptr);
        // The title is wrapped in the label's bold markup, and GetText returns it with the tags.
        EXPECT_EQ(title->GetComponent<engine::ui::Label>()->GetText(),
                  std::string("[b]") + ScreenTitle(type) + "[/b]");
        EXPECT_STRNE(ScreenTitle(type), "");
    }
}

// A node counts as being within itself, so the screen's root and the overlay's root are included
// too.
bool IsWithin(const engine::Node* node, const engine::Node* ancestor) {
    for (; node != nullptr; node = node->GetParent()) {
        if (node == ancestor) {
            return true;
        }
    }
    return false;
}

// Gives the full path from the root, since a widget's name alone may not say which screen it is
// on.
std::string PathOf(const engine::Node& node) {
    return node.GetParent() != nullptr ? PathOf(*node.GetParent()) + "/" + node.GetName()
                                       : node.GetName();
}

/// The centre and the corners of a widget, the corners pulled a little inwards so that a
/// widget edge lying on another's edge does not count as a point of either.
std::vector<engine::Vec2> SamplePoints(const engine::ui::Widget& widget) {
    const auto corners = widget.GetWorldCorners();
    const engine::Vec2 centre((corners[0] + corners[2]) * 0.5f);
    std::vector<engine::Vec2> points{centre};
    for (const engine::Vec3& corner : corners) {
        // Moves each corner three percent of the way to the centre: one that lies 100 units away
        // on an axis is tested at 97.
        points.push_back(glm::mix(engine::Vec2(corner), centre, 0.03f));
    }
    return points;
}

// The parameter is the screen that lies below the overlay.
class OverlayTest : public ScreenManagerTest,
                    public ::testing::WithParamInterface<ScreenManager::ScreenType> {};

// The back key's screen lies over whatever is open. Nothing of the screen below may show
// through it: each of its drawn widgets lies under the veil, and every point of it under an
// opaque part of the overlay drawn later.
TEST_P(OverlayTest, TheBackscreenDimsTheRestAndHidesTheScreenBelow) {
    Arrive(GetParam());
    // Passing false leaves the screen below open; with true it would be closed and there would be
    // nothing left to hide.
    Arrive(ScreenType::Backscreen, false);
    ASSERT_TRUE(screens->IsScreenActive(GetParam()));
    const engine::Node* below = Screen(GetParam());
    const engine::Node* overlay = Screen(ScreenType::Backscreen);

    // The position in this list is taken as the drawing order: a later widget is drawn over an
    // earlier one.
    const std::vector<engine::ui::Widget*> drawn = toolkit.CollectWidgets();
    const auto* veil = overlay->Find("Veil")->GetComponent<engine::ui::Sprite>();
    ASSERT_NE(veil, nullptr);
    const size_t veilAt =
        static_cast<size_t>(std::find(drawn.begin(), drawn.end(), veil) - drawn.begin());
    // If the veil is not among the collected widgets, its index equals the list's size, and the
    // comparisons below would mean nothing.
    ASSERT_LT(veilAt, drawn.size());
    EXPECT_GT(veil->GetFinalAlpha(), 0.3f);
    EXPECT_LT(veil->GetFinalAlpha(), 0.9f) << "a veil dims; it is not a wall";
    for (const engine::Vec2& point : SamplePoints(*below->GetComponent<engine::ui::Widget>())) {
        EXPECT_TRUE(veil->ContainsWorldPoint(point)) << "the veil covers the whole screen";
    }

    int checked = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const engine::ui::Widget& widget = *drawn[i];
        // Only sprites and labels put something on the screen. Other widgets, and those with no
        // alpha left, cannot show through and are skipped.
        const bool draws = dynamic_cast<const engine::ui::Sprite*>(&widget) != nullptr ||
                           dynamic_cast<const engine::ui::Label*>(&widget) != nullptr;
        if (!draws || widget.GetFinalAlpha() <= 0.0f || !IsWithin(&widget.GetNode(), below)) {
            continue;
        }
        ++checked;
        SCOPED_TRACE(PathOf(widget.GetNode()));
        // Drawn before the veil, so the veil dims it.
        EXPECT_LT(i, veilAt);
        for (const engine::Vec2& point : SamplePoints(widget)) {
            // Looks only at widgets drawn after this one. A cover must belong to the overlay, be a
            // sprite and be practically opaque, so the half-transparent veil does not count. Each
            // point is searched on its own, so different sprites may cover different parts of one
            // widget.
            const bool hidden = std::any_of(
                drawn.begin() + static_cast<std::ptrdiff_t>(i) + 1, drawn.end(),
                [&](const engine::ui::Widget* above) {
                    return IsWithin(&above->GetNode(), overlay) &&
                           dynamic_cast<const engine::ui::Sprite*>(above) != nullptr &&
                           above->GetFinalAlpha() >= 0.999f && above->ContainsWorldPoint(point);
                });
            EXPECT_TRUE(hidden) << "shows through at (" << point.x << ", " << point.y << ")";
        }
    }
    // Without this the loop could pass by finding nothing to check, for instance if the screen
    // below were inactive.
    EXPECT_GT(checked, 2) << "the screen below draws its banner, title and buttons";
}

INSTANTIATE_TEST_SUITE_P(OverMenus, OverlayTest,
                         ::testing::Values(ScreenManager::ScreenType::Menu,
                                           ScreenManager::ScreenType::Options,
                                           ScreenManager::ScreenType::Pause),
                         [](const ::testing::TestParamInfo<ScreenManager::ScreenType>& param) {
                             // Names each case after its screen, so a failure tells which one
                             // showed through.
                             return std::string(ScreenTypeName(param.param));
                         });

}  // namespace
}  // namespace openmoto::testing
