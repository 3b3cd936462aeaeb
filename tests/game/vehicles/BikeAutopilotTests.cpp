#include "BikeControlFixture.h"

#include "game/input/InputManager.h"
#include "game/scenario/ScenarioRegistry.h"
#include "game/vehicles/BikeAutopilot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace openmoto::testing {
namespace {

using Controls = BikeAutopilot::Controls;
using Situation = BikeAutopilot::Situation;

struct DriveCase {
    const char* name;
    Situation situation;
    float steerLow, steerHigh;
    float throttleLow, throttleHigh;
};

Situation At(float headingError, float speedMph, float wantedMph, float previousSteer = 0.0f,
             float dt = 1.0f, float aim = 10.0f) {
    Situation s;
    s.HeadingError = headingError;
    s.AimDistance = aim;
    s.SpeedMph = speedMph;
    s.WantedSpeedMph = wantedMph;
    s.PreviousSteer = previousSteer;
    s.Dt = dt;
    return s;
}

TEST(BikeAutopilotDriveTest, SteersTowardTheAimAndHoldsTheSpeedThroughTheBikesControls) {
    const DriveCase cases[] = {
        // Straight on: the throttle governs the rear wheel's speed, more while short of it.
        {"straightAtSpeed", At(0.0f, 30.0f, 30.0f), 0.0f, 0.0f, 0.07f, 0.09f},
        {"straightShort", At(0.0f, 10.0f, 30.0f), 0.0f, 0.0f, 0.25f, 0.3f},
        {"fromAStandstill", At(0.0f, 0.0f, 50.0f), 0.0f, 0.0f, 0.6f, 0.7f},
        // Never exactly 0 while cruising: that would roll on the bike's brakes.
        {"justOver", At(0.0f, 31.0f, 30.0f), 0.0f, 0.0f, 0.005f, 0.08f},
        {"overCoasts", At(0.0f, 35.0f, 30.0f), 0.0f, 0.0f, 0.0f, 0.0f},
        {"wellOverBrakes", At(0.0f, 45.0f, 30.0f), 0.0f, 0.0f, -1.0f, -1.0f},
        // A brake held into a turn above 35 mph would be a power slide: coast instead, or,
        // barely steering, let go of the bar for a straight brake.
        {"wellOverInATurn", At(0.3f, 50.0f, 30.0f, 0.2f), 0.05f, 1.0f, 0.0f, 0.0f},
        {"wellOverNearlyStraight", At(0.002f, 50.0f, 30.0f, 0.01f), 0.0f, 0.0f, -1.0f, -1.0f},
        {"wellOverInATurnSlowly", At(0.3f, 30.0f, 10.0f, 0.2f), 0.05f, 1.0f, -1.0f, -1.0f},
        // Stopping: brake down to a crawl, then let go (held in first, the brake would
        // select reverse).
        {"stopping", At(0.0f, 10.0f, 0.0f), 0.0f, 0.0f, -1.0f, -1.0f},
        {"holding", At(0.0f, 1.0f, 0.0f), 0.0f, 0.0f, 0.0f, 0.0f},
        // Positive steers right, toward an aim to the right.
        {"aimRight", At(0.2f, 20.0f, 20.0f), 0.1f, 0.3f, 0.0f, 1.0f},
        {"aimLeft", At(-0.2f, 20.0f, 20.0f), -0.3f, -0.1f, 0.0f, 1.0f},
        // An aim behind turns hard, and slows for it.
        {"aimBehind", At(3.0f, 10.0f, 30.0f), 0.6f, 0.8f, 0.0f, 0.1f},
        // Leans rather than flicks: a frame moves the bar a little ...
        {"rateLimited", At(1.0f, 20.0f, 20.0f, 0.0f, 0.02f), 0.04f, 0.06f, -1.0f, 1.0f},
        // ... and at speed it asks no more of the tyres than they hold.
        {"sidewaysPullLimited", At(1.0f, 60.0f, 60.0f, 1.0f), 0.05f, 0.3f, -1.0f, 0.0f},
    };
    for (const DriveCase& c : cases) {
        const Controls out = BikeAutopilot::Drive(c.situation);
        EXPECT_GE(out.Steer, c.steerLow) << c.name;
        EXPECT_LE(out.Steer, c.steerHigh) << c.name;
        EXPECT_GE(out.Throttle, c.throttleLow) << c.name;
        EXPECT_LE(out.Throttle, c.throttleHigh) << c.name;
    }
    // Past square to the side the pursuit arc would open up again; it is held at its tightest.
    EXPECT_FLOAT_EQ(BikeAutopilot::Drive(At(3.0f, 10.0f, 30.0f)).Steer,
                    BikeAutopilot::Drive(At(1.6f, 10.0f, 30.0f)).Steer);
}

/// The fixture's bike reading the input manager, as the game's does, with an autopilot.
class BikeAutopilotTest : public BikeControlTest {
public:
    void SetUp() override {
        scene.CreateNode("Input")->AddComponent<InputManager>();
        Build([](BikeControl& b) { b.Hooks.ReadInputs = {}; });
        bot = bike->AddComponent<BikeAutopilot>();
        Run(0.5f);
    }

    float Axis(const char* name) const { return InputManager::Instance->GetExtraAxisVal(name); }
    float DistanceTo(engine::Vec2 point) const {
        const engine::Vec3 p = bike->GetPosition();
        return glm::length(engine::Vec2(p.x, p.z) - point);
    }

    BikeAutopilot* bot = nullptr;
};

TEST_F(BikeAutopilotTest, RidesAnOpenRouteAndHoldsAtItsEnd) {
    const engine::Vec2 end(30.0f, 80.0f);
    bot->Follow({{0.0f, 40.0f}, end}, 30.0f, false);
    float fastest = 0.0f;
    bool steeredRight = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            fastest = std::max(fastest, control->Speed());
            steeredRight = steeredRight || control->InputHorizontal > 0.05f;
            // It rides through the player's controls: the bike reads what the bot wrote.
            EXPECT_EQ(control->InputAcceleration, Axis("Vertical_TouchInput"));
            return bot->Arrived();
        },
        40.0f));
    EXPECT_GT(fastest, 25.0f);
    EXPECT_TRUE(steeredRight) << "the second leg bears right";
    EXPECT_LT(bot->MaxOffRoute(), 2.0f);

    Run(4.0f);
    EXPECT_LT(control->Speed(), 1.0f);
    EXPECT_EQ(control->CurrentGear(), 1) << "held on the rolling brake, not in reverse";
    EXPECT_LT(DistanceTo(end), 2.5f);
    EXPECT_FLOAT_EQ(Axis("Vertical_TouchInput"), 0.0f);
}

TEST_F(BikeAutopilotTest, LoopsCountLapsAndSwitchedOffHandsTheControlsBack) {
    bot->Follow({{0.0f, 40.0f}, {40.0f, 80.0f}, {0.0f, 120.0f}, {-40.0f, 80.0f}}, 25.0f, true);
    ASSERT_TRUE(RunUntil([&] { return bot->Laps() == 2; }, 90.0f));
    EXPECT_EQ(bot->TargetIndex(), 0u) << "a lap ends at the first point";
    EXPECT_LT(bot->MaxOffRoute(), 4.0f);
    EXPECT_FALSE(control->Crashed());
    EXPECT_GT(Axis("Vertical_TouchInput"), 0.0f);

    bot->SetEnabled(false);
    EXPECT_FLOAT_EQ(Axis("Vertical_TouchInput"), 0.0f);
    EXPECT_FLOAT_EQ(Axis("Horizontal_TouchInput"), 0.0f);
    Run(6.0f);
    EXPECT_LT(control->Speed(), 1.0f) << "with nothing held the bike rolls to a stop";
    EXPECT_EQ(bot->Laps(), 2);
}

TEST_F(BikeAutopilotTest, BotCommandReadsItsRouteBeforeTheRun) {
    struct Case {
        std::vector<std::string> words;
        const char* problem;  ///< empty: compiles
    };
    const Case cases[] = {
        {{"bot", "waypoints", "0", "10"}, ""},
        {{"bot", "waypoints", "0", "10", "-5.5", "2e1", "speed", "45", "loop"}, ""},
        {{"bot", "waypoints", "0", "10", "loop", "speed", "45"}, ""},
        {{"bot", "off"}, ""},
        {{"bot", "waypoints"}, "bot waypoints: give at least one point"},
        {{"bot", "waypoints", "0", "10", "20"}, "bot waypoints: 3 coordinates"},
        {{"bot", "waypoints", "0", "north"}, "bot waypoints: 'north' is not a coordinate"},
        {{"bot", "waypoints", "0", "10", "speed"}, "bot waypoints: 'speed' needs a value"},
        {{"bot", "waypoints", "0", "10", "speed", "fast"}, "bot waypoints: speed 'fast'"},
        {{"bot", "waypoints", "0", "10", "speed", "-3"}, "bot waypoints: speed '-3'"},
        {{"bot", "waypoints", "0", "10", "loop", "5", "5"}, "bot waypoints: '5' after the options"},
        {{"bot", "waypoints", "0", "10", "loop", "loop"}, "bot waypoints: 'loop' after"},
        {{"bot"}, "usage: bot waypoints"},
        {{"bot", "off", "now"}, "usage: bot waypoints"},
        {{"bot", "fly"}, "usage: bot waypoints"},
    };
    const ScenarioCallContext context{scene, {}};
    for (const Case& c : cases) {
        ScenarioAction action;
        const std::string problem =
            ScenarioRegistry::Global().CompileCommand(c.words, context, action);
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.words.back() << " gave " << problem;
        EXPECT_EQ(problem.empty(), std::string(c.problem).empty()) << problem;
        EXPECT_EQ(static_cast<bool>(action), problem.empty());
    }
}

TEST_F(BikeAutopilotTest, BotCommandRidesTheScenesBikeAndSwitchesOff) {
    const ScenarioCallContext context{scene, {}};
    ScenarioAction go;
    ASSERT_EQ(ScenarioRegistry::Global().CompileCommand(
                  {"bot", "waypoints", "0", "50", "speed", "20"}, context, go),
              "");
    ASSERT_EQ(go(), "");
    EXPECT_EQ(bike->GetComponent<BikeAutopilot>(), bot) << "the bike's own autopilot, reused";
    EXPECT_FLOAT_EQ(bot->TargetSpeed(), 20.0f);
    Run(3.0f);
    EXPECT_GT(control->Speed(), 10.0f);

    ScenarioAction off;
    ASSERT_EQ(ScenarioRegistry::Global().CompileCommand({"bot", "off"}, context, off), "");
    ASSERT_EQ(off(), "");
    EXPECT_FALSE(bot->IsEnabled());
    EXPECT_FLOAT_EQ(Axis("Vertical_TouchInput"), 0.0f);

    bike->SetActive(false);
    EXPECT_EQ(off(), "bot: no bike in the scene");
}

}  // namespace
}  // namespace openmoto::testing
