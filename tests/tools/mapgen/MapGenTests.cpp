#include "tools/mapgen/MapGenerator.h"

#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "game/maps/MapFile.h"
#include "game/maps/MapMesher.h"
#include "game/maps/MapRoadProbe.h"
#include "game/traffic/LaneNetworkCheck.h"
#include "game/traffic/LaneNetworkScene.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace openmoto::mapgen {
namespace {

const std::filesystem::path kMaps = std::filesystem::path(OPENMOTO_CONTENT_DIR) / "maps";

/// Each map is generated once for the whole test program.
const MapData& Generated(const std::string& name) {
    static std::map<std::string, MapData> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        const auto description = MapDescription::Load(kMaps / (name + ".json"));
        EXPECT_TRUE(description.has_value());
        it = cache.emplace(name, description ? Generate(*description) : MapData{}).first;
    }
    return it->second;
}

float DistanceToSegment(engine::Vec2 p, engine::Vec2 a, engine::Vec2 b) {
    const engine::Vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

TEST(MapGenerator, TheSameDescriptionMakesTheSameFile) {
    auto description = MapDescription::Load(kMaps / "map0.json");
    ASSERT_TRUE(description.has_value());
    const std::vector<uint8_t> first = MapFile::Encode(Generate(*description));
    EXPECT_EQ(MapFile::Encode(Generate(*description)), first);
    description->Seed += 1;
    EXPECT_NE(MapFile::Encode(Generate(*description)), first);
}

// The maps in content/ are what the generator makes now: a change to it that is not followed
// by `cmake --build ... --target maps` shows here.
TEST(MapGenerator, TheCheckedInMapsAreUpToDate) {
    for (const char* name : {"map0", "map1"}) {
        std::ifstream file(kMaps / (std::string(name) + ".omap"), std::ios::binary);
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
        EXPECT_TRUE(stored == MapFile::Encode(Generated(name))) << name << " needs regenerating";
    }
}

TEST(MapGenerator, RefusesADescriptionItCannotFollow) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "mapgen-test";
    std::filesystem::create_directories(dir);
    const char* bad[] = {
        "not json",
        R"({"id": 0, "name": "M", "layout": "moon-base", "seed": 1, "size": 2000, "cell": 4, "file": "m.omap"})",
        R"({"id": 0, "name": "M", "layout": "coastal-town", "seed": 1, "size": 2000, "cell": 3, "file": "m.omap"})",
        R"({"id": 0, "layout": "coastal-town", "seed": 1, "size": 2000, "cell": 4, "file": "m.omap"})",
    };
    for (const char* text : bad) {
        std::ofstream(dir / "bad.json") << text;
        EXPECT_FALSE(MapDescription::Load(dir / "bad.json").has_value()) << text;
    }
    EXPECT_FALSE(MapDescription::Load(dir / "missing.json").has_value());
}

class EachMap : public testing::TestWithParam<const char*> {};

TEST_P(EachMap, StreetsJoinJunctionsThatExist) {
    const MapData& map = Generated(GetParam());
    const auto& js = map.Roads.Junctions;
    ASSERT_FALSE(map.Roads.Streets.empty());
    for (const RoadGraph::Street& s : map.Roads.Streets) {
        ASSERT_GE(s.From, 0);
        ASSERT_LT(s.From, static_cast<int>(js.size()));
        ASSERT_GE(s.To, 0);
        ASSERT_LT(s.To, static_cast<int>(js.size()));
        ASSERT_GE(s.CentreLine.size(), 2u);
        EXPECT_EQ(s.CentreLine.front(), js[static_cast<size_t>(s.From)].Position);
        EXPECT_EQ(s.CentreLine.back(), js[static_cast<size_t>(s.To)].Position);
        for (size_t i = 1; i < s.CentreLine.size(); ++i) {
            EXPECT_LT(glm::length(s.CentreLine[i] - s.CentreLine[i - 1]), 12.0f)
                << "sparse centre line on a " << s.Kind;
        }
    }
}

// A street leaving one edge continues from the opposite one: the partner lies exactly one
// map size away, at the same height, and the ground matches across the edge.
TEST_P(EachMap, EdgeJunctionsHavePartnersOneMapSizeAway) {
    const MapData& map = Generated(GetParam());
    const float size = map.Size();
    int edges = 0;
    for (const RoadGraph::Junction& j : map.Roads.Junctions) {
        if (!j.OnEdge) {
            continue;
        }
        ++edges;
        ASSERT_GE(j.Partner, 0);
        const RoadGraph::Junction& p = map.Roads.Junctions[static_cast<size_t>(j.Partner)];
        EXPECT_TRUE(p.OnEdge);
        const engine::Vec3 d = glm::abs(p.Position - j.Position);
        const bool acrossX = std::abs(d.x - size) < 0.05f && d.z < 0.05f;
        const bool acrossZ = std::abs(d.z - size) < 0.05f && d.x < 0.05f;
        EXPECT_TRUE(acrossX || acrossZ) << j.Position.x << ", " << j.Position.z;
        EXPECT_FLOAT_EQ(p.Position.y, j.Position.y);
        EXPECT_FLOAT_EQ(map.Terrain.HeightAt(j.Position.x, j.Position.z),
                        map.Terrain.HeightAt(p.Position.x, p.Position.z));
    }
    EXPECT_GT(edges, 0);
}

TEST_P(EachMap, TheFreeRideStartsOnARoadFacingAlongIt) {
    const MapData& map = Generated(GetParam());
    ASSERT_FALSE(map.Spawns.empty());
    const MapSpawn& spawn = map.Spawns.front();
    const engine::Vec2 p(spawn.Position.x, spawn.Position.z);
    const float yaw = glm::radians(spawn.Yaw);
    const engine::Vec2 heading(std::sin(yaw), std::cos(yaw));
    bool onRoad = false;
    for (const RoadGraph::Street& s : map.Roads.Streets) {
        for (size_t i = 0; i + 1 < s.CentreLine.size(); ++i) {
            const engine::Vec2 a(s.CentreLine[i].x, s.CentreLine[i].z);
            const engine::Vec2 b(s.CentreLine[i + 1].x, s.CentreLine[i + 1].z);
            if (DistanceToSegment(p, a, b) < StreetHalfWidth(s) &&
                std::abs(glm::dot(glm::normalize(b - a), heading)) > 0.95f &&
                std::abs(spawn.Position.y - s.CentreLine[i].y) < 0.5f) {
                onRoad = true;
            }
        }
    }
    EXPECT_TRUE(onRoad) << p.x << ", " << p.y;
}

// The lanes stored in each map make a sound network: every link names a lane, every lane can
// be entered and left, no lane runs off into nothing, and in the scene every lane has its
// curve, marked as a start with an end point.
TEST_P(EachMap, ItsLaneNetworkIsSound) {
    const MapData& map = Generated(GetParam());
    const LaneNetworkDescription& network = map.Lanes;
    ASSERT_FALSE(network.Roads.empty());
    EXPECT_FLOAT_EQ(network.MapSize, map.Size());
    auto describe = [](const std::vector<LaneFault>& faults) {
        std::string text;
        for (size_t i = 0; i < std::min<size_t>(faults.size(), 10); ++i) {
            text += faults[i].Message + "\n";
        }
        return text;
    };
    const std::vector<LaneFault> faults = CheckLaneNetwork(network);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << describe(faults);

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::Node* parent = scene.CreateNode("Lanes");
    const MapTrafficData traffic = InstantiateLaneNetwork(network, *parent);
    const std::vector<LaneFault> sceneFaults = CheckLaneNetwork(traffic);
    EXPECT_TRUE(sceneFaults.empty()) << describe(sceneFaults);

    // Every intersection of the street plan has its id, each id once, counting from 0.
    std::set<int> ids;
    size_t lanes = 0;
    for (const auto& road : network.Roads) {
        lanes += road.Lanes.size();
        if (road.IntersectionID >= 0) {
            EXPECT_TRUE(ids.insert(road.IntersectionID).second) << road.IntersectionID;
        }
    }
    EXPECT_EQ(static_cast<int>(ids.size()), map.CountIntersections());
    if (!ids.empty()) {
        EXPECT_EQ(*ids.rbegin(), static_cast<int>(ids.size()) - 1);
    }
    EXPECT_GT(lanes, map.Roads.Streets.size() * 2);
}

// Wherever a lane runs, and three quarters of a metre to either side of it, there is road
// under a wheel near the lane's height: through every junction at every angle, round curves,
// on the ramps and across the map's edge. (The generator's tool also lists drops and steps.)
TEST_P(EachMap, ItsLanesHaveRoadUnderThemEverywhere) {
    const MapData& map = Generated(GetParam());
    const int tiles = std::max(1, static_cast<int>(std::lround(map.Size() / 250.0f)));
    std::vector<RoadGap> holes = FindRoadGaps(map, tiles);
    std::erase_if(holes, [](const RoadGap& gap) { return gap.Kind != GapKind::Hole; });
    std::string text;
    for (size_t i = 0; i < std::min<size_t>(holes.size(), 12); ++i) {
        text += holes[i].Describe() + "\n";
    }
    EXPECT_TRUE(holes.empty()) << holes.size() << " probes over holes, the first:\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Maps, EachMap, testing::Values("map0", "map1"));

// A mission closes intersection 38 of the city, so it must be one of the centre's crossings
// (inside the avenues round the middle, |x| and |z| under 843 m), whatever else changes.
TEST(MapGenerator, TheCitysIntersection38IsInTheCentre) {
    int found = 0;
    for (const auto& road : Generated("map1").Lanes.Roads) {
        if (road.IntersectionID != 38) {
            continue;
        }
        ++found;
        for (const auto& lane : road.Lanes) {
            for (const engine::Vec3& p : {lane.Points[0], lane.Points[3]}) {
                EXPECT_LT(std::abs(p.x), 843.0f) << road.Name;
                EXPECT_LT(std::abs(p.z), 843.0f) << road.Name;
            }
        }
    }
    EXPECT_EQ(found, 1);
}

TEST(MapGenerator, TheCityHasItsIntersectionsAndKindsOfRoad) {
    const MapData& map = Generated("map1");
    EXPECT_FLOAT_EQ(map.Size(), 4496.0f);
    EXPECT_GE(map.CountIntersections(), 39);
    std::vector<int> degree(map.Roads.Junctions.size(), 0);
    std::map<std::string, int> kinds;
    for (const RoadGraph::Street& s : map.Roads.Streets) {
        ++degree[static_cast<size_t>(s.From)];
        ++degree[static_cast<size_t>(s.To)];
        ++kinds[s.Kind];
        if (s.Kind == "avenue") {
            EXPECT_EQ(s.LanesForward, 2);
            EXPECT_EQ(s.LanesBackward, 2);
        }
    }
    bool centre = false;
    for (size_t j = 0; j < degree.size(); ++j) {
        const engine::Vec3& p = map.Roads.Junctions[j].Position;
        centre = centre || (degree[j] >= 3 && glm::length(engine::Vec2(p.x, p.z)) < 150.0f);
    }
    EXPECT_TRUE(centre) << "no intersection in the centre";
    for (const char* kind : {"street", "avenue", "highway", "ramp", "bridge"}) {
        EXPECT_GT(kinds[kind], 0) << kind;
    }
}

}  // namespace
}  // namespace openmoto::mapgen
