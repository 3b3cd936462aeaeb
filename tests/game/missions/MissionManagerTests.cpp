/*
 * Checks mission progress from two sides: the records the manager changes in memory, and what a
 * second save manager then loads from the same store. A test usually sets up records or the active
 * mission directly, calls the manager, and compares ids, counters, ratings and the number of
 * mission-select refreshes. Ids reach both a catalogue and the save records, so several tests make
 * the two disagree or take the save manager away. The last group needs no saves: it builds a small
 * physics scene and checks how collectables are dropped onto the ground beneath them.
 */
#include "MissionFixture.h"

#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

namespace openmoto::test {
namespace {

using Types = MissionTypes;

TEST_F(MissionWorld, StarTotalsAddTheCatalogueMissionsOfEachMode) {
    EXPECT_EQ(missions.GetObtainedStarCount(0), 0);
    EXPECT_EQ(missions.GetObtainedStarCount(1), 0);
    EXPECT_EQ(missions.GetObtainedStarCount(), 0);

    // Ratings are written straight into the records, so this test does not depend on the rules of
    // SetStarRating.
    Record(0, 0).StarRating = 3;
    Record(0, 2).StarRating = 2;
    Record(1, 1).StarRating = 1;
    // Records beyond the catalogue (a mission or a mode since taken out) do not count.
    save->PlayerModes[0].Missions.emplace_back(true, 1, 0, 1, 3);
    // The new mode record gets index 2, while the catalogue ends at mode 1.
    save->PlayerModes.emplace_back().Missions.emplace_back(true, 1, 0, 1, 3);

    // Mode 0 gives 3 + 2 = 5 and mode 1 gives 1. Had the surplus records counted, mode 0 would
    // read 8 and the grand total 12.
    EXPECT_EQ(missions.GetObtainedStarCount(0), 5);
    EXPECT_EQ(missions.GetObtainedStarCount(1), 1);
    EXPECT_EQ(missions.GetObtainedStarCount(), 6);
    EXPECT_EQ(missions.GetObtainedStarCount(2), 0);
    EXPECT_EQ(missions.GetObtainedStarCount(-1), 0);
}

TEST_F(MissionWorld, ARatingOnlyRisesUnlessForced) {
    struct Case {
        int32_t stored;
        int32_t rating;
        bool force;
        int32_t expected;
        // One flag covers both effects, because a rating update either saves and refreshes the
        // selection screen or does neither.
        bool savedAndRefreshed;
    };
    const Case cases[] = {
        {0, 1, false, 1, true},                            // first completion
        {1, 3, false, 3, true},  {2, 1, false, 2, false},  // completing again with fewer stars
        {2, 2, false, 2, false}, {3, 1, true, 1, true},    // forced lowers
        {2, 2, true, 2, true},   // forced stores and saves even the same rating
        {1, 7, false, 3, true},  // out of range: clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", new " << c.rating
                                        << (c.force ? ", forced" : ""));
        Record(1, 0).StarRating = c.stored;
        // Puts the starting rating into the store as well, so the stored value checked later is
        // known even when the update does not save.
        save->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Modes);
        // A change nobody saved: it reaches the store only if the rating update saves.
        Record(0, 1).TotalFails += 1;
        // Cleared just before the call, so refreshes from earlier cases are not counted.
        selectRefreshes = 0;

        missions.SetStarRating(1, 0, c.rating, c.force);

        EXPECT_EQ(missions.GetStarRating(1, 0), c.expected);
        const std::vector<ModeStore> stored = StoredModes();
        // Memory is one fail ahead of the store until the mode records are saved. Equal counts
        // therefore prove a save, even in the forced 2 to 2 case where the rating itself shows
        // nothing.
        EXPECT_EQ(stored[0].Missions[1].TotalFails == Record(0, 1).TotalFails, c.savedAndRefreshed);
        EXPECT_EQ(stored[1].Missions[0].StarRating, c.savedAndRefreshed ? c.expected : c.stored);
        EXPECT_EQ(selectRefreshes, c.savedAndRefreshed ? 1 : 0);
    }
}

TEST_F(MissionWorld, StartsCountAttemptsAndCompletionsCountPassesAllSavedAtOnce) {
    EXPECT_FALSE(missions.HasAttemptedAnyMissions());

    missions.SetActiveMission(1, 1);
    // Choosing the mission that is already active counts as another start, which is why the
    // attempts below come to 2.
    missions.SetActiveMission(1, 1);
    // Without ids the counters apply to the active mission, here mission 1 of mode 1. The fail
    // below names its mission and leaves the active one alone.
    missions.IncTotalPasses();
    missions.IncTotalFails(0, 2);

    EXPECT_EQ(missions.ActiveModeId(), 1);
    EXPECT_EQ(missions.ActiveMissionId(), 1);
    EXPECT_EQ(missions.GetTotalAttempts(), 2);
    EXPECT_EQ(missions.GetTotalPasses(), 1);
    EXPECT_EQ(missions.GetTotalFails(0, 2), 1);
    EXPECT_EQ(missions.GetMassTotalAttempts(), 2);
    EXPECT_TRUE(missions.HasAttemptedAnyMissions());
    EXPECT_FALSE(missions.GetIsMissionCompleted());  // passes are not completion flags
    const std::vector<ModeStore> stored = StoredModes();
    // The arguments are completed flag, passes, fails, attempts and rating. The records come from
    // a freshly loaded manager, so they show what was really stored.
    EXPECT_EQ(stored[1].Missions[1], MissionStore(false, 1, 0, 2, 0));
    EXPECT_EQ(stored[0].Missions[2], MissionStore(false, 0, 1, 0, 0));
}

TEST_F(MissionWorld, IdsOutsideTheCatalogueChangeNothing) {
    missions.SetActiveMission(0, 2);
    // Copied after the valid choice above, whose one attempt is therefore part of the expected
    // state.
    const std::vector<ModeStore> before = save->PlayerModes;

    missions.SetActiveMission(0, 3);  // one past the mode's last mission
    missions.SetActiveMission(2, 0);
    missions.SetActiveMode(-1);
    missions.IncTotalPasses(1, 2);
    // Forcing lifts the rule that ratings only rise, but not the check of the ids.
    missions.SetStarRating(-1, 0, 3, true);

    EXPECT_EQ(missions.ActiveModeId(), 0);
    EXPECT_EQ(missions.ActiveMissionId(), 2);
    EXPECT_EQ(save->PlayerModes, before);
    EXPECT_EQ(selectRefreshes, 0);
    EXPECT_EQ(missions.GetMissionData(0, 3), nullptr);
    EXPECT_EQ(missions.GetStarRating(5, 5), 0);
    EXPECT_EQ(missions.GetStarsRequired(0, -1), 0);
}

TEST_F(MissionWorld, WithoutASaveManagerQueriesReadZeroAndCountersDoNothing) {
    // Only the published pointer is cleared. The fixture still owns the save manager and destroys
    // it as usual.
    SaveDataManager::Instance = nullptr;
    missions.SetActiveMission(0, 1);
    missions.IncTotalPasses();
    // The active ids live in the mission manager, so choosing a mission works even though its
    // attempt cannot be recorded.
    EXPECT_EQ(missions.ActiveMissionId(), 1);
    EXPECT_EQ(missions.GetMissionStore(), nullptr);
    EXPECT_EQ(missions.GetTotalAttempts(), 0);
    EXPECT_FALSE(missions.HasAttemptedAnyMissions());
    EXPECT_EQ(missions.GetStarsRequired(), 1);  // the catalogue still answers
}

TEST_F(MissionWorld, SetActiveModeLeavesTheMissionAndItsAttempts) {
    missions.SetActiveMission(0, 2);
    missions.SetActiveMode(1);
    EXPECT_EQ(missions.ActiveModeId(), 1);
    // Mode and mission ids are set independently, so the pair may name nothing: mode 1 has just
    // missions 0 and 1. Code that uses the active ids has to cope with that.
    EXPECT_EQ(missions.ActiveMissionId(), 2);
    EXPECT_EQ(missions.GetMassTotalAttempts(), 1);
}

TEST_F(MissionWorld, TheActiveMissionsBlacklistKeepsTrafficOut) {
    // Mode 0 mission 0 is active from the start, and its list is empty.
    for (int32_t id : {-1, 0, 1, 2, 5, 1000}) {
        EXPECT_FALSE(missions.IsCarBlacklisted(id)) << id;
    }
    missions.SetActiveMission(0, 2);
    EXPECT_TRUE(missions.IsCarBlacklisted(2));
    EXPECT_TRUE(missions.IsCarBlacklisted(5));
    EXPECT_FALSE(missions.IsCarBlacklisted(3));
    // Still the last chosen mission after it ended, during a free ride.
    missions.IsActiveInMission = false;
    missions.IsActiveFreeplay = true;
    EXPECT_TRUE(missions.IsCarBlacklisted(5));

    // With no modes at all, the starting ids point at no mission, and nothing is blacklisted.
    MissionManager empty;
    EXPECT_FALSE(empty.IsCarBlacklisted(0));
}

TEST(MissionColour, ByType) {
    struct Case {
        int32_t type;
        engine::Color colour;
    };
    const Case cases[] = {
        {0, {1.0f, 0.78f, 0.31f, 0.51f}},  {1, {1.0f, 0.31f, 0.98f, 0.51f}},
        {2, {1.0f, 0.31f, 0.31f, 0.51f}},  {3, {0.31f, 0.71f, 1.0f, 0.51f}},
        {4, {0.33f, 1.0f, 0.31f, 0.51f}},  {5, {1.0f, 1.0f, 0.0f, 0.51f}},
        {6, engine::Color::White()},       {-1, engine::Color::White()},
        {1 << 30, engine::Color::White()},
    };
    // Types are kept as plain numbers and cast here, so values with no colour of their own can be
    // tried too. They fall back to white.
    for (const Case& c : cases) {
        EXPECT_EQ(MissionManager::GetMissionColour(static_cast<Types>(c.type)), c.colour) << c.type;
    }
}

TEST_F(MissionWorld, ColourOfAMissionAndOfTheActiveOne) {
    missions.Modes[1].Missions[0].MissionType = static_cast<Types>(9);
    EXPECT_EQ(missions.GetMissionColour(1, 0), engine::Color::White());
    EXPECT_EQ(missions.GetMissionColour(1, 1), MissionManager::GetMissionColour(Types::Escort));
    EXPECT_EQ(missions.GetMissionColour(7, 0), engine::Color::White());
    missions.SetActiveMission(0, 1);
    EXPECT_EQ(missions.GetMissionColour(), MissionManager::GetMissionColour(Types::FollowNear));
}

/// A 100 m square ground at height 0 with a trigger (water) box floating above one corner.
class AlignmentWorld : public ::testing::Test {
protected:
    AlignmentWorld() {
        // Add hands out references into this vector. The reserved room keeps the first one valid
        // when a second mission is added; a third could move them.
        missions.Modes.emplace_back().Missions.reserve(2);
        engine::Node* ground = scene.CreateNode("Ground");
        // The box is 1 m thick and centred at -0.5, which puts its top at height 0.
        ground->SetPosition(engine::Vec3(0.0f, -0.5f, 0.0f));
        ground->AddComponent<engine::physics::BoxCollider>(engine::Vec3(100.0f, 1.0f, 100.0f));
        engine::Node* water = scene.CreateNode("Water");
        // Centred at height 1 and 2 m tall, the box spans heights 0 to 2, so a ray from the
        // collectable at 2.5 meets it before the ground.
        water->SetPosition(engine::Vec3(40.0f, 1.0f, 40.0f));
        water->AddComponent<engine::physics::BoxCollider>(engine::Vec3(10.0f, 2.0f, 10.0f))
            ->SetTrigger(true);
        physics.SyncTransforms();
    }

    MissionData& Add(int32_t mapId, std::vector<engine::Vec3> locations) {
        MissionData& mission = missions.Modes.at(0).Missions.emplace_back();
        mission.MapId = mapId;
        mission.ItemSpawnLocations = std::move(locations);
        return mission;
    }

    engine::ManualClock clock;
    // The scene points to the clock and the physics world refers to the scene, so this order of
    // declaration makes each outlive its user.
    engine::Scene scene{&clock};
    engine::physics::PhysicsWorld physics{scene};
    MissionManager missions;
};

TEST_F(AlignmentWorld, CollectablesSettleOnTheGroundOfTheirMapOnly) {
    using engine::Vec3;
    MissionData& map0 = Add(0, {
                                   Vec3(1.0f, 2.0f, 1.0f),    // just above: settles
                                   Vec3(2.0f, -1.0f, 2.0f),   // sunk under: the ray starts above
                                   Vec3(3.0f, 25.0f, 3.0f),   // in reach of the short ray
                                   Vec3(4.0f, 40.0f, 4.0f),   // out of its reach
                                   Vec3(200.0f, 2.0f, 0.0f),  // nothing below
                                   Vec3(40.0f, 2.5f, 40.0f),  // in the water: ground below
                               });
    MissionData& map1 = Add(1, {Vec3(5.0f, 100.0f, 5.0f)});
    const MissionData map1Before = map1;

    // Points 0, 1, 2 and 5 find ground; the two that miss are not counted.
    EXPECT_EQ(missions.FixCollectableAlignmentsMap0(physics), 4);
    const auto& p = map0.ItemSpawnLocations;
    // Settled collectables hover 1.5 above the ground they hit, and x and z stay as they were.
    EXPECT_NEAR(p[0].y, 1.5f, 1e-3f);
    EXPECT_NEAR(p[1].y, 1.5f, 1e-3f);
    EXPECT_NEAR(p[2].y, 1.5f, 1e-3f);
    EXPECT_EQ(p[3], Vec3(4.0f, 40.0f, 4.0f));
    EXPECT_EQ(p[4], Vec3(200.0f, 2.0f, 0.0f));
    // Resting on the trigger box, whose top is at 2, would have given 3.5. The ray has to pass
    // through triggers.
    EXPECT_NEAR(p[5].y, 1.5f, 1e-3f);
    EXPECT_EQ(p[0].x, 1.0f);
    EXPECT_EQ(p[0].z, 1.0f);
    EXPECT_EQ(map1.ItemSpawnLocations, map1Before.ItemSpawnLocations);

    // The long ray of map 1 reaches from far higher up.
    EXPECT_EQ(missions.FixCollectableAlignmentsMap1(physics), 1);
    EXPECT_NEAR(map1.ItemSpawnLocations[0].y, 1.5f, 1e-3f);
}

}  // namespace
}  // namespace openmoto::test
