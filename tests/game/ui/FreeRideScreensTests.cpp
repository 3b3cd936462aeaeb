/*
 * Runs the free-ride screens headlessly and checks what a player could touch or see on them. The
 * layout tests run once per screen shape: they resize the toolkit, bring a screen up through the
 * manager's queue, then compare the world rectangles of its active pointer targets with the
 * interface's bounds, with each other and with the riding indicators. The remaining tests follow
 * the loading bar, first as a widget driven by frames and then as a plain function of seconds.
 */
#include "GameUiFixture.h"

#include "engine/ui/Sprite.h"
#include "game/input/IngameControls.h"
#include "game/ui/ButtonHandler.h"
#include "game/ui/FreeRideScreens.h"
#include "game/ui/LoadingIndicator.h"
#include "game/ui/ScreenTypeNames.h"

#include <algorithm>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace openmoto::testing {
namespace {

using ButtonType = ButtonHandler::ButtonType;
using ScreenType = ScreenManager::ScreenType;

/// Left, bottom, right, top of a widget in the interface's space (the root sits at the
/// origin, unscaled).
glm::vec4 RectOf(const engine::ui::Widget& widget) {
    // Corners 0 and 2 are diagonal opposites, so these two describe the whole rectangle as long as
    // the widget is not rotated.
    const auto corners = widget.GetWorldCorners();
    return {corners[0].x, corners[0].y, corners[2].x, corners[2].y};
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap: spans 0 to
// 10 and 10 to 20 fail on 10 < 10.
bool Overlap(const glm::vec4& a, const glm::vec4& b) {
    return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
}

// Walks up to the root first, so a failure message reads from the root down to the node, separated
// by slashes.
std::string PathOf(const engine::Node& node) {
    return node.GetParent() != nullptr ? PathOf(*node.GetParent()) + "/" + node.GetName()
                                       : node.GetName();
}

/// The interface with the riding screen's driving controls, as the game scene has it.
class FreeRideScreensTest : public GameUiTest {
protected:
    FreeRideScreensTest() {
        // The base fixture has already built the interface when this body runs. The driving
        // controls are added to the finished tree, so the anchors are updated once more before a
        // test measures anything.
        controls = BuildIngameControls(*Screen(ScreenType::Ingame));
        ui.Root->GetComponent<engine::ui::UiRoot>()->UpdateAllAnchors();
    }

    /// Active buttons (pointer targets) under a screen's root.
    std::vector<engine::ui::Widget*> ButtonsOn(ScreenType type) const {
        std::vector<engine::ui::Widget*> found;
        for (engine::ui::Widget* widget : toolkit.CollectWidgets()) {
            // A target counts only if its whole chain of parents is active, which is why a screen
            // must have arrived before its buttons are collected.
            if (widget->IsRaycastTarget() && widget->GetNode().IsActiveInHierarchy() &&
                widget->GetNode().IsChildOf(*Screen(type))) {
                found.push_back(widget);
            }
        }
        return found;
    }

    IngameControls controls;
};

struct ScreenButtons {
    ScreenType screen;
    std::vector<ButtonType> actions;
};

// Actions each screen must offer. The test looks for these among the buttons found, so an extra
// button does not fail it, and Loading with its empty list gets the geometry checks alone.
const std::vector<ScreenButtons> kScreenButtons = {
    {ScreenType::Menu, {ButtonType::GoLevelSelect, ButtonType::OptionsScreen}},
    {ScreenType::LevelSelect,
     {ButtonType::StartGameMap1, ButtonType::StartGameMap2, ButtonType::MissionSelectMode1,
      ButtonType::MissionSelectMode2, ButtonType::GoMainMenu}},
    {ScreenType::Loading, {}},
    {ScreenType::ControlSelect,
     {ButtonType::SelectJoystickControls, ButtonType::SelectTiltControls}},
    {ScreenType::Ingame,
     {ButtonType::PauseGame, ButtonType::NextCameraAngle, ButtonType::FlipVehicle,
      ButtonType::ToggleSirenStinger}},
    {ScreenType::Pause,
     {ButtonType::UnPauseGame, ButtonType::ChangeControls, ButtonType::ToggleSound,
      ButtonType::GoMainMenu}},
};

struct LayoutCase {
    int width;
    int height;
};

class FreeRideLayoutTest : public FreeRideScreensTest,
                           public ::testing::WithParamInterface<LayoutCase> {};

// Each screen offers its actions, and at every screen shape its buttons stay on the screen
// and apart from each other, so no tap can land on the wrong one.
TEST_P(FreeRideLayoutTest, ButtonsAreOnScreenAndApart) {
    toolkit.SetScreenSize(GetParam().width, GetParam().height);
    // Read after the resize, because the bounds below are in the interface's own units, which need
    // not equal the pixels passed in.
    const engine::Vec2 size = ui.Root->GetComponent<engine::ui::UiRoot>()->GetSize();
    for (const ScreenButtons& expected : kScreenButtons) {
        SCOPED_TRACE(std::string(ScreenTypeName(expected.screen)));
        Arrive(expected.screen);

        std::vector<ButtonType> offered;
        const std::vector<engine::ui::Widget*> buttons = ButtonsOn(expected.screen);
        for (const engine::ui::Widget* button : buttons) {
            // A target without a handler adds no action but stays in the list, so it must still
            // keep its place and distance.
            if (const auto* handler = button->GetNode().GetComponent<ButtonHandler>()) {
                offered.push_back(handler->ButtonActionType);
            }
        }
        for (ButtonType action : expected.actions) {
            EXPECT_NE(std::find(offered.begin(), offered.end(), action), offered.end())
                << ButtonHandler::ButtonTypeName(action);
        }

        for (size_t i = 0; i < buttons.size(); ++i) {
            const glm::vec4 rect = RectOf(*buttons[i]);
            SCOPED_TRACE(PathOf(buttons[i]->GetNode()));
            // The root is centred on the origin, so the visible area runs from minus half to plus
            // half the size on both axes.
            EXPECT_GE(rect.x, -size.x * 0.5f);
            EXPECT_LE(rect.z, size.x * 0.5f);
            EXPECT_GE(rect.y, -size.y * 0.5f);
            EXPECT_LE(rect.w, size.y * 0.5f);
            // Starting at i + 1 compares each pair once and never a button with itself.
            for (size_t j = i + 1; j < buttons.size(); ++j) {
                EXPECT_FALSE(Overlap(rect, RectOf(*buttons[j])))
                    << "overlaps " << PathOf(buttons[j]->GetNode());
            }
        }
    }
}

// While riding, the indicators in the top-left corner must not sit under a finger's button.
TEST_P(FreeRideLayoutTest, RidingButtonsLeaveTheIndicatorsFree) {
    toolkit.SetScreenSize(GetParam().width, GetParam().height);
    Arrive(ScreenType::Ingame);
    const auto* indicators = Screen(ScreenType::Ingame)->Find("Indicators");
    ASSERT_NE(indicators, nullptr);
    const glm::vec4 plate = RectOf(*indicators->GetComponent<engine::ui::Widget>());
    for (const engine::ui::Widget* button : ButtonsOn(ScreenType::Ingame)) {
        EXPECT_FALSE(Overlap(plate, RectOf(*button))) << PathOf(button->GetNode());
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FreeRideLayoutTest,
                         ::testing::Values(LayoutCase{1280, 720}, LayoutCase{2340, 1080}),
                         [](const ::testing::TestParamInfo<LayoutCase>& param) {
                             // Names the cases by their shape, for example 1280x720.
                             return std::to_string(param.param.width) + "x" +
                                    std::to_string(param.param.height);
                         });

// Level entry may stop game time; the loading screen must move on real time all the same,
// never look finished, and start over when it opens again.
TEST_F(FreeRideScreensTest, TheLoadingBarMovesOnRealTimeAndStartsOverOnEachOpening) {
    LoadingIndicator* loading = ui.FreeRide.Loading;
    ASSERT_NE(loading, nullptr);
    // With the scale at zero scaled time stands still, so any movement seen below must come from
    // real time.
    scene.GetTime().SetTimeScale(0.0f);
    Arrive(ScreenType::Loading);
    // Measures the fill anew on each call, since its right edge moves between frames.
    const auto fillRight = [&] { return RectOf(*loading->Fill).z; };
    const float trackRight = RectOf(*loading->Track).z;
    const std::string firstCaption = loading->Caption->GetText();

    const float early = fillRight();
    // Thirty frames are half a second and the next 240 are four more, so the late reading is taken
    // about 4.5 seconds after the early one.
    Steps(30);
    const float half = fillRight();
    Steps(240);
    const float late = fillRight();
    EXPECT_GT(half, early + 50.0f);
    EXPECT_GT(late, half);
    EXPECT_LT(late, trackRight) << "never full";
    EXPECT_NE(loading->Caption->GetText(), firstCaption) << "the caption's dots move";

    // Leaving for the menu closes the loading screen, so the next arrival is a real reopening and
    // the bar must be back below its half-second mark.
    Arrive(ScreenType::Menu);
    Arrive(ScreenType::Loading);
    EXPECT_LT(fillRight(), half);
}

TEST(LoadingProgress, RisesFromNothingTowardButBelowFull) {
    // Time before the start is clamped to zero instead of giving a negative width.
    EXPECT_EQ(LoadingIndicator::Progress(-1.0f), 0.0f);
    EXPECT_EQ(LoadingIndicator::Progress(0.0f), 0.0f);
    float last = 0.0f;
    for (float seconds : {0.1f, 0.5f, 1.0f, 2.0f, 5.0f}) {
        const float progress = LoadingIndicator::Progress(seconds);
        EXPECT_GT(progress, last) << seconds;
        last = progress;
    }
    // After an hour, a curve that merely approaches one could round to exactly 1.0f, so the strict
    // bound also guards against float rounding.
    EXPECT_LT(LoadingIndicator::Progress(3600.0f), 1.0f);
    EXPECT_GT(LoadingIndicator::Progress(2.0f), 0.6f) << "most of it within a level entry";
}

}  // namespace
}  // namespace openmoto::testing
