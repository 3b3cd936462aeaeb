/*
 * Rides the fixture's bike and checks the JSON the global scenario registry writes under
 * "vehicle": null before a bike is built, then values that agree with the live control.
 */
#include "BikeControlFixture.h"

#include "game/scenario/ScenarioRegistry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace openmoto::testing {
namespace {

nlohmann::ordered_json Dump(engine::Scene& scene) {
    nlohmann::ordered_json out;
    ScenarioRegistry::Global().Dump(scene, out);
    return out;
}

TEST_F(BikeControlTest, DumpShowsTheBikeAndItsWheels) {
    EXPECT_TRUE(Dump(scene)["vehicle"].is_null()) << "no bike yet";
    Build();
    Run(0.5f);
    input.Acceleration = 1.0f;
    // Two seconds at full throttle give the later checks a moving bike, with z past 0.5 and both
    // wheels turning.
    Run(2.0f);
    const auto vehicle = Dump(scene)["vehicle"];
    // The copy is const, so looking up a key cannot add it; the test must stop here if this is no
    // object.
    ASSERT_TRUE(vehicle.is_object());
    EXPECT_EQ(vehicle["position"].size(), 3u);
    EXPECT_GT(vehicle["position"][2].get<float>(), 0.5f);
    EXPECT_EQ(vehicle["rotation"].size(), 3u);
    EXPECT_NEAR(vehicle["speed"].get<float>(), control->Speed(), 1e-3f);
    EXPECT_EQ(vehicle["gear"], control->CurrentGear());
    EXPECT_EQ(vehicle["grounded"], true);
    EXPECT_EQ(vehicle["crashed"], false);
    EXPECT_TRUE(vehicle["nitro"].contains("charge"));
    ASSERT_EQ(vehicle["wheels"].size(), 2u);
    for (const auto& wheel : vehicle["wheels"]) {
        EXPECT_EQ(wheel["grounded"], true);
        EXPECT_GT(wheel["rpm"].get<float>(), 0.0f);
        for (const char* key : {"compression", "slip", "forwardSlip"}) {
            EXPECT_TRUE(wheel.contains(key)) << key;
        }
    }
}

}  // namespace
}  // namespace openmoto::testing
