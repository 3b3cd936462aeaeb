#include "engine/log/Log.h"
#include "game/vehicles/BikeTuning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace openmoto::testing {
namespace {

using engine::log::Capture;
using engine::log::Level;

TEST(BikeControlTuningTest, ShippedFileHoldsTheDefaults) {
    Capture log;
    const BikeTuning tuning = BikeTuning::Load(OPENMOTO_CONTENT_DIR "/vehicles/bike.json");
    EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().message;
    const BikeSetting defaults;
    const WheelSetting wheel;
    const BikeSetting& b = tuning.Bike;
    EXPECT_FLOAT_EQ(b.MaxWheelie, 0.4f);
    EXPECT_FLOAT_EQ(b.SpeedWheelie, 30.0f);
    EXPECT_FLOAT_EQ(b.SlipBrake, 3.0f);
    EXPECT_FLOAT_EQ(b.Springs, 3500.0f);
    EXPECT_FLOAT_EQ(b.Dampers, 4000.0f);
    EXPECT_FLOAT_EQ(b.BikePower, 120.0f);
    EXPECT_FLOAT_EQ(b.ShiftPower, 150.0f);
    EXPECT_FLOAT_EQ(b.BrakePower, 8000.0f);
    EXPECT_EQ(b.ShiftCenter, engine::Vec3(0.0f, -0.6f, 0.0f));
    EXPECT_FLOAT_EQ(b.MaxSteerAngle, 30.0f);
    EXPECT_FLOAT_EQ(b.MaxTurn, 1.5f);
    EXPECT_FLOAT_EQ(b.ShiftDownRPM, 1500.0f);
    EXPECT_FLOAT_EQ(b.ShiftUpRPM, 4000.0f);
    EXPECT_FLOAT_EQ(b.IdleRPM, 700.0f);
    EXPECT_FLOAT_EQ(b.Stiffness, 1.0f);
    EXPECT_TRUE(b.AutomaticGear);
    EXPECT_EQ(b.Gears, (std::vector<float>{-10.0f, 9.0f, 6.0f, 4.5f, 3.0f, 2.5f}));
    EXPECT_FLOAT_EQ(b.LimitBackwardSpeed, 60.0f);
    EXPECT_FLOAT_EQ(b.LimitForwardSpeed, 220.0f);
    EXPECT_FLOAT_EQ(tuning.Wheel.Radius, 0.3f);
    EXPECT_FLOAT_EQ(tuning.Wheel.Weight, 1000.0f);
    EXPECT_FLOAT_EQ(tuning.Wheel.Distance, 0.2f);
    // The record's own defaults say the same.
    EXPECT_EQ(defaults.Gears, b.Gears);
    EXPECT_FLOAT_EQ(wheel.Weight, tuning.Wheel.Weight);
}

TEST(BikeControlTuningTest, GoodValuesAreReadAndMissingOnesKeepTheDefaults) {
    Capture log;
    const BikeTuning tuning = BikeTuning::FromJson(R"({
        "bike": {"BikePower": 200, "AutomaticGear": false, "Gears": [-5, 4, 2],
                 "ShiftCenter": [0, -0.4, 0.1]},
        "wheel": {"Radius": 0.35}
    })");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FLOAT_EQ(tuning.Bike.BikePower, 200.0f);
    EXPECT_FALSE(tuning.Bike.AutomaticGear);
    EXPECT_EQ(tuning.Bike.Gears, (std::vector<float>{-5.0f, 4.0f, 2.0f}));
    EXPECT_EQ(tuning.Bike.ShiftCenter, engine::Vec3(0.0f, -0.4f, 0.1f));
    EXPECT_FLOAT_EQ(tuning.Wheel.Radius, 0.35f);
    EXPECT_FLOAT_EQ(tuning.Bike.BrakePower, 8000.0f);
    EXPECT_FLOAT_EQ(tuning.Wheel.Weight, 1000.0f);
}

TEST(BikeControlTuningTest, EachBadFieldIsLoggedAndFallsBackAlone) {
    struct Case {
        const char* name;
        const char* json;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"notJson", "{bike:", "not a JSON object"},
        {"notAnObject", "[1, 2]", "not a JSON object"},
        {"bikeNotObject", R"({"bike": 3})", "\"bike\" must be an object"},
        {"wheelNotObject", R"({"wheel": "big"})", "\"wheel\" must be an object"},
        {"stringPower", R"({"bike": {"BikePower": "lots"}})", "bike.BikePower"},
        {"negativeBrake", R"({"bike": {"BrakePower": -1}})", "bike.BrakePower"},
        {"zeroSlipBrake", R"({"bike": {"SlipBrake": 0}})", "bike.SlipBrake"},
        {"zeroRadius", R"({"wheel": {"Radius": 0}})", "wheel.Radius"},
        {"forwardReverse", R"({"bike": {"Gears": [10, 9, 6]}})", "bike.Gears"},
        {"oneGear", R"({"bike": {"Gears": [-10]}})", "bike.Gears"},
        {"textGear", R"({"bike": {"Gears": [-10, "x"]}})", "bike.Gears"},
        {"shortCenter", R"({"bike": {"ShiftCenter": [0, 1]}})", "bike.ShiftCenter"},
        {"automaticNumber", R"({"bike": {"AutomaticGear": 1}})", "bike.AutomaticGear"},
        {"upBelowIdle", R"({"bike": {"ShiftUpRPM": 500}})", "ShiftUpRPM must be above"},
    };
    const BikeTuning defaults;
    for (const Case& c : cases) {
        Capture log;
        std::string text = c.json;
        const BikeTuning tuning = BikeTuning::FromJson(text, "test");
        EXPECT_TRUE(log.Contains(Level::Error, c.logged)) << c.name;
        EXPECT_FLOAT_EQ(tuning.Bike.BikePower, defaults.Bike.BikePower) << c.name;
        EXPECT_FLOAT_EQ(tuning.Bike.BrakePower, defaults.Bike.BrakePower) << c.name;
        EXPECT_EQ(tuning.Bike.Gears, defaults.Bike.Gears) << c.name;
        EXPECT_EQ(tuning.Bike.ShiftCenter, defaults.Bike.ShiftCenter) << c.name;
        EXPECT_EQ(tuning.Bike.AutomaticGear, defaults.Bike.AutomaticGear) << c.name;
        EXPECT_FLOAT_EQ(tuning.Bike.ShiftUpRPM, defaults.Bike.ShiftUpRPM) << c.name;
        EXPECT_FLOAT_EQ(tuning.Wheel.Radius, defaults.Wheel.Radius) << c.name;
    }
    Capture log;
    const BikeTuning mixed =
        BikeTuning::FromJson(R"({"bike": {"BikePower": "lots", "BrakePower": 5000}})", "test");
    EXPECT_FLOAT_EQ(mixed.Bike.BikePower, 120.0f);
    EXPECT_FLOAT_EQ(mixed.Bike.BrakePower, 5000.0f);
}

TEST(BikeControlTuningTest, MissingFileGivesTheDefaults) {
    Capture log;
    const BikeTuning tuning = BikeTuning::Load("/nonexistent/bike.json");
    EXPECT_TRUE(log.Contains(Level::Error, "Could not read bike tuning"));
    EXPECT_FLOAT_EQ(tuning.Bike.BikePower, 120.0f);
}

TEST(BikeControlTuningTest, ApplyKeepsTheSceneData) {
    BikeSetting setting;
    setting.HitGroundData.push_back(HitGround{});
    setting.HitGroundData[0].Tag = "dirt";
    WheelSetting wheel;
    const BikeTuning tuning =
        BikeTuning::FromJson(R"({"bike": {"Springs": 9000}, "wheel": {"Distance": 0.3}})");
    tuning.ApplyTo(setting, wheel);
    EXPECT_FLOAT_EQ(setting.Springs, 9000.0f);
    EXPECT_FLOAT_EQ(wheel.Distance, 0.3f);
    ASSERT_EQ(setting.HitGroundData.size(), 1u);
    EXPECT_EQ(setting.HitGroundData[0].Tag, "dirt");
}

}  // namespace
}  // namespace openmoto::testing
