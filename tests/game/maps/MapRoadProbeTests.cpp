#include "game/maps/MapRoadProbe.h"
#include "game/traffic/LaneNetworkBuilder.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <functional>

namespace openmoto {
namespace {

using engine::Vec3;

/// Flat ground and one straight two-way street from x = -60 to 60 along z = 0, 1 m up, with
/// the lanes the builder lays on it.
MapData OneStreet() {
    MapData map;
    map.Terrain.Samples = 8;
    map.Terrain.Cell = 25.0f;
    map.Terrain.Heights.assign(64, 0.0f);
    map.Terrain.Kinds.assign(64, GroundKind::Grass);
    map.Roads.MapSize = 200.0f;
    map.Roads.Junctions = {{Vec3(-60.0f, 1.0f, 0.0f), false, -1},
                           {Vec3(60.0f, 1.0f, 0.0f), false, -1}};
    RoadGraph::Street street;
    street.From = 0;
    street.To = 1;
    street.CentreLine = {Vec3(-60.0f, 1.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(60.0f, 1.0f, 0.0f)};
    street.Kind = "street";
    map.Roads.Streets.push_back(street);
    map.Spawns.push_back({Vec3(0.0f, 1.0f, 0.0f), 90.0f});
    map.Lanes = BuildLaneNetwork(map.Roads);
    return map;
}

int Count(const std::vector<RoadGap>& gaps, GapKind kind) {
    return static_cast<int>(
        std::count_if(gaps.begin(), gaps.end(), [&](const RoadGap& g) { return g.Kind == kind; }));
}

// The probe finds what a wheel would: nothing wrong on the street's own lanes, and a hole
// where a lane is moved beside the street, above it, or turns off it.
TEST(RoadProbe, FindsWhereALaneLeavesTheRoad) {
    struct Case {
        const char* name;
        std::function<void(LaneNetworkDescription::LaneDesc&)> move;
        GapKind kind;
        bool found;
    };
    const Case cases[] = {
        {"the street's own lane", [](LaneNetworkDescription::LaneDesc&) {}, GapKind::Hole, false},
        {"a lane beside the street",
         [](LaneNetworkDescription::LaneDesc& lane) {
             for (Vec3& p : lane.Points) {
                 p.z += 30.0f;
             }
         },
         GapKind::Hole, true},
        {"a lane high above it",
         [](LaneNetworkDescription::LaneDesc& lane) {
             for (Vec3& p : lane.Points) {
                 p.y += 8.0f;
             }
         },
         GapKind::Hole, true},
        // Over the kerb and the pavement, which are road, and off their edge.
        {"a lane turning off the street",
         [](LaneNetworkDescription::LaneDesc& lane) { lane.Points[3].z += 12.0f; }, GapKind::Hole,
         true},
    };
    for (const Case& c : cases) {
        MapData map = OneStreet();
        ASSERT_FALSE(map.Lanes.Roads.empty());
        for (auto& road : map.Lanes.Roads) {
            for (auto& lane : road.Lanes) {
                c.move(lane);
            }
        }
        const std::vector<RoadGap> gaps = FindRoadGaps(map, 1);
        if (c.found) {
            EXPECT_GT(Count(gaps, c.kind), 0) << c.name;
        } else {
            EXPECT_TRUE(gaps.empty()) << c.name << ": " << gaps.front().Describe();
        }
    }
}

}  // namespace
}  // namespace openmoto
