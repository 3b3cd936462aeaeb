/*
 * Checks the mission catalogue from three sides: the shipped file makes sense as a game, damaged
 * text is read as far as it can be, and the running game takes over what was loaded. A catalogue
 * holds modes with their missions, and beside them a list of spawns with the same mode and mission
 * indices. Stored progress goes by those indices as well, which is why several tests insist that
 * entries keep their places. Places in the shipped missions are measured against the street centre
 * lines of the shipped maps.
 */
#include "../core/GameWorld.h"
#include "MissionFixture.h"

#include "engine/core/Node.h"
#include "game/core/GameManager.h"
#include "game/maps/MapFile.h"
#include "game/missions/MissionCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

namespace openmoto::test {
namespace {

const std::filesystem::path kContent = OPENMOTO_CONTENT_DIR;

// Reads the file anew on each call, so a test may keep or change its copy without touching
// another's. A file that cannot be read gives a catalogue without modes, not an error.
MissionCatalogue Shipped() {
    return MissionCatalogue::Load(kContent / MissionCatalogue::kFileName);
}

/// Metres across the ground from `p` to the nearest street centre line of the map.
float DistanceToStreet(const MapData& map, const engine::Vec3& p) {
    // Only x and z are taken, so a point high above a street still counts as lying on it.
    const engine::Vec2 q(p.x, p.z);
    // Stays infinite if the map has no centre line of two points or more, and the callers' upper
    // limit then fails.
    float best = std::numeric_limits<float>::infinity();
    for (const RoadGraph::Street& street : map.Roads.Streets) {
        // Written as i + 1 < size because size() - 1 would wrap to a huge number for an empty
        // centre line.
        for (size_t i = 0; i + 1 < street.CentreLine.size(); ++i) {
            const engine::Vec2 a(street.CentreLine[i].x, street.CentreLine[i].z);
            const engine::Vec2 b(street.CentreLine[i + 1].x, street.CentreLine[i + 1].z);
            const engine::Vec2 ab = b - a;
            // Finds the nearest point of the segment, held between its ends. For a = (0, 0), b =
            // (10, 0) and q = (13, 4), t is 130 / 100, clamped to 1, and the distance is 5,
            // measured from b. The lower bound on the divisor avoids dividing by zero when both
            // ends coincide; t is then 0.
            const float t =
                glm::clamp(glm::dot(q - a, ab) / glm::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
            best = std::min(best, glm::length(q - (a + ab * t)));
        }
    }
    return best;
}

TEST(ShippedCatalogue, HasTwoPlayableModes) {
    const MissionCatalogue catalogue = Shipped();
    ASSERT_EQ(catalogue.Modes.size(), 2u);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(catalogue.Problems().empty()) << catalogue.Problems().front();
    for (const ModeData& mode : catalogue.Modes) {
        EXPECT_FALSE(mode.ModeName.empty());
        ASSERT_GE(mode.Missions.size(), 5u);
        // The first mission of a mode is open to a new player; requirements never fall.
        EXPECT_EQ(mode.Missions.front().StarsRequired, 0) << mode.ModeName;
        for (size_t i = 1; i < mode.Missions.size(); ++i) {
            EXPECT_GE(mode.Missions[i].StarsRequired, mode.Missions[i - 1].StarsRequired)
                << mode.Missions[i].MissionName;
            // Each requirement can be met from the missions before it (3 stars each).
            EXPECT_LE(mode.Missions[i].StarsRequired, static_cast<int32_t>(3 * i))
                << mode.Missions[i].MissionName;
        }
    }
}

/// The start points, destinations and collectables lie on the streets of their maps, so a
/// map that is generated again with other streets shows here.
TEST(ShippedCatalogue, EveryPlaceLiesOnAStreetOfItsMap) {
    const MissionCatalogue catalogue = Shipped();
    // A mission's MapId is used as an index into this list, so the files must be loaded in the
    // order of their ids.
    std::vector<MapData> maps;
    for (const char* file : {"maps/map0.omap", "maps/map1.omap"}) {
        std::optional<MapData> map = MapFile::Load(kContent / file);
        ASSERT_TRUE(map.has_value()) << file;
        maps.push_back(std::move(*map));
    }
    constexpr float kStreetHalfWidth = 8.0f;  // metres from the centre line
    for (size_t m = 0; m < catalogue.Modes.size(); ++m) {
        for (size_t i = 0; i < catalogue.Modes[m].Missions.size(); ++i) {
            const MissionData& mission = catalogue.Modes[m].Missions[i];
            SCOPED_TRACE(mission.MissionName);
            // A negative MapId becomes a huge number in the cast, so this one comparison catches
            // ids that are too low as well as too high.
            ASSERT_LT(static_cast<size_t>(mission.MapId), maps.size());
            const MapData& map = maps[static_cast<size_t>(mission.MapId)];
            // Spawns are found by the same mode and mission index as the mission. The ASSERT
            // guards the access to the optional on the next line.
            ASSERT_TRUE(catalogue.Spawns[m][i].has_value());
            EXPECT_LT(DistanceToStreet(map, catalogue.Spawns[m][i]->Position), kStreetHalfWidth);
            // The target is checked for this type only; missions of other types may leave it
            // anywhere.
            if (mission.MissionType == MissionTypes::DriveToDestination) {
                EXPECT_LT(DistanceToStreet(map, mission.TargetLocation), kStreetHalfWidth);
            }
            for (const engine::Vec3& item : mission.ItemSpawnLocations) {
                EXPECT_LT(DistanceToStreet(map, item), kStreetHalfWidth);
            }
        }
    }
}

TEST(MissionCatalogueFile, AnUnreadableFileGivesNoModes) {
    // In turn: no text, text that breaks off, a list where an object is expected, the key in the
    // wrong case, and a single mode where a list of modes is expected.
    const char* texts[] = {
        "", "{\"Modes\": [", "[1, 2]", "{\"modes\": []}", "{\"Modes\": {\"ModeName\": \"A\"}}",
    };
    for (const char* text : texts) {
        EXPECT_TRUE(MissionCatalogue::FromJson(text).Modes.empty()) << text;
    }
    // A missing file ends the same way as one that cannot be parsed.
    EXPECT_TRUE(MissionCatalogue::Load(kContent / "missions/absent.json").Modes.empty());
}

// Damaged entries become empty ones and are not removed. If the 7 or the "second" were dropped,
// every later entry would move down by one and the progress stored under its index would go to
// another mission. Bad single values fall back to a default or are left out, while the good ones
// beside them are kept.
TEST(MissionCatalogueFile, DamagedEntriesKeepTheirPlacesSoProgressStaysWithItsMission) {
    const MissionCatalogue catalogue = MissionCatalogue::FromJson(R"({"Modes": [
        7,
        {"ModeName": "B", "Missions": [
            {"MissionName": "first", "MissionType": "Collect", "MapId": "north",
             "StarsRequired": -2, "TimesForStarRewards": [90, "fast", 60],
             "ItemSpawnLocations": [[1, 2, 3], [4, 5], [6, 7, 8]],
             "AIVehicleColour": [2, 0, 0], "Spawn": {"Position": [1, 2, 3], "Yaw": 45}},
            "second",
            {"MissionName": "third", "MissionType": "Wheelie", "TargetDamage": 50,
             "Spawn": {"Position": [1, 2]}},
            {"MissionName": "fourth", "MissionType": 17, "BlacklistedTrafficPrefabIds": [1, -1, 4]}
        ]}
    ]})");
    ASSERT_EQ(catalogue.Modes.size(), 2u);
    // The 7 stands as a mode without missions, which keeps mode "B" at index 1.
    EXPECT_TRUE(catalogue.Modes[0].Missions.empty());
    const auto& missions = catalogue.Modes[1].Missions;
    ASSERT_EQ(missions.size(), 4u);
    ASSERT_EQ(catalogue.Spawns[1].size(), 4u);

    const MissionData& first = missions[0];
    // Text where a number is expected gives 0, and the negative star requirement is raised to 0.
    EXPECT_EQ(first.MapId, 0);
    EXPECT_EQ(first.StarsRequired, 0);
    // Unusable list elements are left out and the rest close up, so the list gets shorter: "fast"
    // here and the pair [4, 5] below are gone.
    EXPECT_EQ(first.TimesForStarRewards, (std::vector<float>{90.0f, 60.0f}));
    EXPECT_EQ(first.ItemSpawnLocations,
              (std::vector<engine::Vec3>{engine::Vec3(1, 2, 3), engine::Vec3(6, 7, 8)}));
    // The red value of 2 is out of range, and the whole colour falls back to white instead of
    // being clamped.
    EXPECT_EQ(first.AIVehicleColour, engine::Color::White());
    EXPECT_EQ(catalogue.Spawns[1][0], (MissionSpawnPoint{engine::Vec3(1, 2, 3), 45.0f}));

    // The bare text "second" does not become the mission's name; the entry is an empty mission
    // that holds its place.
    EXPECT_EQ(missions[1].MissionName, "");
    EXPECT_EQ(missions[2].MissionName, "third");
    // An unknown type name falls back to Collect, while the damage target in the same entry is
    // still read.
    EXPECT_EQ(missions[2].MissionType, MissionTypes::Collect);
    EXPECT_EQ(missions[2].TargetDamage, 50.0f);
    // A position of two numbers gives no spawn at all, rather than one with a coordinate filled
    // in.
    EXPECT_FALSE(catalogue.Spawns[1][2].has_value());
    // A number is kept as it is: the type is stored as int.
    EXPECT_EQ(static_cast<int32_t>(missions[3].MissionType), 17);
    // The negative id is left out and the others keep their order.
    EXPECT_EQ(missions[3].BlacklistedTrafficPrefabIds, (std::vector<int32_t>{1, 4}));

    // Each unplayable mission is named.
    const std::vector<std::string> problems = catalogue.Problems();
    // Looks for a part of any one message, so neither the order of the problems nor the text
    // around them matters. Missions are counted from 0 in the messages.
    auto mentions = [&](const std::string& what) {
        return std::any_of(problems.begin(), problems.end(),
                           [&](const std::string& p) { return p.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(mentions("mission 1 (\"\"): has no name"));
    EXPECT_TRUE(mentions("mission 2 (\"third\"): has no start point"));
    EXPECT_TRUE(mentions("mission 3 (\"fourth\"): type 17"));
    // Once "fast" is left out the times are 90 and 60, which is a valid pair, so no complaint
    // about star times is due.
    EXPECT_FALSE(mentions("\"first\"): is rated by time"));
}

// Both times must be above zero and the second may not be longer than the first. Equal times pass,
// as [60, 60] shows.
TEST(MissionCatalogueFile, TimeRatedMissionsNeedTwoOrderedStarTimes) {
    struct Case {
        const char* times;
        bool fine;
    };
    const Case cases[] = {
        {"[90, 60]", true}, {"[60, 60]", true}, {"[60, 90]", false},
        {"[90]", false},    {"[90, 0]", false}, {"[]", false},
    };
    for (const Case& c : cases) {
        // The other fields are filled in well enough to raise no problem of their own, so the
        // result depends on the star times alone.
        const std::string text =
            std::string(R"({"Modes": [{"Missions": [{"MissionName": "m", "MissionType":
            "FollowDestroy", "TargetDamage": 10, "AIVehicleTemplate": "Van",
            "Spawn": {"Position": [0, 0, 0]}, "TimesForStarRewards": )") +
            c.times + "}]}]}";
        EXPECT_EQ(MissionCatalogue::FromJson(text).Problems().empty(), c.fine) << c.times;
    }
}

// Writes the shipped catalogue as JSON, reads that back and compares each mission. The sizes are
// asserted first because the loops index both catalogues with the same numbers.
TEST(MissionCatalogueFile, WhatItWritesReadsBackTheSame) {
    const MissionCatalogue shipped = Shipped();
    const MissionCatalogue again = MissionCatalogue::FromJson(shipped.ToJson());
    ASSERT_EQ(again.Modes.size(), shipped.Modes.size());
    // Compares the optionals too, so a mission without a start point must come back without one.
    EXPECT_EQ(again.Spawns, shipped.Spawns);
    for (size_t m = 0; m < shipped.Modes.size(); ++m) {
        EXPECT_EQ(again.Modes[m].ModeName, shipped.Modes[m].ModeName);
        ASSERT_EQ(again.Modes[m].Missions.size(), shipped.Modes[m].Missions.size());
        for (size_t i = 0; i < shipped.Modes[m].Missions.size(); ++i) {
            // The comparisons are exact, floats included, so the JSON must carry enough digits to
            // restore the same values.
            const MissionData& a = again.Modes[m].Missions[i];
            const MissionData& b = shipped.Modes[m].Missions[i];
            EXPECT_EQ(a.MissionName, b.MissionName);
            EXPECT_EQ(a.MapId, b.MapId);
            EXPECT_EQ(a.MissionBrief, b.MissionBrief);
            EXPECT_EQ(a.ObjectiveBarText, b.ObjectiveBarText);
            EXPECT_EQ(a.MiniBrief, b.MiniBrief);
            EXPECT_EQ(a.MissionType, b.MissionType);
            EXPECT_EQ(a.StarsRequired, b.StarsRequired);
            EXPECT_EQ(a.TimesForStarRewards, b.TimesForStarRewards);
            EXPECT_EQ(a.BlacklistedTrafficPrefabIds, b.BlacklistedTrafficPrefabIds);
            EXPECT_EQ(a.TargetLocation, b.TargetLocation);
            EXPECT_EQ(a.ItemSpawnLocations, b.ItemSpawnLocations);
            EXPECT_EQ(a.ItemSpawnTemplate, b.ItemSpawnTemplate);
            EXPECT_EQ(a.AIVehicleTemplate, b.AIVehicleTemplate);
            EXPECT_EQ(a.AIVehicleColour, b.AIVehicleColour);
            EXPECT_EQ(a.TargetDamage, b.TargetDamage);
        }
    }
}

/// Progress stored while the catalogue was whole outlives a run with a damaged one, even
/// when that run saves every slot.
TEST_F(MissionWorld, ARunWithoutACatalogueKeepsTheStoredProgress) {
    missions.SetActiveMission(1, 1);
    missions.SetStarRating(1, 1, 2, false);
    // Taken after the rating is set, so the comparison at the end covers real progress and not
    // just empty slots.
    const std::vector<ModeStore> before = StoredModes();

    // The modes are moved aside so that the very same ones can be put back after the damaged run.
    std::vector<ModeData> whole = std::move(missions.Modes);
    missions.Modes = MissionCatalogue::FromJson("{\"Modes\": [").Modes;
    // The second save manager is made while the mode list is already empty, as it would be in a
    // run that starts with a broken file.
    auto damagedRun = MakeSave();
    SaveDataManager::Instance = damagedRun.get();
    // With no modes there is nothing to count, although the stored stars still exist.
    EXPECT_EQ(missions.GetObtainedStarCount(), 0);
    missions.SetActiveMission(1, 1);  // nothing to start
    damagedRun->SaveData();

    missions.Modes = std::move(whole);
    // Points back to the fixture's manager before the local one is destroyed at the end of the
    // test.
    SaveDataManager::Instance = save.get();
    EXPECT_EQ(StoredModes(), before);
}

// Loads the whole game and compares its managers with a separate reading of the file: missions,
// spawn nodes and save slots must have the same shape, index by index.
TEST(GameSceneMissions, TheCatalogueLoadsAndItsStartsReachTheGameManager) {
    GameWorld world;
    ASSERT_TRUE(world.LoadGame());
    world.Frames(2);
    ASSERT_NE(MissionManager::Instance, nullptr);
    ASSERT_NE(GameManager::Instance, nullptr);
    const MissionCatalogue shipped = Shipped();
    const auto& modes = MissionManager::Instance->Modes;
    ASSERT_EQ(modes.size(), shipped.Modes.size());
    const auto& spawns = GameManager::Instance->SpawnPositions.MissionSpawns;
    ASSERT_EQ(spawns.size(), modes.size());
    for (size_t m = 0; m < modes.size(); ++m) {
        ASSERT_EQ(spawns[m].MissionSpawn.size(), modes[m].Missions.size());
        ASSERT_EQ(SaveDataManager::Instance->PlayerModes[m].Missions.size(),
                  modes[m].Missions.size());
        for (size_t i = 0; i < modes[m].Missions.size(); ++i) {
            const engine::Node* node = spawns[m].MissionSpawn[i].Get();
            ASSERT_NE(node, nullptr);
            // Reads the optional without a check, relying on every shipped mission having a start
            // point, which EveryPlaceLiesOnAStreetOfItsMap asserts.
            const MissionSpawnPoint& point = *shipped.Spawns[m][i];
            EXPECT_NEAR(glm::distance(node->GetPosition(), point.Position), 0.0f, 1e-3f);
            // Compares the direction the node faces and not the quaternion itself, since two
            // quaternions of opposite sign mean the same rotation. Yaw is in degrees from +z
            // towards +x: 0 gives (0, 0, 1) and 90 gives (1, 0, 0).
            const engine::Vec3 heading = node->GetRotation() * engine::Vec3(0.0f, 0.0f, 1.0f);
            EXPECT_NEAR(heading.x, std::sin(glm::radians(point.Yaw)), 1e-4f);
            EXPECT_NEAR(heading.z, std::cos(glm::radians(point.Yaw)), 1e-4f);
        }
    }
}

}  // namespace
}  // namespace openmoto::test
