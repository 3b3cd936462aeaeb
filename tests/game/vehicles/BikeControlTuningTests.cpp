/*
 * Checks how bike tuning gets from JSON to the settings a bike is built with. Load reads a file
 * and FromJson reads a string; both give a BikeTuning in which absent or rejected values keep
 * their defaults, and ApplyTo then writes it onto existing bike and wheel settings. Problems are
 * reported through the log rather than by a failed call, so each test that expects or rules out a
 * message opens a Capture before loading.
 */
#include "engine/log/Log.h"
#include "game/vehicles/BikeTuning.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace openmoto::testing {
namespace {

using engine::log::Capture;
using engine::log::Level;

// Every number in the shipped file must reach the bike: a misspelt key would otherwise be
// skipped in silence and the bike ridden on a default.
TEST(BikeControlTuningTest, EveryValueOfTheShippedFileIsRead) {
    // The file is parsed a second time here, independently of the loader, to supply the expected
    // values.
    std::ifstream in(OPENMOTO_CONTENT_DIR "/vehicles/bike.json");
    ASSERT_TRUE(in);
    const nlohmann::json file = nlohmann::json::parse(in);
    Capture log;
    const BikeTuning tuning = BikeTuning::Load(OPENMOTO_CONTENT_DIR "/vehicles/bike.json");
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().message;

    BikeSetting bike;
    WheelSetting wheel;
    tuning.ApplyTo(bike, wheel);
    // Ties each JSON key to the field it must end up in. A new numeric key in the shipped file
    // needs an entry here, or the loop below fails on it. The fields are read after ApplyTo, so a
    // value that was loaded but not passed on is caught as well.
    const std::map<std::string, float> bikeNumbers = {
        {"MaxWheelie", bike.MaxWheelie},
        {"SpeedWheelie", bike.SpeedWheelie},
        {"SlipBrake", bike.SlipBrake},
        {"Springs", bike.Springs},
        {"Dampers", bike.Dampers},
        {"BikePower", bike.BikePower},
        {"ShiftPower", bike.ShiftPower},
        {"BrakePower", bike.BrakePower},
        {"MaxSteerAngle", bike.MaxSteerAngle},
        {"MaxTurn", bike.MaxTurn},
        {"ShiftDownRPM", bike.ShiftDownRPM},
        {"ShiftUpRPM", bike.ShiftUpRPM},
        {"IdleRPM", bike.IdleRPM},
        {"Stiffness", bike.Stiffness},
        {"LimitBackwardSpeed", bike.LimitBackwardSpeed},
        {"LimitForwardSpeed", bike.LimitForwardSpeed},
    };
    for (const auto& [key, value] : file.at("bike").items()) {
        if (key == "Gears") {
            EXPECT_EQ(bike.Gears, value.get<std::vector<float>>());
        } else if (key == "ShiftCenter") {
            const auto c = value.get<std::vector<float>>();
            EXPECT_EQ(bike.ShiftCenter, engine::Vec3(c.at(0), c.at(1), c.at(2)));
        } else if (key == "AutomaticGear") {
            EXPECT_EQ(bike.AutomaticGear, value.get<bool>());
        } else {
            // This has to stop the test, because at() on the next line throws for an unknown key.
            ASSERT_TRUE(bikeNumbers.contains(key)) << "bike." << key << " is not a tuning value";
            EXPECT_FLOAT_EQ(bikeNumbers.at(key), value.get<float>()) << key;
        }
    }
    const std::map<std::string, float> wheelNumbers = {
        {"Radius", wheel.Radius}, {"Weight", wheel.Weight}, {"Distance", wheel.Distance}};
    for (const auto& [key, value] : file.at("wheel").items()) {
        ASSERT_TRUE(wheelNumbers.contains(key)) << "wheel." << key << " is not a tuning value";
        EXPECT_FLOAT_EQ(wheelNumbers.at(key), value.get<float>()) << key;
    }
    // The mass is checked on the tuning itself, since ApplyTo is given only the bike and wheel
    // settings.
    for (const auto& [key, value] : file.at("body").items()) {
        ASSERT_EQ(key, "Mass") << "body." << key << " is not a tuning value";
        EXPECT_FLOAT_EQ(tuning.Body.Mass, value.get<float>());
    }
}

TEST(BikeControlTuningTest, GoodValuesAreReadAndMissingOnesKeepTheDefaults) {
    Capture log;
    const BikeTuning tuning = BikeTuning::FromJson(R"({
        "bike": {"BikePower": 200, "AutomaticGear": false, "Gears": [-5, 4, 2],
                 "ShiftCenter": [0, -0.4, 0.1]},
        "wheel": {"Radius": 0.35}, "body": {"Mass": 240}
    })");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FLOAT_EQ(tuning.Bike.BikePower, 200.0f);
    EXPECT_FALSE(tuning.Bike.AutomaticGear);
    // A gear list replaces the default one as a whole: three entries in the JSON leave exactly
    // three gears.
    EXPECT_EQ(tuning.Bike.Gears, (std::vector<float>{-5.0f, 4.0f, 2.0f}));
    EXPECT_EQ(tuning.Bike.ShiftCenter, engine::Vec3(0.0f, -0.4f, 0.1f));
    EXPECT_FLOAT_EQ(tuning.Wheel.Radius, 0.35f);
    EXPECT_FLOAT_EQ(tuning.Body.Mass, 240.0f);
    // Neither this nor the wheel weight appears in the JSON above, although their sections do, so
    // a section given in part must not clear its other values.
    EXPECT_FLOAT_EQ(tuning.Bike.BrakePower, 8000.0f);
    EXPECT_FLOAT_EQ(tuning.Wheel.Weight, 1000.0f);
}

TEST(BikeControlTuningTest, EachBadFieldIsLoggedAndFallsBackAlone) {
    // A faulty input, with the piece of text that the logged error has to contain.
    struct Case {
        const char* name;
        const char* json;
        const char* logged;
    };
    // The cases cover unreadable text, sections and values of the wrong type, and values out of
    // range. A gear list needs at least two numbers, the first of them a negative reverse ratio; a
    // shift centre needs three numbers; a switch takes true or false but not 1. ShiftUpRPM is
    // judged against another value, so 500 is refused even though it is a positive number.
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
        {"bodyNotObject", R"({"body": 250})", "\"body\" must be an object"},
        {"zeroMass", R"({"body": {"Mass": 0}})", "body.Mass"},
    };
    // Comparing with a default object rather than fixed numbers keeps the loop valid when a
    // default changes.
    const BikeTuning defaults;
    for (const Case& c : cases) {
        // A fresh capture for each case, so a message from an earlier one cannot satisfy this
        // check.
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
        EXPECT_FLOAT_EQ(tuning.Body.Mass, defaults.Body.Mass) << c.name;
    }
    Capture log;
    // A bad value next to a good one: the text falls back to 120, while 5000 from the same section
    // is kept.
    const BikeTuning mixed =
        BikeTuning::FromJson(R"({"bike": {"BikePower": "lots", "BrakePower": 5000}})", "test");
    EXPECT_FLOAT_EQ(mixed.Bike.BikePower, 120.0f);
    EXPECT_FLOAT_EQ(mixed.Bike.BrakePower, 5000.0f);
}

// A file that cannot be opened is logged as an error, and the caller still gets a complete set of
// values to ride with.
TEST(BikeControlTuningTest, MissingFileGivesTheDefaults) {
    Capture log;
    const BikeTuning tuning = BikeTuning::Load("/nonexistent/bike.json");
    EXPECT_TRUE(log.Contains(Level::Error, "Could not read bike tuning"));
    EXPECT_FLOAT_EQ(tuning.Bike.BikePower, 120.0f);
}

// ApplyTo must write the tuned values one by one into the setting it is given. The ground data
// comes from the scene and not from the JSON, so overwriting the whole setting would lose the
// "dirt" entry.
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
