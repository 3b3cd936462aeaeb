/*
 * Checks how touch and tilt turn into steering and throttle values. On-screen buttons, the stick
 * and the tilt reader write named axes into the input manager, and the tests read them back with
 * GetExtraAxisVal or through getters such as GetAcceleration. The layout tests send injected
 * fingers through the event hub and the UI system, while the plain button and stick tests call the
 * handlers directly. Injected touches and sensor readings need a frame before they show, so Frame
 * runs between input and check. Stick references are set while the node is inactive, because
 * activation wakes the component.
 */
#include "InputWorld.h"

#include "engine/log/Log.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/UiSystem.h"
#include "game/input/AccelerometerManager.h"
#include "game/input/IngameControls.h"
#include "game/input/OnScreenJoystick.h"
#include "game/input/VehicleAccelButtonHandler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace openmoto::testing {
namespace {

using ButtonType = VehicleAccelButtonHandler::Type;

// The pressed value carries the direction: opposed buttons share an axis name and differ only in
// sign, such as 1 for Accelerator and -1 for Break on Vertical_TouchInput.
struct ButtonCase {
    ButtonType type;
    const char* axis;
    float pressed;
};

class DrivingButtonTest : public InputWorld, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(DrivingButtonTest, WritesItsAxisWhilePressedAndZeroOnRelease) {
    const ButtonCase& c = GetParam();
    auto* button = scene.CreateNode("Button")->AddComponent<VehicleAccelButtonHandler>(c.type);
    button->OnPress(true);
    EXPECT_EQ(manager->GetExtraAxisVal(c.axis), c.pressed);
    button->OnPress(false);
    EXPECT_EQ(manager->GetExtraAxisVal(c.axis), 0.0f);
    // Press and release must go to the same key. A release written under another name would leave
    // a second entry here and the first axis stuck at its pressed value.
    EXPECT_EQ(manager->InputExtra.size(), 1u) << "one axis per button";
}

INSTANTIATE_TEST_SUITE_P(
    Types, DrivingButtonTest,
    ::testing::Values(ButtonCase{ButtonType::Accelerator, "Vertical_TouchInput", 1.0f},
                      ButtonCase{ButtonType::Break, "Vertical_TouchInput", -1.0f},
                      ButtonCase{ButtonType::LeftTurn, "Horizontal_TouchInput", -1.0f},
                      ButtonCase{ButtonType::RightTurn, "Horizontal_TouchInput", 1.0f},
                      ButtonCase{ButtonType::LeanForward, "Lean_TouchInput", -1.0f},
                      ButtonCase{ButtonType::LeanBackward, "Lean_TouchInput", 1.0f}));

/// The in-game controls built under a screen of a headless interface, driven by fingers.
class IngameControlsTest : public InputWorld {
protected:
    IngameControlsTest() {
        // The UI system has to listen to the hub, since injected touches reach the controls
        // through it.
        events.AddListener(ui);
        ui.SetScreenSize(1280, 720);
        engine::Node* rootNode = scene.CreateNode("UI Root");
        root = rootNode->AddComponent<engine::ui::UiRoot>();
        ingameScreen = scene.CreateNode("Ingame", rootNode);
        controls = BuildIngameControls(*ingameScreen);
        // Anchors are resolved once the controls exist, so PixelOf can give usable positions
        // before any frame has run.
        root->UpdateAllAnchors();
    }

    /// The screen pixel at the centre of a node's widget.
    engine::Vec2 PixelOf(const engine::Node& node) const {
        // Goes from world space to the root's local units and then to pixels. With a 1280 by 720
        // screen, x = 640 is the middle that the left and right checks compare against.
        const engine::Vec3 local = root->GetNode().InverseTransformPoint(node.GetPosition());
        return root->LocalToScreen(engine::Vec2(local));
    }

    engine::ui::UiSystem ui{scene, nullptr};
    engine::ui::UiRoot* root = nullptr;
    engine::Node* ingameScreen = nullptr;
    IngameControls controls;
};

// Tilting the device only steers: the container the game manager hides for tilt must hold
// the turn buttons and nothing a tilting rider still needs.
TEST_F(IngameControlsTest, TheContainerHoldsTheTurnButtonsAndTheStickStartsHidden) {
    ASSERT_NE(controls.ButtonControlsContainer, nullptr);
    EXPECT_EQ(controls.ButtonControlsContainer->GetParent(), ingameScreen);
    EXPECT_EQ(controls.ButtonControlsContainer->GetChildCount(), 2u);
    const engine::Node* expectedParent[] = {
        ingameScreen,                      // Accelerator
        ingameScreen,                      // Break
        controls.ButtonControlsContainer,  // LeftTurn
        controls.ButtonControlsContainer,  // RightTurn
        controls.LeanButtons,              // LeanForward
        controls.LeanButtons,              // LeanBackward
    };
    // The position in Buttons equals the numeric value of the button's type, and other tests index
    // the array by casting a type. Reordering the enum therefore means reordering expectedParent
    // as well.
    for (size_t i = 0; i < controls.Buttons.size(); ++i) {
        ASSERT_NE(controls.Buttons[i], nullptr) << i;
        EXPECT_EQ(static_cast<size_t>(controls.Buttons[i]->ButtonType), i);
        EXPECT_EQ(controls.Buttons[i]->GetNode().GetParent(), expectedParent[i]) << i;
    }
    ASSERT_NE(controls.ControllerLegend, nullptr);
    EXPECT_FALSE(controls.ControllerLegend->IsActiveSelf()) << "touch mode at start";
    ASSERT_NE(controls.Joystick, nullptr);
    EXPECT_FALSE(controls.Joystick->IsActiveSelf());
    EXPECT_EQ(OnScreenJoystick::Instance, nullptr) << "wakes when shown";
    // No frame runs before the next checks: activation alone wakes the stick, which registers
    // Instance and finds its sprite.
    controls.Joystick->SetActive(true);
    EXPECT_EQ(OnScreenJoystick::Instance, controls.Stick);
    EXPECT_TRUE(controls.Stick->JoystickSprite);
}

// The hint takes the turn buttons' place whenever they are hidden, and only then.
TEST_F(IngameControlsTest, TheTiltHintShowsWhileTheTurnButtonsAreHidden) {
    ASSERT_NE(controls.TiltHint, nullptr);
    // The hint is a child of the holder, so the tilt state can toggle the child while controller
    // mode hides the holder, without either overwriting the other's flag.
    const engine::Node* hint = controls.TiltHint->Find("Hint");
    ASSERT_NE(hint, nullptr);
    Frame();
    EXPECT_FALSE(hint->IsActiveSelf());
    controls.ButtonControlsContainer->SetActive(false);
    Frame();
    EXPECT_TRUE(hint->IsActiveSelf());
    // Hidden with its holder (controller mode) it comes back showing the right state.
    controls.TiltHint->SetActive(false);
    controls.ButtonControlsContainer->SetActive(true);
    controls.TiltHint->SetActive(true);
    // No frame has run since the holder came back, so the refresh must happen on activation.
    // Otherwise the hint would still be showing from before the buttons returned.
    EXPECT_FALSE(hint->IsActiveSelf());
}

TEST_F(IngameControlsTest, FingersOnThePedalAndTurnButtonsDrive) {
    const engine::Vec2 pedal =
        PixelOf(controls.Buttons[static_cast<size_t>(ButtonType::Accelerator)]->GetNode());
    const engine::Vec2 left =
        PixelOf(controls.Buttons[static_cast<size_t>(ButtonType::LeftTurn)]->GetNode());
    EXPECT_GT(pedal.x, 640.0f) << "pedals on the right";
    EXPECT_LT(left.x, 640.0f) << "turns on the left";

    // Two pointer ids are held down together, so pedal and turn have to be tracked separately; one
    // finger must not cancel the other.
    inject.TouchDown(0, pedal.x, pedal.y);
    inject.TouchDown(1, left.x, left.y);
    Frame();
    EXPECT_EQ(manager->GetAcceleration(), 1.0f);
    EXPECT_EQ(manager->GetHorizontalTurn(), -1.0f);
    inject.TouchUp(0);
    inject.TouchUp(1);
    Frame();
    EXPECT_EQ(manager->GetAcceleration(), 0.0f);
    EXPECT_EQ(manager->GetHorizontalTurn(), 0.0f);
}

TEST_F(IngameControlsTest, DraggingTheStickWritesTheDriveAxesAndLettingGoRecentres) {
    controls.Joystick->SetActive(true);
    root->UpdateAllAnchors();
    const engine::Vec2 centre = PixelOf(*controls.Joystick);
    inject.TouchDown(0, centre.x, centre.y);
    // The press is handled in its own frame, so the stick already owns the pointer when the move
    // arrives.
    Frame();
    // Screen pixels grow downward; 720 pixels high is one pixel per unit.
    events.Dispatch(engine::input::PointerMove{0, centre.x + 30.0f, centre.y - 40.0f});
    Frame();
    // The move of (30, -40) pixels becomes (30, 40) units with y up. That is exactly 50 units
    // long, the knob's full travel, so the axes read 30/50 = 0.6 and 40/50 = 0.8 without clamping.
    EXPECT_NEAR(manager->GetExtraAxisVal("Horizontal"), 0.6f, 1e-4f);
    EXPECT_NEAR(manager->GetExtraAxisVal("Vertical"), 0.8f, 1e-4f);
    EXPECT_NEAR(controls.JoystickKnob->GetLocalPosition().x, 30.0f, 1e-3f);
    inject.TouchUp(0);
    Frame();
    EXPECT_EQ(manager->GetExtraAxisVal("Horizontal"), 0.0f);
    EXPECT_EQ(manager->GetExtraAxisVal("Vertical"), 0.0f);
    EXPECT_EQ(controls.Stick->CurPos, engine::Vec2(0.0f));
}

// A bare stick and knob without any UI around them, so tests can pass exact positions and drags to
// the component.
class JoystickTest : public InputWorld {
protected:
    JoystickTest() {
        engine::Node* area = scene.CreateNode("Stick");
        // The node stays inactive until JoystickObject is set, because waking looks for the sprite
        // on that knob and warns when there is none.
        area->SetActive(false);
        knob = scene.CreateNode("Knob", area);
        knobSprite = knob->AddComponent<engine::ui::Sprite>();
        stick = area->AddComponent<OnScreenJoystick>();
        stick->JoystickObject = knob;
        area->SetActive(true);
    }

    engine::Node* knob = nullptr;
    engine::ui::Sprite* knobSprite = nullptr;
    OnScreenJoystick* stick = nullptr;
};

// With percentage set, position is a fraction of the 50-unit travel instead of units. The knob
// field is the expected local position, and dividing it by 50 gives the expected axis values.
struct PositionCase {
    engine::Vec2 position;
    bool percentage;
    bool stalled;
    engine::Vec2 knob;
};

class JoystickPositionTest : public JoystickTest,
                             public ::testing::WithParamInterface<PositionCase> {};

TEST_P(JoystickPositionTest, KnobStaysInsideTheTravelCircle) {
    const PositionCase& c = GetParam();
    // The stall flag must be set before SetPosition, which applies the limit during the call; no
    // frame follows that could correct the knob later.
    stick->isStalled = c.stalled;
    stick->SetPosition(c.position, c.percentage);
    EXPECT_NEAR(knob->GetLocalPosition().x, c.knob.x, 1e-3f);
    EXPECT_NEAR(knob->GetLocalPosition().y, c.knob.y, 1e-3f);
    EXPECT_NEAR(stick->PercentMovement().x, c.knob.x / 50.0f, 1e-5f);
    EXPECT_NEAR(stick->PercentMovement().y, c.knob.y / 50.0f, 1e-5f);
    EXPECT_EQ(stick->PercentMovement().z, 0.0f);
    EXPECT_NEAR(manager->GetExtraAxisVal("Horizontal"), c.knob.x / 50.0f, 1e-5f);
    EXPECT_NEAR(manager->GetExtraAxisVal("Vertical"), c.knob.y / 50.0f, 1e-5f);
}

// Clamping scales the whole vector and so keeps its direction: (-60, 80) is 100 long and halves to
// (-30, 40). The fraction (3, 4) first becomes (150, 200), 250 long, and shrinks to (30, 40). The
// last case covers a zero-length vector, which has no direction to scale.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoystickPositionTest,
    ::testing::Values(PositionCase{{10.0f, -20.0f}, false, false, {10.0f, -20.0f}},
                      PositionCase{{100.0f, 0.0f}, false, false, {50.0f, 0.0f}},
                      PositionCase{{-60.0f, 80.0f}, false, false, {-30.0f, 40.0f}},
                      PositionCase{{0.5f, -0.5f}, true, false, {25.0f, -25.0f}},
                      PositionCase{{3.0f, 4.0f}, true, false, {30.0f, 40.0f}},
                      // Stalled, the knob cannot go below the centre line.
                      PositionCase{{30.0f, -40.0f}, false, true, {30.0f, 0.0f}},
                      PositionCase{{0.0f, -80.0f}, false, true, {0.0f, 0.0f}},
                      PositionCase{{0.0f, 0.0f}, false, false, {0.0f, 0.0f}}));

TEST_F(JoystickTest, DragsAccumulateAndAreIgnoredWhileDisabled) {
    stick->OnDrag(engine::Vec2(20.0f, 0.0f));
    stick->OnDrag(engine::Vec2(20.0f, 0.0f));
    EXPECT_EQ(stick->CurPos, engine::Vec2(40.0f, 0.0f));
    EXPECT_NEAR(manager->GetExtraAxisVal("Horizontal"), 0.8f, 1e-5f);
    // Dragging past the edge keeps counting, so coming back takes as long.
    stick->OnDrag(engine::Vec2(60.0f, 0.0f));
    stick->OnDrag(engine::Vec2(-40.0f, 0.0f));
    // CurPos is now 40 + 60 - 40 = 60, still beyond the 50-unit edge, so the axis stays at full
    // deflection.
    EXPECT_NEAR(manager->GetExtraAxisVal("Horizontal"), 1.0f, 1e-5f);

    stick->ToggleJoystickControl(false);
    EXPECT_FALSE(knobSprite->IsEnabled());
    stick->OnDrag(engine::Vec2(-100.0f, 0.0f));
    stick->OnDragEnd();
    // While disabled, neither the drag nor its end touches CurPos, so the 60 from before survives
    // until a drag end arrives after enabling.
    EXPECT_EQ(stick->CurPos, engine::Vec2(60.0f, 0.0f));
    stick->ToggleJoystickControl(true);
    EXPECT_TRUE(knobSprite->IsEnabled());
    stick->OnDragEnd();
    EXPECT_EQ(stick->CurPos, engine::Vec2(0.0f));
    EXPECT_EQ(manager->GetExtraAxisVal("Horizontal"), 0.0f);
}

TEST_F(JoystickTest, SecondStickIsRemovedWithAWarning) {
    // The capture starts before the component is added, since the node is active and the warning
    // comes as the stick wakes.
    engine::log::Capture capture;
    engine::Node* other = scene.CreateNode("OtherStick");
    other->AddComponent<OnScreenJoystick>();
    EXPECT_EQ(OnScreenJoystick::Instance, stick);
    EXPECT_TRUE(capture.Contains(engine::log::Level::Warning, "already registered"));
    // The Ref is taken before the frame that removes the node. It turns empty on destruction,
    // whereas the raw pointer could no longer be checked.
    engine::Ref<engine::Node> gone(other);
    Frame();
    EXPECT_FALSE(gone);
}

TEST_F(JoystickTest, KnobWithoutASpriteIsReported) {
    // Ends the fixture's stick first. While it is registered, a new one would be turned away as a
    // duplicate, as in the test above, instead of reaching the sprite check.
    scene.Quit();
    engine::log::Capture capture;
    engine::Node* area = scene.CreateNode("Bare");
    area->SetActive(false);
    area->AddComponent<OnScreenJoystick>()->JoystickObject = scene.CreateNode("Knob", area);
    area->SetActive(true);
    EXPECT_TRUE(capture.Contains(engine::log::Level::Warning, "no sprite"));
}

/// The tilt reader beside the input manager.
class TiltTest : public InputWorld {
protected:
    TiltTest() {
        tilt = managers->AddComponent<AccelerometerManager>();
        // Tilt control and an active ride are both needed for the reader to write, so the fixture
        // starts with them met and tests switch off what they need.
        game.SelectedControlMethod = ControlMethods::Tilt;
        missions.IsActiveFreeplay = true;
    }

    AccelerometerManager* tilt = nullptr;
};

struct TiltCase {
    const char* name;
    ControlMethods method;
    bool ingame;
    bool controllerActive;
    bool writes;
};

class TiltConditionTest : public TiltTest, public ::testing::WithParamInterface<TiltCase> {};

TEST_P(TiltConditionTest, SteersOnlyWithTiltInGameWithoutAController) {
    const TiltCase& c = GetParam();
    if (c.controllerActive) {
        const int pad = inject.ConnectController("Xbox 360 Controller");
        inject.SetControllerButton(pad, "a", true);
        Frame();
        ASSERT_TRUE(manager->IsControllerActive());
    }
    game.SelectedControlMethod = c.method;
    missions.IsActiveFreeplay = c.ingame;
    // A marker value shows whether anything was written. Starting from zero, three smoothing steps
    // toward 0.6 give 0.2, 0.333 and 0.422, so the result is close to 0.42 yet differs; keep them
    // apart when changing the marker or the frame count.
    manager->SetAxis("Horizontal_TouchInput", 0.42f);
    inject.SetAcceleration(engine::Vec3(0.6f, 0.0f, -0.8f));
    Frames(3);
    if (c.writes) {
        EXPECT_GT(manager->GetExtraAxisVal("Horizontal_TouchInput"), 0.0f);
        EXPECT_NE(manager->GetExtraAxisVal("Horizontal_TouchInput"), 0.42f);
    } else {
        EXPECT_EQ(manager->GetExtraAxisVal("Horizontal_TouchInput"), 0.42f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, TiltConditionTest,
    ::testing::Values(TiltCase{"TiltIngame", ControlMethods::Tilt, true, false, true},
                      TiltCase{"Buttons", ControlMethods::Joystick, true, false, false},
                      TiltCase{"Menus", ControlMethods::Tilt, false, false, false},
                      TiltCase{"ControllerActive", ControlMethods::Tilt, true, true, false}),
    [](const ::testing::TestParamInfo<TiltCase>& p) { return p.param.name; });

TEST_F(TiltTest, ReadingIsSmoothedByUnscaledFrameTime) {
    inject.SetAcceleration(engine::Vec3(0.6f, 0.0f, -0.8f));
    // With game time stopped, a reader using scaled time would not move at all.
    scene.GetTime().SetTimeScale(0.0f);
    Frame();
    // 20 per second over a 1/60 s frame moves a third of the way.
    EXPECT_NEAR(manager->GetExtraAxisVal("Horizontal_TouchInput"), 0.2f, 1e-4f);
    EXPECT_NEAR(tilt->RawSmoothedAngle().z, -0.8f / 3.0f, 1e-4f);
    // Each frame leaves two thirds of the remaining distance, so after 61 frames the rest is far
    // below the tolerance.
    Frames(60);
    EXPECT_NEAR(manager->GetExtraAxisVal("Horizontal_TouchInput"), 0.6f, 1e-4f);
}

TEST_F(TiltTest, FaceDownReadingIsPushedOutOfRange) {
    inject.SetAcceleration(engine::Vec3(0.0f, 0.25f, 0.5f));
    Frame();
    // Passing true takes the reading unsmoothed, so the exact value is there after a single frame.
    tilt->GetAngle(true);
    EXPECT_FLOAT_EQ(tilt->RawSmoothedAngle().y, 1.5f);
    inject.SetAcceleration(engine::Vec3(0.0f, -0.25f, 0.5f));
    Frame();
    tilt->GetAngle(true);
    // The two signs are not mirror images: 0.25 goes to 1.5 but -0.25 goes to -1.0.
    EXPECT_FLOAT_EQ(tilt->RawSmoothedAngle().y, -1.0f);
}

TEST_F(TiltTest, CalibratedPoseReadsStraightDown) {
    missions.IsActiveFreeplay = false;  // nothing else reads the sensor meanwhile
    inject.SetAcceleration(engine::Vec3(0.6f, 0.0f, -0.8f));
    Frame();
    // Calibration takes the current reading as the neutral pose, so the sensor must already hold
    // the wanted value.
    tilt->SetCalibrationAngle();
    const engine::Vec3 held = tilt->GetAngle(true);
    EXPECT_NEAR(held.x, 0.0f, 1e-5f);
    EXPECT_NEAR(held.y, 0.0f, 1e-5f);
    EXPECT_NEAR(held.z, -1.0f, 1e-5f);
    // Lying flat is now a tilt to the left of the held pose.
    inject.SetAcceleration(engine::Vec3(0.0f, 0.0f, -1.0f));
    Frame();
    const engine::Vec3 flat = tilt->GetAngle(true);
    // The calibration is a rotation about y that carries (0.6, 0, -0.8) to (0, 0, -1). The same
    // rotation carries (0, 0, -1) to (-0.6, 0, -0.8).
    EXPECT_NEAR(flat.x, -0.6f, 1e-5f);
    EXPECT_NEAR(flat.z, -0.8f, 1e-5f);
}

}  // namespace
}  // namespace openmoto::testing
