/*
 * Checks the roster without playing the game: how its file is read, how the unlock rules decide
 * and explain themselves, and whether the bikes stand still under physics. File tests load the
 * shipped roster or parse damaged text, and compare the entries with the captured log. Rule tests
 * put a single vehicle into a bare manager and feed it distances, stars and mission passes. The
 * standing tests load a line-up scene once for each physics step length and track how far the
 * bikes drift.
 */
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLibrary.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "game/core/GameContext.h"
#include "game/platform/OpenUrl.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/BikeTuning.h"
#include "game/vehicles/Roster.h"
#include "game/vehicles/VehicleManager.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace openmoto {
namespace {

using engine::log::Capture;
using engine::log::Level;
using Method = VehicleUnlockMethod;

const std::filesystem::path kVehicles = std::filesystem::path(OPENMOTO_CONTENT_DIR) / "vehicles";

// The shipped roster: a commuter to start on, every way of unlocking in use, and each bike's
// tuning a file that reads without a complaint.
TEST(RosterFile, TheShippedRosterReadsCleanAndUsesEveryUnlockRule) {
    // Opened before the load and kept for the whole test, so it collects complaints from the
    // roster and from the tuning files read in the loop.
    Capture logs;
    const RosterFile file = RosterFile::Load(kVehicles / "roster.json");
    EXPECT_TRUE(logs.Entries().empty()) << logs.Entries().front().message;
    ASSERT_GE(file.Entries.size(), 5u);

    const VehicleData& first = file.Entries[0].Data;
    EXPECT_EQ(first.UnlockMethod, Method::TotalDriveDistance);
    // A distance rule of zero miles is met from the start, so a new player has a bike to ride.
    EXPECT_EQ(first.MilageNeededToUse, 0.0f);

    // Sets drop duplicates, so their sizes count the distinct rules, styles and tuning files.
    std::set<Method> methods;
    std::set<BikeStyle> styles;
    std::set<std::string> tunings;
    int sirens = 0;
    for (const RosterEntry& entry : file.Entries) {
        methods.insert(entry.Data.UnlockMethod);
        styles.insert(entry.Model.Style);
        tunings.insert(entry.Tuning);
        sirens += entry.Siren ? 1 : 0;
        EXPECT_FALSE(entry.Data.BikeName.empty());
        const BikeTuning tuning = BikeTuning::Load(kVehicles / entry.Tuning);
        // Checked inside the loop, so the first complaint is reported together with the tuning
        // file that caused it.
        EXPECT_TRUE(logs.Entries().empty())
            << entry.Tuning << ": " << logs.Entries().front().message;
        EXPECT_GT(tuning.Body.Mass, 1.0f);
    }
    EXPECT_EQ(methods.size(), 5u) << "every unlock rule is used by some bike";
    EXPECT_EQ(styles.size(), 5u);
    EXPECT_EQ(tunings.size(), file.Entries.size()) << "each bike handles its own way";
    EXPECT_EQ(sirens, 1);
}

TEST(RosterFile, ADamagedFileGivesTheBuiltInCommuter) {
    // Empty text, broken syntax, a list at the root, an empty vehicle list and a number in its
    // place all have to end in the same fallback.
    for (const char* text : {"", "{ not json", "[]", R"({"vehicles": []})", R"({"vehicles": 3})"}) {
        // A new capture for each text, so an error logged for an earlier one cannot satisfy the
        // check.
        Capture logs;
        const RosterFile file = RosterFile::FromJson(text, "roster.json");
        ASSERT_EQ(file.Entries.size(), 1u) << text;
        EXPECT_EQ(file.Entries[0].Data.UnlockMethod, Method::TotalDriveDistance);
        EXPECT_EQ(file.Entries[0].Data.MilageNeededToUse, 0.0f);
        EXPECT_TRUE(logs.Contains(Level::Error, "roster.json has no list of vehicles")) << text;
    }
}

// The ids after a broken entry keep their place (and with it their saved records); a bad
// value keeps its default and the rest of the entry is read.
TEST(RosterFile, ABrokenEntryKeepsTheIdsAfterIt) {
    Capture logs;
    // Three entries with ids 0, 1 and 2. The middle one is not an object, and the last mixes good
    // values with bad ones.
    const RosterFile file = RosterFile::FromJson(R"({"vehicles": [
        {"BikeName": "A"},
        "broken",
        {"BikeName": "C", "UnlockMethod": "soon", "MilageNeededToUse": 4,
         "tuning": "../../etc/passwd", "model": {"style": "hover", "paint": "#00FF00"}}
    ]})",
                                                 "roster.json");
    ASSERT_EQ(file.Entries.size(), 3u);
    // The broken entry still takes up slot 1; without it the bike named C would move from id 2 to
    // id 1.
    EXPECT_EQ(static_cast<int>(file.Entries[1].Data.UnlockMethod), -1) << "never usable";
    const RosterEntry& c = file.Entries[2];
    EXPECT_EQ(c.Data.BikeName, "C");
    EXPECT_EQ(c.Data.UnlockMethod, Method::TotalDriveDistance);
    EXPECT_EQ(c.Data.MilageNeededToUse, 4.0f);
    // The path with directories was refused, so the default file name remains.
    EXPECT_EQ(c.Tuning, "bike.json");
    EXPECT_EQ(c.Model.Style, BikeStyle::Standard);
    // The paint is read correctly although the style beside it in the same object was refused.
    EXPECT_EQ(c.Model.Paint, engine::Color::FromHex(0x00FF00));
    EXPECT_TRUE(logs.Contains(Level::Error, "vehicle 1 is not an object"));
    EXPECT_TRUE(logs.Contains(Level::Error, "vehicle 2: UnlockMethod must be a whole number"));
    EXPECT_TRUE(logs.Contains(Level::Error, "vehicle 2: tuning must be the name of a file"));
    EXPECT_TRUE(logs.Contains(Level::Error, "vehicle 2: style must be"));
}

/// A roster of one vehicle whose rule the case sets, with mission progress from stand-ins.
class UnlockRules : public ::testing::Test {
protected:
    VehicleData& Only(Method method) {
        // Replaces the whole list with one default vehicle, so nothing carries over from the
        // previous case. References returned by earlier calls are invalid afterwards, and the
        // vehicle under test has id 0.
        roster.Vehicles.assign(1, VehicleData{});
        roster.Vehicles[0].UnlockMethod = method;
        return roster.Vehicles[0];
    }

    // Used on its own, outside any scene, so its progress values are just what the test assigns.
    VehicleManager roster;
};

TEST_F(UnlockRules, EachRuleComparesItsOwnProgress) {
    struct Case {
        Method method;
        float total;
        float session;
        bool expected;
    };
    // The position in the list is the mode: 4 stars in mode 0 and 7 in mode 1. The pass below is
    // for mission 3 of mode 1.
    roster.StandIns.StarsInMode = {4, 7};  // 11 in all
    roster.StandIns.Passes = {{1, 3}};
    // Reaching the limit exactly is enough: 5.0 passes against 5.0 and 4.99 fails. Both failing
    // rows give the other distance 9.0, so a rule reading the wrong counter would wrongly pass.
    const Case cases[] = {
        {Method::TotalDriveDistance, 5.0f, 0.0f, true},
        {Method::TotalDriveDistance, 4.99f, 9.0f, false},
        {Method::SessionDriveDistance, 9.0f, 4.99f, false},
        {Method::SessionDriveDistance, 0.0f, 5.0f, true},
    };
    for (const Case& c : cases) {
        VehicleData& v = Only(c.method);
        v.MilageNeededToUse = 5.0f;
        roster.TotalDriveDistance = c.total;
        roster.TotalDriveDistanceSession = c.session;
        EXPECT_EQ(roster.CanUseVehicle(0), c.expected)
            << static_cast<int>(c.method) << " at " << c.total << "/" << c.session;
    }

    // The modes add up to 4 + 7 = 11, so a need of 11 is just met and 12 is one too many.
    VehicleData& stars = Only(Method::TotalMissionStars);
    stars.MissionStarsNeededToUse = 11;
    EXPECT_TRUE(roster.CanUseVehicle(0));
    stars.MissionStarsNeededToUse = 12;
    EXPECT_FALSE(roster.CanUseVehicle(0));

    VehicleData& inMode = Only(Method::TotalMissionsStarsInMode);
    inMode.MissionStarsModeNeededToUse = 0;
    inMode.MissionStarsNeededToUse = 5;
    EXPECT_FALSE(roster.CanUseVehicle(0)) << "mode 0 has 4 of the 11 stars";
    inMode.MissionStarsModeNeededToUse = 1;
    // Mode 1 has 7 stars, enough for the 5 needed.
    EXPECT_TRUE(roster.CanUseVehicle(0));

    VehicleData& mission = Only(Method::SpecificMissionCompleteInMode);
    mission.MissionCompletedModeID = 1;
    mission.MissionCompletedLevelID = 3;
    EXPECT_TRUE(roster.CanUseVehicle(0));
    mission.MissionCompletedModeID = 0;
    EXPECT_FALSE(roster.CanUseVehicle(0)) << "the same mission id in another mode";

    // No rule has the value 7, and an unknown rule counts as locked. Id 1 lies just past the
    // single vehicle and is refused as well.
    Only(static_cast<Method>(7));
    EXPECT_FALSE(roster.CanUseVehicle(0));
    EXPECT_FALSE(roster.CanUseVehicle(1)) << "no such vehicle";
}

TEST_F(UnlockRules, LockedReasonsShowTheShortfall) {
    // A negative mode asks for the total over all modes, here 9; a single mode has 2. The star
    // texts below therefore show 12 - 9 = 3 and 6 - 2 = 4.
    roster.Hooks.ObtainedStars = [](int mode) { return mode < 0 ? 9 : 2; };
    roster.Hooks.MissionName = [](int mode, int mission) {
        return "送货" + std::to_string(mode) + "-" + std::to_string(mission);
    };
    roster.Hooks.ModeName = [](int mode) { return "城市" + std::to_string(mode); };
    roster.TotalDriveDistance = 2.66f;
    roster.TotalDriveDistanceSession = 0.5f;
    struct Case {
        Method method;
        float miles;
        int stars;
        const char* expected;
    };
    // Distances are shown as the need minus the progress, to one decimal: 15 - 2.66 gives 12.3, 1
    // - 2.66 gives -1.7, and the session case gives 3 - 0.5 = 2.5. An unknown rule has an empty
    // text.
    const Case cases[] = {
        {Method::TotalDriveDistance, 15.0f, 0, "通过驾驶来解锁  [FFFF00]12.3 公里![-]"},
        {Method::TotalDriveDistance, 1.0f, 0, "通过驾驶来解锁  [FFFF00]-1.7 公里![-]"},
        {Method::SessionDriveDistance, 3.0f, 0, "通过驾驶来解锁  [FFFF00]2.5 多跑几公里![-]"},
        {Method::TotalMissionStars, 0.0f, 12, "通过赚取来解锁 [FFFF00]3 甚至更多的星星![-]"},
        {Method::TotalMissionsStarsInMode, 0.0f, 6,
         "通过赚取来解锁[FFFF00]4 甚至更多任务星在模式中![-]"},
        {Method::SpecificMissionCompleteInMode, 0.0f, 0,
         "完成任务解锁 [FFFF00]送货1-4[-] 在 [FFFF00]城市1[-]!"},
        {static_cast<Method>(9), 0.0f, 0, ""},
    };
    for (const Case& c : cases) {
        VehicleData& v = Only(c.method);
        v.MilageNeededToUse = c.miles;
        v.MissionStarsNeededToUse = c.stars;
        v.MissionStarsModeNeededToUse = 1;
        v.MissionCompletedModeID = 1;
        v.MissionCompletedLevelID = 4;
        EXPECT_EQ(roster.GetLockedReason(0), c.expected);
    }
    // Relies on the last case having left a need of 0 miles on the vehicle, so the result is 0 -
    // 2.66.
    EXPECT_FLOAT_EQ(roster.MilesNeededVehicle(0), -2.66f) << "negative once past it";
}

// The roster set down side by side at each physics step the game uses, the menus' coarse one
// included (a level shows its bike before the step is made finer): standing with the rolling
// brake on and the rear tyre's starting grip, no bike creeps, rocks or is thrown.
class RosterStanding : public ::testing::TestWithParam<float> {
protected:
    RosterStanding() : context{preferences, OPENMOTO_CONTENT_DIR, GameConfig{}, links} {
        // The context and the scene library must be registered before the test loads the line-up
        // by name.
        scene.SetService<GameContext>(&context);
        RegisterRosterScenes(scene.GetSceneLibrary());
    }
    ~RosterStanding() override { scene.Quit(); }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::physics::PhysicsWorld physics{scene};
    engine::platform::MemoryPreferenceStore preferences;
    UrlOpener links{UrlOpener::Mode::Record};
    GameContext context;
};

TEST_P(RosterStanding, EveryBikeStaysWhereItWasPut) {
    // Set before the load, so the bikes are simulated with this step from their first moment.
    scene.GetTime().SetFixedDeltaTime(GetParam());
    ASSERT_TRUE(scene.LoadSceneNow("RosterLineup"));
    std::vector<BikeControl*> bikes = scene.FindAllActive<BikeControl>();
    // Without this check an empty line-up would pass, since the loops below would have nothing to
    // test.
    ASSERT_FALSE(bikes.empty());
    std::vector<engine::Vec3> starts;
    for (const BikeControl* bike : bikes) {
        starts.push_back(bike->GetNode().GetPosition());
    }
    std::vector<float> farthest(bikes.size(), 0.0f);
    // 180 frames of a sixtieth of a second are three seconds of standing.
    for (int frame = 0; frame < 180; ++frame) {
        clock.Advance(1.0 / 60.0);
        scene.RunFrame();
        for (size_t i = 0; i < bikes.size(); ++i) {
            engine::Vec3 moved = bikes[i]->GetNode().GetPosition() - starts[i];
            // Height is left out, so settling on the suspension does not count as creeping.
            moved.y = 0.0f;
            // Keeps the largest distance and not the last one, so a bike that rolls away and comes
            // back is still noticed.
            farthest[i] = std::max(farthest[i], glm::length(moved));
        }
    }
    for (size_t i = 0; i < bikes.size(); ++i) {
        const std::string& name = bikes[i]->GetNode().GetName();
        EXPECT_LT(farthest[i], 0.3f) << name;
        const auto* body = bikes[i]->GetNode().GetComponentInChildren<engine::physics::Rigidbody>();
        ASSERT_NE(body, nullptr) << name;
        EXPECT_LT(glm::length(body->GetVelocity()), 0.5f) << name;
        // An up vector with y above 0.99 leans less than about 8 degrees, so a bike that has
        // fallen over fails here.
        EXPECT_GT(bikes[i]->GetNode().GetUp().y, 0.99f) << name;
    }
}

// The test runs once per value. Three seconds span about 171 steps at 0.0175 but only 60 at 0.05,
// where contacts and springs are hardest to keep steady.
INSTANTIATE_TEST_SUITE_P(Steps, RosterStanding, ::testing::Values(0.0175f, 0.02f, 0.04f, 0.05f));

}  // namespace
}  // namespace openmoto
