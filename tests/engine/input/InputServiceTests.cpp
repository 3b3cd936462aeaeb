/*
 * Checks how the input service turns single events into state that holds for one frame. The tests
 * send key, touch and controller events through the injector or straight to OnPlatformEvent, run a
 * frame with Advance, and only then read keys, axes, touches and controller names. State carries
 * over from frame to frame within a test, so the order of the steps matters. Later tests add a
 * backend that is polled during Advance, and a scene that runs the service as one phase of its
 * frame.
 */
#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/input/InputBackend.h"
#include "engine/input/InputInjector.h"
#include "engine/input/InputService.h"
#include "engine/log/Log.h"

#include <SDL.h>
#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace engine::input {
namespace {

using ::testing::ElementsAre;

class InputServiceTest : public ::testing::Test {
protected:
    // The default step keeps the smoothing sums simple: a sensitivity of 3 moves an axis by 3 *
    // 0.1 = 0.3 in one frame.
    void Frame(float dt = 0.1f) { input.Advance(dt); }

    InputService input;
    // Bound to the service above, which therefore has to be declared first.
    InputInjector inject{input};
};

// What a key reports over a few frames; each step is one frame's events then the frame.
struct KeyStep {
    std::vector<bool> events;  ///< true = down, false = up, in order
    // The state at the end of the frame, whereas the next two report edges within it. A tap inside
    // one frame thus gives held false with both edges true.
    bool held;
    bool down;
    bool up;
};

TEST_F(InputServiceTest, KeyEdgesComeOncePerPress) {
    const std::vector<KeyStep> steps = {
        {{true}, true, true, false},         // pressed
        {{}, true, false, false},            // held: no second edge
        {{true}, true, false, false},        // a second down without an up is no new press
        {{false}, false, false, true},       // released
        {{}, false, false, false},           //
        {{true, false}, false, true, true},  // a tap within one frame still counts
        {{false}, false, false, false},      // an up for a released key changes nothing
        {{true}, true, true, false},         //
        {{false, true}, true, true, true},   // released and pressed again within a frame
    };
    // All the steps run on the same service, so each one starts from the state the step before it
    // left.
    for (size_t i = 0; i < steps.size(); ++i) {
        for (const bool down : steps[i].events) {
            down ? inject.KeyDown("h") : inject.KeyUp("h");
        }
        Frame();
        EXPECT_EQ(input.GetKey("h"), steps[i].held) << "frame " << i;
        EXPECT_EQ(input.GetKeyDown("h"), steps[i].down) << "frame " << i;
        EXPECT_EQ(input.GetKeyUp("h"), steps[i].up) << "frame " << i;
        // Asking by SDL key code must give the same answer as asking by name.
        EXPECT_EQ(input.GetKeyDown(SDLK_h), steps[i].down) << "by code, frame " << i;
    }
}

TEST_F(InputServiceTest, AutoRepeatIsNoPress) {
    inject.KeyDown("space");
    Frame();
    // Sent straight to the service to set the last flag, which marks a repeat; the flag before it
    // means down.
    input.OnPlatformEvent(KeyEvent{SDLK_SPACE, SDL_SCANCODE_SPACE, 0, true, true});
    Frame();
    EXPECT_TRUE(input.GetKey("space"));
    EXPECT_FALSE(input.GetKeyDown("space"));
}

TEST_F(InputServiceTest, StateChangesOnlyAtTheFrame) {
    inject.KeyDown("w");
    EXPECT_FALSE(input.GetKey("w")) << "queries read the previous frame until the next one";
    Frame();
    EXPECT_TRUE(input.GetKey("w"));
}

TEST_F(InputServiceTest, CodesWithoutAKeyAreNeverHeld) {
    Frame();
    EXPECT_FALSE(input.GetKey(10));
    EXPECT_FALSE(input.GetKeyDown(10));
}

// Six queries leave three log lines: "lft" once as a key, "Steer" once as an axis for its three
// axis and button queries, and "Steer" once more as a key. Key and axis names are thus remembered
// separately.
TEST_F(InputServiceTest, UnknownNamesAreLoggedOnce) {
    log::Capture capture;
    EXPECT_FALSE(input.GetKey("lft"));
    EXPECT_FALSE(input.GetKeyDown("lft"));
    EXPECT_EQ(input.GetAxis("Steer"), 0.0f);
    EXPECT_EQ(input.GetAxisRaw("Steer"), 0.0f);
    EXPECT_FALSE(input.GetButton("Steer"));
    EXPECT_FALSE(input.GetKey("Steer")) << "no axis, and no key either: reported as such";
    ASSERT_EQ(capture.Entries().size(), 3u);
    EXPECT_TRUE(capture.Contains(log::Level::Error, "\"lft\" is not the name of a key"));
    EXPECT_TRUE(capture.Contains(log::Level::Error, "Input axis \"Steer\" is not defined"));
    EXPECT_TRUE(capture.Contains(log::Level::Error, "\"Steer\" is not the name of a key"));
}

TEST_F(InputServiceTest, KeyAxisSmoothsWithUnscaledTime) {
    // Horizontal: sensitivity 3, gravity 3, snap.
    inject.KeyDown("d");
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.3f);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.6f);
    // With "d" still held the raw value is 0, so gravity pulls the axis back from 0.6 by 3 * 0.1
    // to 0.3.
    inject.KeyDown("left");
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 0.0f) << "both directions cancel";
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.3f);
    // Only "left" remains, so the raw value is -1. Snap first drops 0.3 to 0, then the step of 0.3
    // leads to -0.3; without snap the axis would stop at 0.
    inject.KeyUp("d");
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -0.3f) << "snaps through 0 on reversal";
    EXPECT_TRUE(input.GetButton("Horizontal"));
    // The only event in this frame is the release of "d", yet the axis counts as newly pressed,
    // because its raw value went from 0 to -1.
    EXPECT_TRUE(input.GetButtonDown("Horizontal"));
}

// The 0.5 comes from rescaling what lies beyond the dead zone: (0.6 - 0.2) / (1 - 0.2) = 0.5. A
// button name without a number matches the pad, "gamepad 1" means the first slot, and "gamepad 2"
// finds nothing as only one pad is connected.
TEST_F(InputServiceTest, ControllerAxesAndButtonsArriveUnderTheirNames) {
    const int pad = inject.ConnectController("Test Pad");
    inject.SetControllerAxis(pad, "leftx", 0.6f);
    inject.SetControllerAxis(pad, "lefty", 0.6f);
    inject.SetControllerAxis(pad, "righttrigger", 1.0f);
    inject.SetControllerButton(pad, "a", true);
    Frame();
    EXPECT_NEAR(input.GetAxis("Gamepad_LeftX"), 0.5f, 1e-6f) << "dead zone 0.2 taken out";
    EXPECT_NEAR(input.GetAxis("Gamepad_LeftY"), 0.5f, 1e-6f);
    EXPECT_NEAR(input.GetAxis("Vertical"), -0.5f, 1e-6f) << "stick down reads as back";
    EXPECT_FLOAT_EQ(input.GetAxis("Gamepad_RightTrigger"), 1.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Acceleration"), 1.0f);
    EXPECT_TRUE(input.GetKey("gamepad a"));
    EXPECT_TRUE(input.GetKey("gamepad 1 a"));
    EXPECT_FALSE(input.GetKey("gamepad 2 a"));
    EXPECT_TRUE(input.GetKeyDown("gamepad a"));

    // The right trigger is let go in the same frame, so that only the left one acts on
    // "Acceleration".
    inject.SetControllerAxis(pad, "righttrigger", 0.0f);
    inject.SetControllerAxis(pad, "lefttrigger", 1.0f);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Acceleration"), -1.0f) << "the brake trigger is inverted";
}

// An axis with a joystick number reads that slot alone, while one without takes the pad with the
// largest deflection and keeps its sign: -0.9 wins over 0.4.
TEST_F(InputServiceTest, JoystickNumbersPickTheSlot) {
    const InputService numbered(AxisTable::FromJson(R"({"axes": [
        {"name": "Second", "inputs": [{"gamepadAxis": "leftx", "joystick": 2}]},
        {"name": "Any", "inputs": [{"gamepadAxis": "leftx"}]}]})",
                                                    "test"));
    // Takes its axis table from the service above, and is the one that gets the events; the
    // fixture's own service plays no part here.
    InputService service(numbered.GetAxes());
    InputInjector pads(service);
    const int first = pads.ConnectController("One");
    const int second = pads.ConnectController("Two");
    pads.SetControllerAxis(first, "leftx", -0.9f);
    pads.SetControllerAxis(second, "leftx", 0.4f);
    pads.SetControllerButton(second, "start", true);
    service.Advance(0.1f);
    EXPECT_FLOAT_EQ(service.GetAxis("Second"), 0.4f);
    EXPECT_FLOAT_EQ(service.GetAxis("Any"), -0.9f) << "the pad pushed furthest";
    EXPECT_TRUE(service.GetKey("gamepad 2 start"));
    EXPECT_FALSE(service.GetKey("gamepad 1 start"));
    EXPECT_TRUE(service.GetKey("gamepad start"));
}

// Slots are separate from controller ids. An unplugged pad leaves an empty name behind, so the
// pads after it keep their positions.
TEST_F(InputServiceTest, HotPlugKeepsConnectionSlots) {
    const int a = inject.ConnectController("Pad A");
    const int b = inject.ConnectController("Pad B");
    EXPECT_TRUE(input.GetConnectedJoystickNames().empty()) << "names change at the frame";
    Frame();
    EXPECT_THAT(input.GetConnectedJoystickNames(), ElementsAre("Pad A", "Pad B"));

    // Sent directly because the event has to repeat an id that is already connected.
    input.OnPlatformEvent(ControllerAdded{a, "Pad A"});
    Frame();
    EXPECT_THAT(input.GetConnectedJoystickNames(), ElementsAre("Pad A", "Pad B"))
        << "a repeated connection takes no second slot";

    inject.DisconnectController(a);
    Frame();
    EXPECT_THAT(input.GetConnectedJoystickNames(), ElementsAre("", "Pad B"));

    const int c = inject.ConnectController("Pad C");
    Frame();
    EXPECT_THAT(input.GetConnectedJoystickNames(), ElementsAre("Pad C", "Pad B"))
        << "the first empty slot is taken";

    inject.DisconnectController(b);
    inject.DisconnectController(c);
    // The second disconnect of the same id must change nothing.
    inject.DisconnectController(c);
    Frame();
    EXPECT_THAT(input.GetConnectedJoystickNames(), ElementsAre("", ""));

    // Three pads meet two empty slots: D and E fill them in order, and F adds a third.
    inject.ConnectController("Pad D");
    inject.ConnectController("Pad E");
    inject.ConnectController("Pad F");
    Frame();
    EXPECT_THAT(input.GetConnectedJoystickNames(), ElementsAre("Pad D", "Pad E", "Pad F"));
}

TEST_F(InputServiceTest, UnpluggingReleasesWhatThePadHeld) {
    const int pad = inject.ConnectController("Pad");
    inject.SetControllerButton(pad, "a", true);
    inject.SetControllerAxis(pad, "leftx", 1.0f);
    Frame();
    // Makes sure the button was held at all; otherwise the checks for its release would prove
    // nothing.
    ASSERT_TRUE(input.GetKey("gamepad a"));
    inject.DisconnectController(pad);
    inject.SetControllerButton(pad, "b", true);  // late events of a gone pad are dropped
    Frame();
    EXPECT_FALSE(input.GetKey("gamepad a"));
    EXPECT_TRUE(input.GetKeyUp("gamepad a"));
    EXPECT_FALSE(input.GetKey("gamepad b"));
    EXPECT_FLOAT_EQ(input.GetAxis("Gamepad_LeftX"), 0.0f);
}

// Finger ids need not be consecutive, and a press with the mouse pointer id is not counted.
TEST_F(InputServiceTest, TouchesCountFingersNotTheMouse) {
    inject.TouchDown(0);
    inject.TouchDown(7);
    input.OnPlatformEvent(PointerDown{kMousePointerId, 5.0f, 5.0f});
    Frame();
    EXPECT_EQ(input.GetTouchCount(), 2);
    inject.TouchUp(0);
    Frame();
    EXPECT_EQ(input.GetTouchCount(), 1);
    // Finger 7 is still down at this point, so 3 is the total wanted and not a number of fingers
    // to add.
    inject.SetTouchCount(3);
    Frame();
    EXPECT_EQ(input.GetTouchCount(), 3);
    inject.SetTouchCount(0);
    Frame();
    EXPECT_EQ(input.GetTouchCount(), 0);
}

// No up event is sent for the key or the finger. The service lets go of both by itself, and the
// key still reports its up edge.
TEST_F(InputServiceTest, LosingFocusReleasesKeysAndFingers) {
    inject.KeyDown("w");
    inject.TouchDown(0);
    Frame();
    input.OnPlatformEvent(WindowFocus{false});
    Frame();
    EXPECT_FALSE(input.GetKey("w"));
    EXPECT_TRUE(input.GetKeyUp("w"));
    EXPECT_EQ(input.GetTouchCount(), 0);
}

// An override beats the held "d" and skips smoothing, as GetAxis gives -0.5 in its first frame.
// Passing nullopt hands the axis back to its bindings, and "d", never released, brings the raw
// value to 1.
TEST_F(InputServiceTest, OverrideReplacesTheBindings) {
    inject.KeyDown("d");
    inject.SetAxis("Horizontal", -0.5f);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -0.5f);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), -0.5f);
    EXPECT_TRUE(input.GetButton("Horizontal"));
    inject.SetAxis("Horizontal", std::nullopt);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);

    log::Capture capture;
    // The error is logged by the call itself, without waiting for a frame.
    inject.SetAxis("Nope", 1.0f);
    EXPECT_TRUE(capture.Contains(log::Level::Error, "\"Nope\" is not defined"));
}

TEST_F(InputServiceTest, AccelerationArrivesAtTheFrame) {
    Frame();
    EXPECT_EQ(input.GetAcceleration(), Vec3(0.0f));
    inject.SetAcceleration({0.1f, 0.0f, -1.0f});
    Frame();
    EXPECT_EQ(input.GetAcceleration(), Vec3(0.1f, 0.0f, -1.0f));
}

TEST_F(InputServiceTest, InjectorRejectsNamesOfNoKey) {
    log::Capture capture;
    EXPECT_FALSE(inject.KeyDown("gamepad a")) << "controller buttons need a controller";
    EXPECT_FALSE(inject.KeyDown("lft"));
    // The pad is really connected, which leaves the axis name as the only thing to refuse.
    EXPECT_FALSE(inject.SetControllerAxis(inject.ConnectController("P"), "leftz", 1.0f));
    const auto errors = std::count_if(capture.Entries().begin(), capture.Entries().end(),
                                      [](const auto& e) { return e.level == log::Level::Error; });
    EXPECT_EQ(errors, 3);
}

// Notes what the service asks of it. Rumble returns true each time, so a false from
// RumbleController must come from the service. It keeps the controller id and the duration but not
// the two strengths.
class RecordingBackend final : public InputBackend {
public:
    void Poll(InputService& service) override {
        ++polls;
        // Sends an event from inside the poll, the way a backend hands over what it has gathered.
        if (pressInPoll) {
            service.OnPlatformEvent(KeyEvent{SDLK_q, 0, 0, true, false});
        }
    }
    void SetTextKeyboardShown(bool shown) override { keyboard.push_back(shown); }
    bool Rumble(int controllerId, float, float, int milliseconds) override {
        rumbles.push_back({controllerId, milliseconds});
        return true;
    }
    int polls = 0;
    std::vector<std::pair<int, int>> rumbles;
    bool pressInPoll = false;
    std::vector<bool> keyboard;
};

TEST_F(InputServiceTest, BackendIsPolledBeforeTheFrameSettles) {
    RecordingBackend backend;
    input.SetBackend(&backend);
    backend.pressInPoll = true;
    Frame();
    EXPECT_EQ(backend.polls, 1);
    EXPECT_TRUE(input.GetKeyDown("q")) << "what the backend reports counts in the same frame";

    input.SetTextKeyboardShown(true);
    input.SetTextKeyboardShown(false);
    EXPECT_THAT(backend.keyboard, ElementsAre(true, false));
    EXPECT_FALSE(input.IsTextKeyboardShown());
    // The backend is local to this test while the service belongs to the fixture and lives longer,
    // so the pointer is cleared before it dangles.
    input.SetBackend(nullptr);
}

// Slots count from 0 here, unlike the numbers in key names, which start at 1. Slot 1 is translated
// to the id of Pad B, and of the four calls only that one reaches the backend.
TEST_F(InputServiceTest, RumbleGoesToTheControllerInTheSlot) {
    RecordingBackend backend;
    EXPECT_FALSE(input.RumbleController(0, 1.0f, 1.0f, 50)) << "no backend, no slot";
    input.SetBackend(&backend);
    const int a = inject.ConnectController("Pad A");
    const int b = inject.ConnectController("Pad B");
    Frame();
    inject.DisconnectController(a);
    Frame();
    EXPECT_FALSE(input.RumbleController(0, 1.0f, 1.0f, 50)) << "an emptied slot";
    EXPECT_TRUE(input.RumbleController(1, 0.5f, 0.5f, 60));
    EXPECT_FALSE(input.RumbleController(7, 0.5f, 0.5f, 60));
    EXPECT_THAT(backend.rumbles, ElementsAre(std::pair{b, 60}));
    input.SetBackend(nullptr);
}

// Update sees the input of its own frame; the physics steps, which come before the input
// phase, see the previous frame's.
class KeyWatcher : public Copyable<KeyWatcher> {
public:
    void FixedUpdate() override { fixedSawDown = GetService().GetKeyDown("space"); }
    void Update() override {
        updateSawDown = GetService().GetKeyDown("space");
        steer = GetService().GetAxis("Horizontal");
    }
    // Looked up through the scene on each call, so the service must be attached whenever the scene
    // runs a frame.
    InputService& GetService() const { return *GetScene().GetService<InputService>(); }
    bool fixedSawDown = false;
    bool updateSawDown = false;
    float steer = 0.0f;
};

// Follows one press of "space" over three frames. The first is paused, so Update alone sees the
// edge; in the second the fixed steps run before the input phase and still see it, while Update no
// longer does; in the third it is gone for both.
TEST(InputServiceInScene, RunsInTheInputPhaseWithRealFrameTime) {
    ManualClock clock;
    InputService input;
    // Declared after the clock and the service, so it is destroyed before them.
    Scene scene(&clock);
    input.Attach(scene);
    ASSERT_EQ(scene.GetService<InputService>(), &input);
    auto* watcher = scene.CreateNode("watcher")->AddComponent<KeyWatcher>();
    scene.GetTime().SetTimeScale(0.0f);  // paused: smoothing still runs on real time

    InputInjector inject(input);
    inject.KeyDown("space");
    inject.KeyDown("d");
    clock.Advance(0.1);
    scene.RunFrame();
    EXPECT_TRUE(watcher->updateSawDown);
    // Sensitivity 3 times 0.1 of real time gives 0.3; scaled time would have left it at 0.
    EXPECT_FLOAT_EQ(watcher->steer, 0.3f);

    EXPECT_FALSE(watcher->fixedSawDown) << "no steps while paused";

    scene.GetTime().SetTimeScale(1.0f);
    clock.Advance(0.1);
    scene.RunFrame();
    EXPECT_FALSE(watcher->updateSawDown) << "one edge per press";
    EXPECT_TRUE(watcher->fixedSawDown) << "the steps read what the previous frame took";
    clock.Advance(0.1);
    scene.RunFrame();
    // Each fixed step overwrites the flag, so false here also shows that a step ran in this frame.
    EXPECT_FALSE(watcher->fixedSawDown);
    input.Detach(scene);
    EXPECT_EQ(scene.GetService<InputService>(), nullptr);
}

}  // namespace
}  // namespace engine::input
