// Figures of the test rig on the shipped tuning, printed for whoever tunes the bike. The bounds
// are loose on purpose: they catch a tuning or physics change that makes the bike sluggish,
// brakeless or a rocket, while the figures themselves are the designers' call (the full table
// comes from bench/bike_handling on the test ground).

#include "BikeControlFixture.h"

#include "game/vehicles/BikeTuning.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace openmoto::testing {
namespace {

TEST_F(BikeControlTest, FiguresZeroToSixtyTopSpeedAndBrakingDistance) {
    const BikeTuning tuning = BikeTuning::Load(OPENMOTO_CONTENT_DIR "/vehicles/bike.json");
    Build([&](BikeControl& rig) { tuning.ApplyTo(rig.BikeSettings, rig.BikeWheels.Setting); });
    body->SetMass(tuning.Body.Mass);
    Run(0.5f);
    input.Acceleration = 1.0f;
    int frames = 0;
    while (control->Speed() < 60.0f && frames < 60 * 50) {
        Frame();
        ++frames;
    }
    ASSERT_GE(control->Speed(), 60.0f) << "never reached 60 mph";
    const float zeroToSixty = static_cast<float>(frames) * kStep;

    // Brake from 60 on the brake input alone, straight ahead.
    input.Acceleration = -1.0f;
    const float brakeStart = bike->GetPosition().z;
    int brakeFrames = 0;
    while (control->Speed() > 0.5f && brakeFrames < 60 * 50) {
        Frame();
        ++brakeFrames;
    }
    const float brakingDistance = bike->GetPosition().z - brakeStart;
    EXPECT_LE(control->Speed(), 0.5f) << "never stopped";

    // Top speed: full throttle until the speed gains less than 0.5 mph in 5 s.
    input.Acceleration = 1.0f;
    float last = control->Speed();
    float top = 0.0f;
    for (int window = 0; window < 40; ++window) {
        Run(5.0f);
        top = std::max(top, control->Speed());
        if (control->Speed() - last < 0.5f && control->Speed() > 60.0f) {
            break;
        }
        last = control->Speed();
    }
    std::printf(
        "bike rig (%.0f kg body, shipped tuning): 0-60 mph %.2f s, braking 60-0 mph "
        "%.1f m in %.2f s, top speed %.1f mph in gear %d at %.0f rpm\n",
        body->GetMass(), zeroToSixty, brakingDistance, static_cast<float>(brakeFrames) * kStep, top,
        control->CurrentGear(), control->MotorRPM());
    EXPECT_EQ(control->StandIns.CrashCalls, 0);
    EXPECT_LT(zeroToSixty, 6.0f);
    EXPECT_GT(brakingDistance, 20.0f);
    EXPECT_LT(brakingDistance, 50.0f);
    EXPECT_GT(top, 120.0f);
    EXPECT_LT(top, control->BikeSettings.LimitForwardSpeed + 10.0f);
}

}  // namespace
}  // namespace openmoto::testing
