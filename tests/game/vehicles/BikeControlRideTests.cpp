/*
 * Rides the fixture's bike and checks the state its controller leaves after whole frames: gears,
 * wheel torques, tyre grip, speed limits, wheelies, crashes, flight and nitro. A test sets
 * `input`, steps some frames, then reads the controller, the wheel colliders or the body. What one
 * frame decides reaches the wheels in the next, so checks on brake torque wait at least two frames
 * after an input change. Most tests first let the bike settle on its wheels, and those that need
 * speed call RideUpTo. The last test rides one script in two separate worlds and compares the
 * traces.
 */
#include "BikeControlFixture.h"

#include "engine/math/Quaternion.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace openmoto::testing {
namespace {

using engine::Vec3;

/// Drives forward on full throttle until `mph`, then lets go of everything.
void RideUpTo(BikeControlTest& t, BikeControl& control, float mph) {
    // Drops whatever the caller still held, such as steering. The throttle is still at 1 on
    // return, so a test that wants to brake has to overwrite it.
    t.input = {};
    t.input.Acceleration = 1.0f;
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's own
    // checks still run.
    ASSERT_TRUE(t.RunUntil([&] { return control.Speed() >= mph; }, 30.0f))
        << "reached only " << control.Speed() << " mph";
}

TEST_F(BikeControlTest, StandsOnBothWheelsAndRidesAway) {
    Build();
    Run(1.0f);
    EXPECT_TRUE(control->Grounded());
    EXPECT_TRUE(FrontWheel().IsGrounded());
    EXPECT_LT(control->Speed(), 0.5f);
    input.Acceleration = 1.0f;
    Run(3.0f);
    EXPECT_EQ(control->StandIns.CrashCalls, 0);
    EXPECT_GT(ForwardVelocity(), 3.0f);
    EXPECT_GE(control->CurrentGear(), 1);
    EXPECT_TRUE(control->StandIns.HasPlayerTouchedControlsInLevel);
}

TEST_F(BikeControlTest, FirstThrottleHidesTheMovementTutorialOnce) {
    Build();
    // Set after Build, because the controller it belongs to doesn't exist before.
    control->StandIns.IsMovementTutorialActive = true;
    Run(0.2f);
    EXPECT_EQ(control->StandIns.MovementTutorialMessageHidden, 0) << "no control touched yet";
    input.Acceleration = 0.5f;
    Run(0.2f);
    // The throttle is held for ten frames, yet the count is 1: hiding the message also clears the
    // flag, so later frames find nothing to hide.
    EXPECT_EQ(control->StandIns.MovementTutorialMessageHidden, 1);
    EXPECT_FALSE(control->StandIns.IsMovementTutorialActive);
}

TEST_F(BikeControlTest, RollingWithoutThrottleBrakesBothWheelsAnyThrottleReleasesThem) {
    Build();
    Run(0.5f);
    struct Case {
        float throttle;
        float brake;
    };
    // The closing zero repeats the first case to show that the rolling brake comes back after
    // throttle, and isn't just the state the bike woke in.
    for (const Case& c :
         {Case{0.0f, 3000.0f}, Case{0.3f, 0.0f}, Case{1.0f, 0.0f}, Case{0.0f, 3000.0f}}) {
        input.Acceleration = c.throttle;
        // Five frames, more than the one-frame delay before a new brake torque shows on the
        // wheels.
        Run(0.1f);
        EXPECT_FLOAT_EQ(FrontWheel().GetBrakeTorque(), c.brake) << "throttle " << c.throttle;
        EXPECT_FLOAT_EQ(RearWheel().GetBrakeTorque(), c.brake) << "throttle " << c.throttle;
    }
}

TEST_F(BikeControlTest, BrakeHeldInFirstShiftsToReverseAfterTheLockAndThrottleBringsFirstBack) {
    Build();
    Run(0.5f);
    input.Acceleration = 1.0f;
    Frame();  // standing in reverse with throttle: straight up to first
    ASSERT_EQ(control->CurrentGear(), 1);
    // Level time rather than a frame count, to measure the lock that the shift just made has
    // started.
    const double shiftedAt = scene.GetTime().GetTimeSinceLevelLoad();

    input.Acceleration = -1.0f;
    ASSERT_TRUE(RunUntil([&] { return control->CurrentGear() == 0; }, 3.0f));
    // The small allowance absorbs rounding in the summed frame times.
    EXPECT_GE(scene.GetTime().GetTimeSinceLevelLoad() - shiftedAt, 1.0 - 1e-3)
        << "the up-shift locks the box for a second";

    // In reverse the brake input drives backwards.
    Run(0.1f);
    EXPECT_TRUE(control->Backwards());
    // The controller flips the sign in reverse: an input of -1 becomes a drive of +1, and
    // Acceleration below 0 means braking in either direction.
    EXPECT_FLOAT_EQ(control->Acceleration, 1.0f);
    Run(3.0f);
    EXPECT_LT(ForwardVelocity(), -1.0f);
    EXPECT_EQ(control->CurrentGear(), 0);
    // Drive in reverse shows as negative motor torque, not as a negative Acceleration.
    EXPECT_LT(RearWheel().GetMotorTorque(), 0.0f);

    // The throttle then brakes, and shifts up once below 5 mph. The step pass applies what
    // the previous frame decided, so the brakes show a frame later.
    input.Acceleration = 1.0f;
    Frame();
    EXPECT_FLOAT_EQ(control->Acceleration, -1.0f);
    Frame();
    EXPECT_FLOAT_EQ(RearWheel().GetBrakeTorque(), control->BikeSettings.BrakePower);
    EXPECT_FLOAT_EQ(FrontWheel().GetBrakeTorque(), control->BikeSettings.BrakePower);
    // RunUntil tests its condition before each further frame, so it stops on the very frame the
    // gear changed and the speeds below are those of the shift.
    ASSERT_TRUE(RunUntil([&] { return control->CurrentGear() == 1; }, 10.0f));
    EXPECT_LT(control->Speed(), 5.0f) << "the speed the box shifted at";
    EXPECT_GT(control->Speed(), 1.0f) << "it shifts before the bike has stopped";
}

struct LimitCase {
    const char* name;
    bool reverse;
    float limit;
};

class BikeSpeedLimitTest : public BikeControlTest,
                           public ::testing::WithParamInterface<LimitCase> {};

TEST_P(BikeSpeedLimitTest, AtTheLimitTheDriveWheelBrakesWith2000) {
    const LimitCase& c = GetParam();
    // Sets one of the two limits by the row's direction and leaves the other at its default.
    Build([&](BikeControl& b) {
        (c.reverse ? b.BikeSettings.LimitBackwardSpeed : b.BikeSettings.LimitForwardSpeed) =
            c.limit;
    });
    Run(0.5f);
    if (c.reverse) {
        input.Acceleration = -1.0f;  // standing in reverse: the brake input drives back
    } else {
        input.Acceleration = 1.0f;
    }
    float top = 0.0f;
    // Starts far above any speed the bike can reach, so the first sample replaces it.
    float settledLow = 1e9f;
    float settledHigh = 0.0f;
    bool limiterSeen = false;
    // 1000 frames are 20 s. The last 200, from 16 s on, are taken as settled and give the low and
    // high marks.
    for (int i = 0; i < 1000; ++i) {
        Frame();
        top = std::max(top, control->Speed());
        if (i >= 800) {
            settledLow = std::min(settledLow, control->Speed());
            settledHigh = std::max(settledHigh, control->Speed());
        }
        // A brake of exactly 2000 with no motor torque is the limiter's signature; the rolling
        // brake would read 3000. It must never show below the limit.
        if (RearWheel().GetBrakeTorque() == 2000.0f && RearWheel().GetMotorTorque() == 0.0f) {
            limiterSeen = true;
            EXPECT_GE(control->Speed(), c.limit);
        }
    }
    EXPECT_EQ(control->CurrentGear() == 0, c.reverse);
    EXPECT_TRUE(limiterSeen);
    // The spinning rear wheel carries the bike past the limit at first; then it holds there.
    EXPECT_LT(top, c.limit + 10.0f);
    // With the forward limit of 25 mph the bike may touch just under 35 on the way up, but has to
    // settle between 23 and 27. For reverse at 12 the settled band is 10 to 14.
    EXPECT_GT(settledLow, c.limit - 2.0f);
    EXPECT_LT(settledHigh, c.limit + 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Limits, BikeSpeedLimitTest,
                         ::testing::Values(LimitCase{"forward", false, 25.0f},
                                           LimitCase{"reverse", true, 12.0f}),
                         [](const ::testing::TestParamInfo<LimitCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(BikeControlTest, DefaultLimitsAre60BackAnd220Forward) {
    const BikeSetting settings;
    EXPECT_FLOAT_EQ(settings.LimitBackwardSpeed, 60.0f);
    EXPECT_FLOAT_EQ(settings.LimitForwardSpeed, 220.0f);
    // The reverse throttle flips only below the reverse ratio's speed, 100 mph by default.
    EXPECT_FLOAT_EQ(settings.Gears[0] * -10.0f, 100.0f);
}

TEST_F(BikeControlTest, FullBrakeIntoATurnAbove35IsAPowerSlide) {
    Build();
    Run(0.5f);
    // 5 mph above the slide's threshold, so the speed lost in the six braked frames doesn't end
    // the slide early.
    RideUpTo(*this, *control, 40.0f);
    // Taken under throttle, before the brake. The slide has to leave the front brake at this
    // value.
    const float frontBrakeBefore = FrontWheel().GetBrakeTorque();
    const float stiffnessBefore = RearWheel().GetSidewaysFriction().stiffness;
    input.Acceleration = -1.0f;
    input.Horizontal = 0.3f;
    Frame();  // the step pass applies what the previous frame decided
    std::vector<float> stiffness;
    for (int i = 0; i < 5; ++i) {
        Frame();
        ASSERT_GE(control->Speed(), 35.0f);
        // The brake input of -1 turns into +1 in a slide, so Acceleration alone can't tell it from
        // throttle. Braking() and the rear brake torque do.
        EXPECT_FLOAT_EQ(control->Acceleration, 1.0f);
        EXPECT_TRUE(control->Braking());
        EXPECT_FLOAT_EQ(RearWheel().GetBrakeTorque(), control->BikeSettings.BrakePower);
        EXPECT_FLOAT_EQ(FrontWheel().GetBrakeTorque(), frontBrakeBefore);
        // No drive reaches the rear wheel, although Acceleration reads +1.
        EXPECT_FLOAT_EQ(RearWheel().GetMotorTorque(), 0.0f);
        stiffness.push_back(RearWheel().GetSidewaysFriction().stiffness);
    }
    // The rear grip divisor heads for SlipBrake: stiffness falls toward Stiffness / 3.
    EXPECT_LT(stiffness.front(), stiffnessBefore);
    // The grip fades over several frames instead of dropping at once, and five frames are too few
    // to reach the floor of a third.
    EXPECT_LT(stiffness.back(), stiffness.front());
    EXPECT_GT(stiffness.back(), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(RearWheel().GetForwardFriction().stiffness, stiffness.back());
}

TEST_F(BikeControlTest, BrakeWithoutSteeringIsAPlainBrakeOnBothWheels) {
    Build();
    Run(0.5f);
    RideUpTo(*this, *control, 40.0f);
    input.Acceleration = -1.0f;
    // Same speed and brake as in the power slide, but no steering. The first frame takes the input
    // in, the second puts it on the wheels.
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(control->Acceleration, -1.0f);
    EXPECT_FALSE(control->Braking());
    EXPECT_FLOAT_EQ(RearWheel().GetBrakeTorque(), control->BikeSettings.BrakePower);
    EXPECT_FLOAT_EQ(FrontWheel().GetBrakeTorque(), control->BikeSettings.BrakePower);
}

TEST_F(BikeControlTest, InAWheelieTheFrontWheelNeverTouches) {
    Build([](BikeControl& b) {
        b.BikeSettings.MaxWheelie = 20.0f;
        b.BikeSettings.SpeedWheelie = 60.0f;
    });
    Run(0.5f);
    RideUpTo(*this, *control, 20.0f);
    const WheelComponent& front = control->Wheels[0];
    input.Vertical = 1.0f;
    Frame();
    ASSERT_GT(control->Wheelie, 0.0f);
    for (int i = 0; i < 10; ++i) {
        // Read before the frame, because the body's pitch is compared with the wheelie from before
        // the step.
        const float wheelie = control->Wheelie;
        Frame();
        // The main body shows the wheelie the frame began with.
        EXPECT_NEAR(control->BikeSettings.MainBody->GetLocalEulerAngles().x, 360.0f - wheelie,
                    1e-3f);
        // Distance is the suspension's travel, so an axle that far below its start has nothing
        // under its wheel.
        EXPECT_FLOAT_EQ(front.Axle->GetLocalPosition().y,
                        front.StartPos.y - control->BikeWheels.Setting.Distance)
            << "hangs at full extension";
        EXPECT_TRUE(control->Grounded()) << "the rear wheel still rides";
    }
    // Letting go brings the front down again.
    input.Vertical = 0.0f;
    ASSERT_TRUE(RunUntil([&] { return control->Wheelie == 0.0f; }, 3.0f));
    Run(0.1f);
    // Higher than full extension again: the road is pushing the front wheel up.
    EXPECT_GT(front.Axle->GetLocalPosition().y,
              front.StartPos.y - control->BikeWheels.Setting.Distance);
}

TEST_F(BikeControlTest, EngineSoundChangesOnlyOnEveryThirdFrame) {
    Build();
    engine::audio::AudioSource* idle = AddSource("IdleEngine");
    engine::audio::AudioSource* low = AddSource("LowEngine");
    engine::audio::AudioSource* high = AddSource("HighEngine");
    for (engine::audio::AudioSource* s : {idle, low, high}) {
        // A known starting level on all three, from which any update shows as a change.
        s->SetVolume(0.3f);
    }
    control->BikeSounds.IdleEngine = idle;
    control->BikeSounds.LowEngine = low;
    control->BikeSounds.HighEngine = high;
    input.Acceleration = 1.0f;
    int updates = 0;
    for (int i = 0; i < 60; ++i) {
        const float before[3] = {idle->GetVolume(), low->GetVolume(), high->GetVolume()};
        Frame();
        const bool changed = before[0] != idle->GetVolume() || before[1] != low->GetVolume() ||
                             before[2] != high->GetVolume();
        const bool soundFrame = scene.GetTime().GetFrameCount() % 3 == 0;
        if (!soundFrame) {
            EXPECT_FALSE(changed) << "frame " << scene.GetTime().GetFrameCount();
        }
        updates += changed ? 1 : 0;
    }
    // 60 frames contain 20 sound frames. Asking for 15 leaves room for a few in which no volume
    // happens to move.
    EXPECT_GE(updates, 15);
    EXPECT_GE(high->GetPitch(), 1.0f);
}

struct TipCase {
    const char* name;
    Vec3 euler;
    bool crashes;
};

class BikeTipOverTest : public BikeControlTest, public ::testing::WithParamInterface<TipCase> {};

TEST_P(BikeTipOverTest, CrashesOnlyInsideThePitchAndRollWindows) {
    const TipCase& c = GetParam();
    Build();
    Run(1.0f);
    ASSERT_TRUE(control->Grounded());
    // Turned by hand after the bike has settled, then judged after a single frame, before it can
    // fall or roll to another attitude.
    bike->SetRotation(engine::math::Euler(c.euler));
    Frame();
    EXPECT_EQ(control->StandIns.CrashCalls, c.crashes ? 1 : 0);
    EXPECT_EQ(control->Crashed(), c.crashes);
}

// Angles read from 0 to 360, which is why left rolls appear as 260 and 280. The rows bracket the
// windows: pitch 85 crashes while 60 and 275 don't, and rolls of 100 and 260 crash while 60 and
// 280 don't.
INSTANTIATE_TEST_SUITE_P(Attitudes, BikeTipOverTest,
                         ::testing::Values(TipCase{"upright", {0, 0, 0}, false},
                                           TipCase{"noseDown85", {85, 0, 0}, true},
                                           TipCase{"noseDown60", {60, 0, 0}, false},
                                           TipCase{"noseUp85", {-85, 0, 0}, false},  // reads 275
                                           TipCase{"rollRight100", {0, 0, 100}, true},
                                           TipCase{"rollLeft100", {0, 0, -100}, true},  // reads 260
                                           TipCase{"rollLeft80", {0, 0, -80}, false},   // reads 280
                                           TipCase{"rollRight60", {0, 0, 60}, false}),
                         [](const ::testing::TestParamInfo<TipCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(BikeControlTest, TipOverNeedsTheRearWheelOnTheGround) {
    Build();
    // High enough that the short fall below ends far above the road.
    bike->SetPosition(Vec3(0.0f, 30.0f, 0.0f));
    Run(0.2f);
    ASSERT_FALSE(control->Grounded());
    // The same attitude that crashes the bike in the noseDown85 row; only the missing ground
    // contact differs.
    bike->SetRotation(engine::math::Euler(85.0f, 0.0f, 0.0f));
    Frame();
    EXPECT_EQ(control->StandIns.CrashCalls, 0);
}

TEST_F(BikeControlTest, CrashedBikeDropsItsWheelsAndConstraints) {
    Build();
    Run(0.5f);
    control->SetCrashed(true);
    // Given a value, together with full steering, so that the zeros below show the crash clearing
    // both rather than their never having been set.
    control->Wheelie = 0.3f;
    input.Horizontal = 1.0f;
    Run(0.1f);
    EXPECT_FALSE(FrontWheel().IsEnabled());
    EXPECT_FALSE(RearWheel().IsEnabled());
    EXPECT_EQ(body->GetConstraints(), 0u);
    EXPECT_FLOAT_EQ(control->Wheelie, 0.0f);
    EXPECT_FLOAT_EQ(control->Steer(), 0.0f);
    // Clearing the flag has to undo the crash: the wheels come back on and the centre of mass
    // returns to its configured place.
    control->SetCrashed(false);
    Run(0.1f);
    EXPECT_TRUE(RearWheel().IsEnabled());
    EXPECT_EQ(body->GetCenterOfMass(), control->BikeSettings.ShiftCenter);
}

TEST_F(BikeControlTest, AirborneBikeIsPushedDownAndPitchedByTheWheelieInput) {
    Build();
    bike->SetPosition(Vec3(0.0f, 40.0f, 0.0f));
    // One frame in the air first, so the speed change measured next comes from a full airborne
    // step.
    Frame();
    const float vy0 = body->GetVelocity().y;
    Frame();
    // Gravity plus 2 × 10000 N on 150 kg over one step.
    const float expected = -(9.81f + 20000.0f / kBodyMass) * kStep;
    // (9.81 + 20) × 0.02 is a change of about -0.6 m/s. Gravity alone would give about -0.2, far
    // outside the margin.
    EXPECT_NEAR(body->GetVelocity().y - vy0, expected, 0.05f);
    const float pitchBefore = bike->GetLocalEulerAngles().x;
    input.Vertical = 1.0f;
    Run(0.3f);
    EXPECT_GT(control->BikeTiltControl, 0.0f);
    EXPECT_NE(bike->GetLocalEulerAngles().x, pitchBefore);
}

TEST_F(BikeControlTest, NitroArmsFromTheChargeAndBurnsAboveFiftyInSecond) {
    Build();
    Run(3.0f);
    EXPECT_TRUE(control->ShiftMotor) << "the charge passed 20";
    // Nitro needs more than 50 mph and second gear or higher; the gear is asserted next, so a
    // failure there isn't mistaken for a nitro fault.
    RideUpTo(*this, *control, 52.0f);
    ASSERT_GE(control->CurrentGear(), 2);
    // Read just before the burn, since the ride up may have changed the charge.
    const float charge = control->PowerShift();
    input.Nitro = 1.0f;
    Run(0.5f);
    EXPECT_TRUE(control->UsingNitro());
    // The burn uses 20 units a second, so half a second costs 10.
    EXPECT_NEAR(control->PowerShift(), charge - 0.5f * 20.0f, 0.5f);
    EXPECT_FLOAT_EQ(control->CurTorque(), control->BikeSettings.ShiftPower);
}

/// One world for the replay below.
struct ReplayRig : BikeControlTest {
    // The fixture leaves this pure virtual. An empty body lets the rig be created as a plain
    // object inside another test.
    void TestBody() override {}

    /// A scripted ride: throttle, a weave, a wheelie, a power slide and a stop.
    std::vector<float> Ride() {
        Build();
        std::vector<float> trace;
        // 900 frames are 18 s. A sample of six values is kept every 50 frames, once a second,
        // which makes 18 samples and 108 numbers.
        for (int frame = 0; frame < 900; ++frame) {
            const float t = static_cast<float>(frame) * kStep;
            input = {};
            input.Acceleration = t < 12.0f ? 1.0f : -1.0f;
            input.Horizontal = (t > 4.0f && t < 8.0f) ? 0.3f * std::sin(t * 2.0f) : 0.0f;
            input.Vertical = (t > 8.0f && t < 9.0f) ? 1.0f : 0.0f;
            // Steering during the first second of braking, while the bike is still fast, is what
            // brings on the power slide; after 13 s it brakes straight.
            if (t > 12.0f && t < 13.0f) {
                input.Horizontal = 0.5f;
            }
            Frame();
            if (frame % 50 == 0) {
                const Vec3 p = bike->GetPosition();
                trace.insert(trace.end(), {p.x, p.y, p.z, control->Speed(), control->MotorRPM(),
                                           static_cast<float>(control->CurrentGear())});
            }
        }
        return trace;
    }
};

TEST(BikeControlReplayTest, TheSameInputsRideTheSameWay) {
    // Each rig owns its clock, scene and physics world. Both are alive at once, so state leaking
    // between worlds would show up as a difference.
    ReplayRig first;
    ReplayRig second;
    const std::vector<float> a = first.Ride();
    const std::vector<float> b = second.Ride();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // Compared exactly, with no tolerance, because even a tiny difference would grow over a
        // longer ride.
        ASSERT_EQ(a[i], b[i]) << "sample " << i;
    }
    // The last sample fills the final six places, x, y and z first, so the fourth from the end is
    // z, the distance along the road.
    EXPECT_GT(a[a.size() - 4], 20.0f) << "the ride went somewhere";
}

}  // namespace
}  // namespace openmoto::testing
