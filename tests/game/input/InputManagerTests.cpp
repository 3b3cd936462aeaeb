/*
 * Tests the way from raw input to the game's controls: keys, pads, touches and engine axes are
 * injected, frames are run and the InputManager is queried. A pad's name decides its family, the
 * main pad's family decides which column of a button mapping is read, and touch values written
 * with SetAxis win over the pad. Connect and Button show their effect at once, while changes made
 * through `inject` need a Frame before they are read. Frame placement matters, because reference
 * values are cached for a frame and presses and menu navigation are reported once per change.
 */
#include "InputWorld.h"

#include "engine/log/Log.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string_view>

namespace openmoto::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Family = InputManager::ButtonMapType;
using InputType = InputManager::InputType;

// Recognised as an Xbox pad with flipped triggers, as the first family case shows. Lower-cased, it
// is the name that the toasts print.
constexpr const char* kXbox = "Xbox 360 Controller";

class InputManagerTest : public InputWorld {};

struct FamilyCase {
    const char* name;
    Family family;
    // Set for some Sony pads and not for others. It matters because such a pad reads a mapping
    // column of its own.
    bool ds3;
    // Does not follow from the family: the MadCatz case is an Xbox pad without it.
    bool triggersFlipped;
};

class ControllerFamilyTest : public InputWorld, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(ControllerFamilyTest, ConnectedPadIsRecognisedByName) {
    const FamilyCase c = GetParam();
    Connect(c.name);
    ASSERT_EQ(manager->ConnectedControllers.size(), 1u);
    const ControllerData& pad = manager->ConnectedControllers[0];
    EXPECT_EQ(pad.Type, c.family);
    EXPECT_EQ(pad.IsDS3, c.ds3);
    EXPECT_EQ(pad.IsTriggersFlipped, c.triggersFlipped);
    ASSERT_TRUE(manager->IsControllerAvailable());
    // MainController returns an optional, so it is checked before it is dereferenced.
    ASSERT_TRUE(manager->MainController().has_value());
    EXPECT_EQ(manager->MainController()->Type, c.family);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ControllerFamilyTest,
    ::testing::Values(FamilyCase{"Xbox 360 Controller", Family::Xbox, false, true},
                      FamilyCase{"Generic X-Box pad", Family::Xbox, false, true},
                      FamilyCase{"OnLive Wireless Controller", Family::Xbox, false, true},
                      FamilyCase{"NVIDIA Controller v01.03", Family::Xbox, false, true},
                      FamilyCase{"MadCatz GamePad", Family::Xbox, false, false},
                      // The Xbox test comes first, so an Nvidia name wins over Amazon.
                      FamilyCase{"NVIDIA Shield Amazon Edition", Family::Xbox, false, false},
                      FamilyCase{"PLAYSTATION(R)3 Controller", Family::Sony, true, false},
                      FamilyCase{"Sony PLAYSTATION(R)4 Controller", Family::Sony, false, false},
                      FamilyCase{"PlayStation3 pad", Family::Sony, true, false},
                      FamilyCase{"MotioninJoy Virtual Game Controller", Family::Sony, true, false},
                      FamilyCase{"AMAZON Fire Game Controller", Family::Amazon, false, false},
                      FamilyCase{"Logitech Dual Action", Family::Default, false, false}),
    [](const ::testing::TestParamInfo<FamilyCase>& p) {
        // GoogleTest accepts only letters, digits and underscores in these names and wants them
        // unique, so other characters are dropped: "PLAYSTATION(R)3 Controller" becomes
        // PLAYSTATIONR3Controller. Two names that differ just in punctuation would clash.
        std::string name;
        for (const char ch : std::string_view(p.param.name)) {
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (std::isalnum(static_cast<unsigned char>(ch)) != 0) {
                name += ch;
            }
        }
        return name;
    });

TEST_F(InputManagerTest, RefNameIsTheEngineNameLowerCasedAndTheFirstNamedPadIsMain) {
    Connect("Logitech Dual Action");
    Connect(kXbox);
    ASSERT_EQ(manager->ConnectedControllers.size(), 2u);
    EXPECT_EQ(manager->ConnectedControllers[0].RefName, "logitech dual action");
    EXPECT_EQ(manager->ConnectedControllers[1].RefName, "xbox 360 controller");
    // Connection order decides, not family: the Xbox pad in the second slot does not displace the
    // first.
    EXPECT_EQ(manager->MainController()->RefName, "logitech dual action");
}

TEST_F(InputManagerTest, UnpluggedSlotLeavesNoControllerAndThePadAfterItTakesOver) {
    const int first = Connect("Logitech Dual Action");
    Connect(kXbox);
    inject.DisconnectController(first);
    Frames(2);
    // The unplugged pad keeps its slot with an empty name, so the pads after it do not change
    // index, and MainController passes over the empty one.
    ASSERT_EQ(manager->ConnectedControllers.size(), 2u);
    EXPECT_EQ(manager->ConnectedControllers[0].RefName, "");
    EXPECT_TRUE(manager->IsControllerAvailable());
    EXPECT_EQ(manager->MainController()->RefName, "xbox 360 controller");
}

// Each column of a reference name gets its own binding, so reading it tells which column
// the manager picked.
class ColumnTest : public InputWorld {
protected:
    // Replaces the whole map read from content, so btn_bottom is the one name that resolves in
    // these tests. The pads are connected afterwards, by the test bodies.
    void SetUp() override {
        ButtonMapping mapping;
        mapping.RefName = "btn_bottom";
        mapping.KeyboardKeyName = {"space"};
        mapping.XboxKeyName = {"gamepad a"};
        mapping.SonyKeyName = {"gamepad b"};
        // This column is an axis while the plain Sony one is a key, so a wrong choice shows in the
        // type as well as in the names.
        mapping.Sony_DS3InputType = InputType::Axis;
        mapping.Sony_DS3AxisName = {"Gamepad_RightTrigger"};
        mapping.AmazonKeyName = {"gamepad y"};
        mapping.DefaultKeyName = {"gamepad start"};
        manager->ButtonMap = {mapping};
    }
};

struct ColumnCase {
    const char* name;
    const char* padName;  ///< null: no pad
    InputType type;
    // The column in use fills one of the two lists, according to its type, and the other must come
    // back empty.
    std::vector<std::string> keys;
    std::vector<std::string> axes;
};

class ColumnChoiceTest : public ColumnTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ColumnChoiceTest, MainControllerPicksTheColumn) {
    const ColumnCase& c = GetParam();
    if (c.padName != nullptr) {
        Connect(c.padName);
    } else {
        // Without a pad to connect, a frame is still run so that the manager has updated before it
        // is asked.
        Frame();
    }
    EXPECT_EQ(manager->GetButtonInputType("btn_bottom"), c.type);
    EXPECT_EQ(manager->GetButtonKeyNames("btn_bottom"), c.keys);
    EXPECT_EQ(manager->GetButtonAxisNames("btn_bottom"), c.axes);
}

INSTANTIATE_TEST_SUITE_P(
    Families, ColumnChoiceTest,
    ::testing::Values(
        ColumnCase{"Keyboard", nullptr, InputType::Key, {"space"}, {}},
        ColumnCase{"Xbox", kXbox, InputType::Key, {"gamepad a"}, {}},
        ColumnCase{"Sony", "Sony PLAYSTATION(R)4 Controller", InputType::Key, {"gamepad b"}, {}},
        ColumnCase{"Sony_DS3",
                   "PLAYSTATION(R)3 Controller",
                   InputType::Axis,
                   {},
                   {"Gamepad_RightTrigger"}},
        ColumnCase{"Amazon", "Amazon Fire Game Controller", InputType::Key, {"gamepad y"}, {}},
        ColumnCase{"Default", "Logitech Dual Action", InputType::Key, {"gamepad start"}, {}}),
    [](const ::testing::TestParamInfo<ColumnCase>& p) { return p.param.name; });

TEST_F(ColumnTest, Ds3PadReadsItsOwnColumnNotTheSonyOne) {
    const int pad = Connect("PLAYSTATION(R)3 Controller");
    // Button b is bound in the plain Sony column, so a DS3 pad must read 0 from it. The trigger
    // bound in the DS3 column then reads 1.
    Button(pad, "b", true);
    EXPECT_EQ(manager->GetControllerInputValue("btn_bottom"), 0.0f);
    inject.SetControllerAxis(pad, "righttrigger", 1.0f);
    Frame();
    EXPECT_FLOAT_EQ(manager->GetControllerInputValue("btn_bottom"), 1.0f);
}

// Keys give full deflection: w reads 1, s reads -1 and left shift is a full handbrake. w is let go
// before s is pressed, so the two never act together.
TEST_F(InputManagerTest, KeyboardColumnDrivesWhileNoControllerIsConnected) {
    inject.KeyDown("w");
    inject.KeyDown("left shift");
    Frame();
    EXPECT_FLOAT_EQ(manager->GetAcceleration(), 1.0f);
    EXPECT_FLOAT_EQ(manager->GetHandbrake(), 1.0f);
    inject.KeyUp("w");
    inject.KeyDown("s");
    Frame();
    EXPECT_FLOAT_EQ(manager->GetAcceleration(), -1.0f);
}

TEST_F(InputManagerTest, TouchPedalBeatsTheTrigger) {
    const int pad = Connect(kXbox);
    inject.SetControllerAxis(pad, "righttrigger", 1.0f);
    Frame();
    EXPECT_FLOAT_EQ(manager->GetAcceleration(), 1.0f);

    manager->SetAxis("Vertical_TouchInput", 1.0f);
    Frame();
    EXPECT_EQ(manager->GetAcceleration(), 1.0f);
    // The brake pedal wins over a held throttle trigger too.
    manager->SetAxis("Vertical_TouchInput", -1.0f);
    Frame();
    // The trigger is still held at 1, so adding the two would give 0. Reading -1 shows that the
    // pedal replaces the trigger.
    EXPECT_EQ(manager->GetAcceleration(), -1.0f);
    // Both triggers cancel out once the pedal is let go.
    manager->SetAxis("Vertical_TouchInput", 0.0f);
    inject.SetControllerAxis(pad, "lefttrigger", 1.0f);
    Frame();
    // A touch value of 0 counts as no touch, so the triggers are read again: 1 from the right less
    // 1 from the left.
    EXPECT_FLOAT_EQ(manager->GetAcceleration(), 0.0f);
}

TEST_F(InputManagerTest, TouchSteeringAndLeanBeatTheStick) {
    const int pad = Connect(kXbox);
    inject.SetControllerAxis(pad, "leftx", -1.0f);
    inject.SetControllerAxis(pad, "lefty", 1.0f);
    Frame();
    EXPECT_FLOAT_EQ(manager->GetHorizontalTurn(), -1.0f);
    EXPECT_FLOAT_EQ(manager->GetWheelie(), 1.0f);
    manager->SetAxis("Horizontal_TouchInput", 0.5f);
    manager->SetAxis("Lean_TouchInput", -1.0f);
    Frame();
    // The stick is still at its ends, so sums would give -0.5 for the turn and 0 for the lean. The
    // touch values come through unchanged instead.
    EXPECT_FLOAT_EQ(manager->GetHorizontalTurn(), 0.5f);
    EXPECT_FLOAT_EQ(manager->GetWheelie(), -1.0f);
}

struct DpadCase {
    const char* name;
    // Pad buttons held down together with the stick position below.
    std::vector<const char*> held;
    float stickX;
    float stickY;
    float turn;
    // Right and down are positive, left and up negative. The vertical direction counts here but
    // not for the turn.
    float navigation;
};

class DpadFormulaTest : public InputWorld, public ::testing::WithParamInterface<DpadCase> {};

TEST_P(DpadFormulaTest, TurnAndNavigationCombineStickAndPad) {
    const DpadCase& c = GetParam();
    const int pad = Connect(kXbox);
    // Buttons and stick are all injected before the one frame, so the manager sees them as a
    // single change. Navigation is reported once per change and is therefore read right after that
    // frame.
    for (const char* button : c.held) {
        inject.SetControllerButton(pad, button, true);
    }
    inject.SetControllerAxis(pad, "leftx", c.stickX);
    inject.SetControllerAxis(pad, "lefty", c.stickY);
    Frame();
    // The stick's 0.6 becomes (0.6 - 0.2) / (1 - 0.2) = 0.5. With dpleft held as well, both
    // results are 0.5 - 1 = -0.5. The rescaling is not exact in floats, hence the tolerance.
    EXPECT_NEAR(manager->GetHorizontalTurn(), c.turn, 1e-5f);
    EXPECT_NEAR(manager->GetMenuNavigation(), c.navigation, 1e-5f);
}

// Stick values 0.6 read 0.5 past the 0.2 dead zone.
INSTANTIATE_TEST_SUITE_P(
    Cases, DpadFormulaTest,
    ::testing::Values(DpadCase{"Right", {"dpright"}, 0, 0, 1, 1},
                      DpadCase{"Left", {"dpleft"}, 0, 0, -1, -1},
                      DpadCase{"Up", {"dpup"}, 0, 0, 0, -1},
                      DpadCase{"Down", {"dpdown"}, 0, 0, 0, 1},
                      // Both ways at once add up instead of cancelling.
                      DpadCase{"LeftAndRight", {"dpleft", "dpright"}, 0, 0, 1, 1},
                      DpadCase{"UpAndDown", {"dpup", "dpdown"}, 0, 0, 0, 1},
                      DpadCase{"StickX", {}, 0.6f, 0, 0.5f, 0.5f},
                      DpadCase{"StickXWithLeft", {"dpleft"}, 0.6f, 0, -0.5f, -0.5f},
                      // The vertical stick takes precedence over the horizontal one.
                      DpadCase{"StickBoth", {}, 0.6f, -0.6f, 0.5f, -0.5f},
                      DpadCase{"Clamped", {"dpright", "dpdown"}, 0, 0.6f, 1, 1}),
    [](const ::testing::TestParamInfo<DpadCase>& p) { return p.param.name; });

TEST_F(InputManagerTest, NavigationIsReportedOncePerChange) {
    const int pad = Connect(kXbox);
    Button(pad, "dpright", true);
    EXPECT_EQ(manager->GetMenuNavigation(), 1.0f);
    // The button stays down, but an unchanged direction reads as 0, so holding it does not move
    // through a menu again.
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_EQ(manager->GetMenuNavigation(), 0.0f) << "frame " << i;
    }
    Button(pad, "dpright", false);
    EXPECT_EQ(manager->GetMenuNavigation(), 0.0f);
    // Has to be back at 0 after the release, or the next press to the right would not count as a
    // change.
    EXPECT_EQ(manager->LastMenuNavigation, 0.0f);
    Button(pad, "dpright", true);
    EXPECT_EQ(manager->GetMenuNavigation(), 1.0f);
    // Going straight from right to left is a change too.
    inject.SetControllerButton(pad, "dpright", false);
    // The release of dpright was only injected, so the frame run here applies both and the
    // direction goes from 1 to -1 with no 0 between.
    Button(pad, "dpleft", true);
    EXPECT_EQ(manager->GetMenuNavigation(), -1.0f);
}

struct EdgeCase {
    const char* name;
    const char* button;
    // A plain function pointer is enough, because the lambdas passed for it capture nothing.
    bool (*query)(InputManager&);
};

class EdgeButtonTest : public InputWorld, public ::testing::WithParamInterface<EdgeCase> {};

// Follows one button through idle, press, hold, release and second press. The query must be true
// on the two press frames alone.
TEST_P(EdgeButtonTest, TrueOnlyOnTheFrameThePressBegins) {
    const EdgeCase& c = GetParam();
    const int pad = Connect(kXbox);
    Frame();
    EXPECT_FALSE(c.query(*manager));
    Button(pad, c.button, true);
    EXPECT_TRUE(c.query(*manager));
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_FALSE(c.query(*manager)) << "held, frame " << i;
    }
    // Letting go is not reported, but it is what allows the next press to count.
    Button(pad, c.button, false);
    EXPECT_FALSE(c.query(*manager));
    Button(pad, c.button, true);
    EXPECT_TRUE(c.query(*manager));
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, EdgeButtonTest,
    ::testing::Values(
        EdgeCase{"Backscreen", "back", [](InputManager& m) { return m.GetBackscreenKey(); }},
        EdgeCase{"Top", "y", [](InputManager& m) { return m.GetTopButton(); }},
        EdgeCase{"Right", "b", [](InputManager& m) { return m.GetRightButton(); }},
        EdgeCase{"ConfirmStart", "start", [](InputManager& m) { return m.GetMenuConfirm(); }},
        EdgeCase{"ConfirmBottom", "a", [](InputManager& m) { return m.GetMenuConfirm(); }}),
    [](const ::testing::TestParamInfo<EdgeCase>& p) { return p.param.name; });

// Confirm is one state shared by two buttons: it is reported when it goes from none held to some
// held, so adding a second button changes nothing.
TEST_F(InputManagerTest, ConfirmHeldOnOneButtonIsNotRenewedByTheOther) {
    const int pad = Connect(kXbox);
    Button(pad, "start", true);
    EXPECT_TRUE(manager->GetMenuConfirm());
    Button(pad, "a", true);
    EXPECT_FALSE(manager->GetMenuConfirm());
    // Just injected, so it takes effect in the same frame as the release of a, and the confirm
    // ends in one step.
    inject.SetControllerButton(pad, "start", false);
    Button(pad, "a", false);
    EXPECT_FALSE(manager->GetMenuConfirm());
}

TEST_F(InputManagerTest, KeyboardConfirmsWithEnterAndSpaceAndGoesBackWithEscape) {
    // A frame with no key down comes first, so the presses below are a change.
    Frame();
    inject.KeyDown("return");
    inject.KeyDown("escape");
    Frame();
    EXPECT_TRUE(manager->GetMenuConfirm());
    EXPECT_TRUE(manager->GetBackscreenKey());
    // Confirm has to be let go for a frame before space can raise it again, since a held one is
    // not renewed by another key.
    inject.KeyUp("return");
    inject.KeyUp("escape");
    Frame();
    EXPECT_FALSE(manager->GetMenuConfirm());
    inject.KeyDown("space");
    Frame();
    EXPECT_TRUE(manager->GetMenuConfirm());
}

TEST_F(InputManagerTest, TriggersAndMenuButtonsDoNotSwitchToTheController) {
    const int pad = Connect(kXbox);
    inject.SetControllerAxis(pad, "lefttrigger", 1.0f);
    inject.SetControllerAxis(pad, "righttrigger", 1.0f);
    inject.SetControllerButton(pad, "start", true);
    inject.SetControllerButton(pad, "back", true);
    // Three frames with the controls held, so a switch that came late would show as well.
    Frames(3);
    EXPECT_FALSE(manager->IsControllerActive());
    EXPECT_THAT(toasts, IsEmpty());
    // Any other mapped control does.
    Button(pad, "x", true);
    EXPECT_TRUE(manager->IsControllerActive());
    // Exactly one toast, naming the pad by its lower-cased reference name.
    EXPECT_THAT(toasts, ElementsAre("Now using xbox 360 controller for game input!"));
}

TEST_F(InputManagerTest, AFingerOnTheScreenKeepsAndTakesTheGameBackToTouch) {
    const int pad = Connect(kXbox);
    inject.TouchDown(0);
    Button(pad, "a", true);
    // The button is down, but the finger on the screen holds back the switch, and no toast is
    // raised for it.
    EXPECT_FALSE(manager->IsControllerActive());
    inject.TouchUp(0);
    Frame();
    // Button a has been held all along, so lifting the finger is enough and no new press is
    // needed.
    EXPECT_TRUE(manager->IsControllerActive());
    // Let go before the finger returns, so that touch alone has to take the game back.
    Button(pad, "a", false);

    inject.TouchDown(0);
    Frame();
    EXPECT_FALSE(manager->IsControllerActive());
    EXPECT_THAT(toasts, ElementsAre("Now using xbox 360 controller for game input!",
                                    "Now using touch for game input!"));
}

TEST_F(InputManagerTest, UnpluggingTheActivePadFallsBackToTouchWithANotice) {
    const int pad = Connect(kXbox);
    Button(pad, "dpup", true);
    ASSERT_TRUE(manager->IsControllerActive());
    inject.DisconnectController(pad);
    Frames(2);
    EXPECT_FALSE(manager->IsControllerActive());
    EXPECT_FALSE(manager->IsControllerAvailable());
    // Only the last toast is compared, because taking the pad into use has already raised one.
    EXPECT_EQ(toasts.back(), "Controller disconnected! Now using touch for game input!");
}

TEST_F(InputManagerTest, ControllerUseLeavesTheControlSelectionForTheRide) {
    // The list is indexed by screen type. The selection screen is switched on directly and not
    // through the queue, so the entry found there later comes from the switch to the controller.
    screens->ScreenObj[static_cast<size_t>(ScreenManager::ScreenType::ControlSelect)]->SetActive(
        true);
    const int pad = Connect(kXbox);
    Button(pad, "a", true);
    ASSERT_TRUE(manager->IsControllerActive());
    ASSERT_FALSE(screens->ScreenQueueList.empty());
    EXPECT_EQ(screens->ScreenQueueList.front().Type, ScreenManager::ScreenType::Ingame);
    // The ride's screen is asked for with the others closed, so the control selection does not
    // stay open beside it.
    EXPECT_TRUE(screens->ScreenQueueList.front().CloseOthers);
}

TEST_F(InputManagerTest, TvBuildWarnsOnceWhenNothingIsConnected) {
    game.IsAndroidTVBuild = true;
    Frame();
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(PopupTitle(), "未连接输入设备!");
    EXPECT_EQ(PopupBody(), "这是这个游戏的安卓电视版!!\n请连接控制器或android遥控器作为输入设备!");
    EXPECT_TRUE(manager->HasGaveControllerWarning);
    // Answers the popup. Nothing is connected in the five frames that follow either, so it is the
    // warning already having been given that keeps the popup away.
    popups->OnYesClick();
    Frames(5);
    EXPECT_FALSE(PopupShown());
}

TEST_F(InputManagerTest, TvBuildTakesAnyPadAtOnceAndDesktopBuildGivesNoWarning) {
    Frames(2);
    EXPECT_FALSE(PopupShown());
    game.IsAndroidTVBuild = true;
    manager->HasGaveControllerWarning = true;  // already given
    Connect("Amazon Fire TV Remote");
    // No button has been pressed: on the TV build, connecting is enough to put the pad in use,
    // where other builds wait for a control to be touched.
    EXPECT_TRUE(manager->IsControllerActive());
    EXPECT_FALSE(PopupShown());
}

// The bracketed marks are part of the string and are compared character by character, as is the
// space after the second line break.
constexpr const char* kKeyboardHelpBody =
    "[FFFF00]W[-],[FFFF00]A[-],[FFFF00]S[-],[FFFF00]D[-] or [FFFF00]arrow keys[-] to accelerate "
    "and turn\n[FFFF00]Q[-] and [FFFF00]C[-] to switch sirens and camera angles\n "
    "[FFFF00]Shift[-] for handbrake";

TEST_F(InputManagerTest, HKeyShowsTheKeyboardHelp) {
    Frame();
    EXPECT_FALSE(PopupShown());
    inject.KeyDown("h");
    Frame();
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(PopupTitle(), "检测到键盘控制器");
    EXPECT_EQ(PopupBody(), kKeyboardHelpBody);
}

TEST_F(InputManagerTest, ControllerNamedKeyboardShowsTheKeyboardHelp) {
    // The word in the pad's name is enough to bring up the help; no key is pressed.
    Connect("USB Keyboard Gamepad Adapter");
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(PopupTitle(), "检测到键盘控制器");
}

TEST_F(InputManagerTest, SetAxisAppendsOnceAndIsSummedWithTheEngineAxisAndClamped) {
    EXPECT_EQ(manager->GetExtraAxisVal("Horizontal"), 0.0f);
    manager->SetAxis("Horizontal", 0.5f);
    // A second write to the same name replaces the first: the value is 0.7, not 1.2, and three
    // calls leave two entries.
    manager->SetAxis("Horizontal", 0.7f);
    manager->SetAxis("Vertical", -0.25f);
    ASSERT_EQ(manager->InputExtra.size(), 2u);
    EXPECT_EQ(manager->InputExtra[0].InputName, "Horizontal");
    EXPECT_EQ(manager->GetExtraAxisVal("Horizontal"), 0.7f);

    inject.SetAxis("Horizontal", 0.8f);
    inject.SetAxis("Vertical", -0.5f);
    Frame();
    // Horizontal is 0.8 + 0.7 = 1.5, clamped to 1. Vertical is -0.5 - 0.25 = -0.75 and needs no
    // clamping.
    EXPECT_FLOAT_EQ(manager->GetAxis("Horizontal"), 1.0f);
    EXPECT_FLOAT_EQ(manager->GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_FLOAT_EQ(manager->GetAxis("Vertical"), -0.75f);
    manager->SetAxis("Horizontal", -0.5f);
    // 0.8 - 0.5 = 0.3, read without a frame in between: GetAxis sees an extra value at once,
    // unlike the cached reference values. Below, -0.5 - 1 = -1.5 is clamped to -1.
    EXPECT_FLOAT_EQ(manager->GetAxis("Horizontal"), 0.3f);
    manager->SetAxis("Vertical", -1.0f);
    EXPECT_FLOAT_EQ(manager->GetAxis("Vertical"), -1.0f);
}

TEST_F(InputManagerTest, ReferenceValuesAreCachedForOneFrame) {
    Connect(kXbox);
    // This read fills the cache for the frame, so it has to come before SetAxis for the test to
    // show anything.
    EXPECT_EQ(manager->GetControllerInputValue("right_trigger"), 0.0f);
    // An extra value on the axis the mapping reads shows only from the next frame.
    manager->SetAxis("Gamepad_RightTrigger", 1.0f);
    EXPECT_EQ(manager->GetControllerInputValue("right_trigger"), 0.0f);
    Frame();
    EXPECT_EQ(manager->GetControllerInputValue("right_trigger"), 1.0f);
}

TEST_F(InputManagerTest, UnmappedNameReadsZeroAndIsReportedOnce) {
    // Set up before the first read so that the report of the missing name is gathered.
    engine::log::Capture capture;
    Frame();
    EXPECT_EQ(manager->GetControllerInputValue("btn_missing"), 0.0f);
    // A new frame, so the second read is not answered from the first one's cached value. The name
    // must still not be reported again.
    Frame();
    EXPECT_EQ(manager->GetControllerInputValue("btn_missing"), 0.0f);
    const auto reports = std::count_if(
        capture.Entries().begin(), capture.Entries().end(),
        [](const auto& entry) { return entry.message.find("btn_missing") != std::string::npos; });
    EXPECT_EQ(reports, 1);
}

TEST_F(InputManagerTest, FirstManagerStaysRegistered) {
    auto* second = scene.CreateNode("Second")->AddComponent<InputManager>();
    EXPECT_EQ(InputManager::Instance, manager);
    // A later manager does not take over Instance, but it still fills its own button map when it
    // is added.
    EXPECT_FALSE(second->ButtonMap.empty());
}

// An unmapped name reads 0 and does not fail, so a gap in the content would otherwise show up just
// as a dead control. Further mappings beyond these names are allowed.
TEST_F(InputManagerTest, ButtonMapFromContentCoversEveryReferenceName) {
    for (const char* name :
         {"right_trigger", "btn_bottom", "dpad_up", "left_trigger", "btn_left", "dpad_down",
          "left_analog_horizontal", "dpad_left", "dpad_right", "left_analog_vertical",
          "left_bumper", "right_bumper", "btn_start", "btn_select", "btn_top", "btn_right"}) {
        const auto found =
            std::find_if(manager->ButtonMap.begin(), manager->ButtonMap.end(),
                         [name](const ButtonMapping& mapping) { return mapping.RefName == name; });
        EXPECT_NE(found, manager->ButtonMap.end()) << name;
    }
}

}  // namespace
}  // namespace openmoto::testing
