/*
 * Checks that a map survives being turned into bytes, or saved to disk, and read back, and that
 * unusable input is refused. Each test starts from the same hand-made map and then changes its
 * fields, its encoded bytes or its saved file before reading it. Refusals come in two layers:
 * first the bytes themselves (start, version, length, damage), then whether the decoded content
 * fits together. The last test leaves files aside and checks how terrain heights are looked up
 * between samples and across the map's edges.
 */
#include "game/maps/MapFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace openmoto {
namespace {

using engine::Vec3;

/// A small map with one of everything: two junctions on the wrapped edge, a street.
MapData SmallMap() {
    MapData map;
    map.MapId = 3;
    map.Name = "Small";
    map.Seed = 42;
    // Four samples of 25 m span 100 m, the same as Roads.MapSize below. The two must agree: with
    // 20 m cells the terrain covers only 80 m and decoding refuses the map.
    map.Terrain.Samples = 4;
    map.Terrain.Cell = 25.0f;
    // 16 entries are 4 x 4 samples. Heights climb from 0 to 3.75 m in steps of 0.25 m, so no two
    // samples are equal and a misplaced one shows.
    for (int i = 0; i < 16; ++i) {
        map.Terrain.Heights.push_back(0.25f * static_cast<float>(i));
        map.Terrain.Kinds.push_back(static_cast<GroundKind>(i % 3));
    }
    map.Roads.MapSize = 100.0f;
    // Partner is an index into this same list. Junctions 0 and 1 face each other across the 100 m
    // map, at x = -50 and x = 50, and name one another; the inner junction has no partner and
    // holds -1.
    map.Roads.Junctions = {{Vec3(-50.0f, 1.0f, 0.0f), true, 1},
                           {Vec3(50.0f, 1.0f, 0.0f), true, 0},
                           {Vec3(0.0f, 2.0f, 0.0f), false, -1}};
    RoadGraph::Street street;
    // From and To are indices into Junctions, and the centre line below runs from the position of
    // junction 0 to that of junction 2.
    street.From = 0;
    street.To = 2;
    street.CentreLine = {Vec3(-50.0f, 1.0f, 0.0f), Vec3(-25.0f, 1.5f, 0.0f),
                         Vec3(0.0f, 2.0f, 0.0f)};
    // The two lane counts differ, so a reader that swapped them would fail the round trip.
    street.LanesForward = 2;
    street.LanesBackward = 0;
    street.Kind = "ramp";
    map.Roads.Streets.push_back(street);
    map.Buildings.push_back(
        {{10.0f, 20.0f}, 30.0f, {12.0f, 9.0f}, -1.0f, 15.0f, 0xABCDEF, 2, 1, true});
    map.Trees.push_back({Vec3(5.0f, 1.0f, 5.0f), 1.2f});
    map.Lights.push_back({Vec3(1.0f, 0.0f, 2.0f), 90.0f});
    map.Barriers.push_back({MapBarrier::Type::Railing, {Vec3(0.0f), Vec3(4.0f, 0.0f, 0.0f)}});
    map.Water.push_back({Vec3(0.0f, -5.0f, 40.0f), Vec3(100.0f, 10.0f, 20.0f), 15.0f});
    map.Spawns.push_back({Vec3(-30.0f, 1.4f, 0.0f), 90.0f});
    map.Lanes.MapSize = 100.0f;
    LaneNetworkDescription::LaneDesc lane;
    // The round trip compares Points as a whole, so the zero third point must come back too,
    // although ControlPointCount is 1.
    lane.Points = {Vec3(-50.0f, 1.0f, 1.0f), Vec3(-30.0f, 1.2f, 1.0f), Vec3(0.0f),
                   Vec3(0.0f, 2.0f, 1.0f)};
    lane.ControlPointCount = 1;
    // Only entry 2 is set, which lets the comparison notice a direction that comes back under
    // another index.
    lane.CachedDir[2] = engine::MakeQuat(0.0f, 0.7071068f, 0.0f, 0.7071068f);
    lane.CachedLength = 50.5f;
    lane.DontWaitForThisLane = true;
    lane.JointLanes = {JointLaneData(1, 0), JointLaneData(0, 0)};
    // The braces copy the lane into the road, so the changes made to it below reach the second
    // road only. The id -1 is the lowest that decoding accepts.
    map.Lanes.Roads.push_back({"Street 0 forward", -1, {lane}});
    // The second road gets an empty joint list and the other waiting flag, so both a filled and an
    // empty list are written, and flags mixed up on reading would show.
    lane.JointLanes.clear();
    lane.WaitForClearIntersection = true;
    lane.DontWaitForThisLane = false;
    map.Lanes.Roads.push_back({"Junction 0", 0, {lane}});
    return map;
}

// Encodes, decodes and compares field by field, then encodes the result again and compares the
// bytes. The size checks are ASSERTs because the lines after them index into those lists.
TEST(MapFile, KeepsEverythingThroughEncodeAndDecode) {
    const MapData map = SmallMap();
    const std::vector<uint8_t> bytes = MapFile::Encode(map);
    std::string error;
    const auto back = MapFile::Decode(bytes, &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->MapId, 3);
    EXPECT_EQ(back->Name, "Small");
    EXPECT_EQ(back->Seed, 42u);
    // Heights are kept to the centimetre.
    for (size_t i = 0; i < map.Terrain.Heights.size(); ++i) {
        // Rounding to the nearest centimetre moves a height by half a centimetre at most, hence
        // 0.005.
        EXPECT_NEAR(back->Terrain.Heights[i], map.Terrain.Heights[i], 0.005f);
        EXPECT_EQ(back->Terrain.Kinds[i], map.Terrain.Kinds[i]);
    }
    ASSERT_EQ(back->Roads.Junctions.size(), 3u);
    EXPECT_TRUE(back->Roads.Junctions[0].OnEdge);
    EXPECT_EQ(back->Roads.Junctions[1].Partner, 0);
    ASSERT_EQ(back->Roads.Streets.size(), 1u);
    const RoadGraph::Street& s = back->Roads.Streets[0];
    // Compared exactly, without the tolerance that the terrain heights get.
    EXPECT_EQ(s.CentreLine, map.Roads.Streets[0].CentreLine);
    EXPECT_EQ(s.Kind, "ramp");
    EXPECT_EQ(s.LanesForward, 2);
    EXPECT_EQ(s.LanesBackward, 0);
    ASSERT_EQ(back->Buildings.size(), 1u);
    EXPECT_EQ(back->Buildings[0].Colour, 0xABCDEFu);
    EXPECT_EQ(back->Buildings[0].Style, 2);
    EXPECT_TRUE(back->Buildings[0].Shops);
    EXPECT_EQ(back->Barriers[0].Kind, MapBarrier::Type::Railing);
    EXPECT_FLOAT_EQ(back->Water[0].Yaw, 15.0f);
    EXPECT_EQ(back->Spawns[0].Position, map.Spawns[0].Position);
    ASSERT_EQ(back->Lanes.Roads.size(), 2u);
    EXPECT_FLOAT_EQ(back->Lanes.MapSize, 100.0f);
    for (size_t r = 0; r < 2; ++r) {
        const auto& road = back->Lanes.Roads[r];
        const auto& original = map.Lanes.Roads[r];
        EXPECT_EQ(road.Name, original.Name);
        EXPECT_EQ(road.IntersectionID, original.IntersectionID);
        ASSERT_EQ(road.Lanes.size(), 1u);
        const auto& lane = road.Lanes[0];
        const auto& was = original.Lanes[0];
        EXPECT_EQ(lane.Points, was.Points);
        EXPECT_EQ(lane.ControlPointCount, was.ControlPointCount);
        EXPECT_EQ(lane.CachedDir, was.CachedDir);
        EXPECT_FLOAT_EQ(lane.CachedLength, was.CachedLength);
        EXPECT_EQ(lane.WaitForClearIntersection, was.WaitForClearIntersection);
        EXPECT_EQ(lane.DontWaitForThisLane, was.DontWaitForThisLane);
        EXPECT_EQ(lane.JointLanes, was.JointLanes);
    }
    // The same map always makes the same bytes.
    EXPECT_EQ(MapFile::Encode(*back), bytes);
}

// A damaged, cut or foreign file is refused as a whole, with the reason.
TEST(MapFile, RefusesBadBytesWithAReason) {
    // The cases below capture these bytes by reference and copy them before changing anything, so
    // each one starts from an intact file.
    const std::vector<uint8_t> good = MapFile::Encode(SmallMap());
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", [] { return std::vector<uint8_t>{}; }, "not a map file"},
        {"a picture",
         [] {
             // These are 12 bytes, no more than in the cut header below, yet the expected reason
             // differs: a wrong start is reported ahead of a short length.
             return std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
         },
         "not a map file"},
        {"header cut", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 12); },
         "truncated header"},
        {"cut in half",
         [&] {
             return std::vector<uint8_t>(good.begin(),
                                         good.begin() + static_cast<long>(good.size() / 2));
         },
         "truncated"},
        {"a byte changed",
         [&] {
             auto b = good;
             // Flipping one bit changes the byte whatever its value was. The length stays the
             // same, so the change has to be noticed from the content.
             b[b.size() / 2] ^= 0x40;
             return b;
         },
         "damaged"},
        {"a newer version",
         [&] {
             auto b = good;
             // The byte at offset 8 carries the format version. The expected reason names the
             // version, not damage, so a reader can tell a file of another format from a broken
             // one. With 1, 2 and 4 refused, the version written here is 3.
             b[8] = 4;
             return b;
         },
         "format version 4"},
        // Version 1 files held no lane network; the game would ride them without traffic.
        {"an older version",
         [&] {
             auto b = good;
             b[8] = 1;
             return b;
         },
         "format version 1"},
        // Version 2 files held the lanes as JSON text.
        {"the version before",
         [&] {
             auto b = good;
             b[8] = 2;
             return b;
         },
         "format version 2"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(MapFile::Decode(c.bytes(), &error).has_value()) << c.name;
        // Only a part of the message is looked for, so the wording around it may change freely.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// Well-formed files whose content does not hold together are refused before anything uses
// their indices.
TEST(MapFile, RefusesInconsistentMaps) {
    struct Case {
        const char* name;
        std::function<void(MapData&)> spoil;
        const char* reason;
    };
    // Each entry breaks one rule of an otherwise good map. For example, To = 7 points past the
    // three junctions, whose indices run from 0 to 2.
    const Case cases[] = {
        {"street to a missing junction", [](MapData& m) { m.Roads.Streets[0].To = 7; },
         "junction that does not exist"},
        {"edge junction without partner", [](MapData& m) { m.Roads.Junctions[0].Partner = -1; },
         "partner"},
        {"street with one point", [](MapData& m) { m.Roads.Streets[0].CentreLine.resize(1); },
         "centre line"},
        {"no spawn", [](MapData& m) { m.Spawns.clear(); }, "spawn"},
        {"terrain smaller than the map", [](MapData& m) { m.Terrain.Cell = 20.0f; }, "terrain"},
        {"a lane curve of three control points",
         [](MapData& m) { m.Lanes.Roads[0].Lanes[0].ControlPointCount = 3; }, "cannot be read"},
        {"a lane length that is not a number",
         [](MapData& m) { m.Lanes.Roads[1].Lanes[0].CachedLength = std::nanf(""); },
         "cannot be read"},
        {"an intersection id below -1", [](MapData& m) { m.Lanes.Roads[1].IntersectionID = -2; },
         "cannot be read"},
    };
    for (const Case& c : cases) {
        // A fresh map for each case keeps one spoiled field from hiding the next.
        MapData map = SmallMap();
        c.spoil(map);
        std::string error;
        // Encode writes the spoiled map as it is, so the bytes are whole and only the check of the
        // content in Decode can refuse them.
        EXPECT_FALSE(MapFile::Decode(MapFile::Encode(map), &error).has_value()) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// Takes the same path through real files: a saved map loads, and after one byte of it is
// overwritten it does not.
TEST(MapFile, LoadsWhatItSavedAndRefusesAGarbledFile) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "mapfile-test";
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "small.omap";
    ASSERT_TRUE(MapFile::Save(path, SmallMap()));
    // After a successful save no temporary file may remain beside the map.
    EXPECT_FALSE(std::filesystem::exists(dir / "small.omap.tmp"));
    ASSERT_TRUE(MapFile::Load(path).has_value());

    // Opening for both reading and writing keeps the existing content. Opening for output alone
    // would empty the file, and the load would then fail for its length instead of the changed
    // byte.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(40);
    file.put('\x7F');
    // Closing flushes the changed byte to disk; without it Load could still read the intact file.
    file.close();
    EXPECT_FALSE(MapFile::Load(path).has_value());
    // A file that does not exist gives an empty result, just like a damaged one.
    EXPECT_FALSE(MapFile::Load(dir / "missing.omap").has_value());
}

// The map runs from -50 to 50 m on both axes, and positions repeat every 100 m. So x = 62.5 is the
// same place as x = -37.5, and z = 88 the same as z = -12.
TEST(MapTerrain, HeightsWrapAtTheEdgesAndFollowTheDrawnTriangles) {
    const MapData map = SmallMap();
    const MapTerrain& t = map.Terrain;
    // Sample (0, 0) lies at the map's corner; one map size away is the same ground.
    EXPECT_FLOAT_EQ(t.HeightAt(-50.0f, -50.0f), t.SampleHeight(0, 0));
    EXPECT_FLOAT_EQ(t.HeightAt(50.0f, 50.0f), t.SampleHeight(0, 0));
    EXPECT_FLOAT_EQ(t.HeightAt(-37.5f, -12.0f), t.HeightAt(62.5f, 88.0f));
    // Halfway along a cell's edge: the mean of its two corners.
    EXPECT_FLOAT_EQ(t.HeightAt(-37.5f, -50.0f),
                    0.5f * (t.SampleHeight(0, 0) + t.SampleHeight(1, 0)));
}

}  // namespace
}  // namespace openmoto
