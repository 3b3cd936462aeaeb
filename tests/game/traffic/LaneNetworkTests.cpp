/*
 * Checks the lane networks that traffic drives on, from street plan to scene. Small hand-made
 * plans go through BuildLaneNetwork, and the result is examined directly, passed to
 * CheckLaneNetwork, written to JSON and read back, or instantiated as nodes with curve components.
 * Roads are found by names made from street and junction indices, so the order in which a plan
 * adds its streets and junctions matters to the tests. The fault tests work the other way round:
 * they start from a sound network, damage it and expect the matching fault kind or error text.
 */
#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/math/Vector.h"
#include "game/traffic/LaneGeometry.h"
#include "game/traffic/LaneNetworkBuilder.h"
#include "game/traffic/LaneNetworkCheck.h"
#include "game/traffic/LaneNetworkJson.h"
#include "game/traffic/LaneNetworkScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace openmoto {
namespace {

using engine::Vec3;
using Desc = LaneNetworkDescription;

int AddJunction(RoadGraph& graph, Vec3 position, bool onEdge = false, int partner = -1) {
    graph.Junctions.push_back({position, onEdge, partner});
    return static_cast<int>(graph.Junctions.size()) - 1;
}

/// A straight street between two junctions, its centre line cut into `pieces` segments.
void AddStreet(RoadGraph& graph, int from, int to, int forward = 1, int backward = 1,
               int pieces = 4) {
    RoadGraph::Street street;
    street.From = from;
    street.To = to;
    street.LanesForward = forward;
    street.LanesBackward = backward;
    const Vec3 a = graph.Junctions[static_cast<size_t>(from)].Position;
    const Vec3 b = graph.Junctions[static_cast<size_t>(to)].Position;
    // Both ends are included, so `pieces` segments take pieces + 1 points: the default 4 on a 100
    // m street gives points at 0, 25, 50, 75 and 100 m. `pieces` must be at least 1, because it is
    // the divisor.
    for (int i = 0; i <= pieces; ++i) {
        street.CentreLine.push_back(a + (b - a) * (static_cast<float>(i) / pieces));
    }
    graph.Streets.push_back(std::move(street));
}

/// Streets 0 (W → centre) and 1 (centre → E) make the main street, 2 runs south.
RoadGraph TJunction() {
    RoadGraph graph;
    graph.MapSize = 400.0f;
    // The centre is added first so that it is junction 0; Cross and the tests that look up
    // "Junction 0" depend on that index.
    const int centre = AddJunction(graph, Vec3(0.0f));
    const int west = AddJunction(graph, Vec3(-100.0f, 0.0f, 0.0f));
    const int east = AddJunction(graph, Vec3(100.0f, 0.0f, 0.0f));
    const int south = AddJunction(graph, Vec3(0.0f, 0.0f, -100.0f));
    AddStreet(graph, west, centre);
    AddStreet(graph, centre, east);
    AddStreet(graph, centre, south);
    return graph;
}

RoadGraph Cross() {
    RoadGraph graph = TJunction();
    const int north = AddJunction(graph, Vec3(0.0f, 0.0f, 100.0f));
    // The new arm is street 3 and runs from the north towards the centre, so its two forward lanes
    // arrive at the junction and its two backward lanes leave it.
    AddStreet(graph, north, 0, 2, 2);
    return graph;
}

/// Four one-way streets of two lanes round a square, joined by bends.
RoadGraph OneWayRing() {
    RoadGraph graph;
    graph.MapSize = 400.0f;
    const Vec3 corners[] = {Vec3(0.0f), Vec3(100.0f, 0.0f, 0.0f), Vec3(100.0f, 0.0f, 100.0f),
                            Vec3(0.0f, 0.0f, 100.0f)};
    for (const Vec3& corner : corners) {
        AddJunction(graph, corner);
    }
    for (int i = 0; i < 4; ++i) {
        AddStreet(graph, i, (i + 1) % 4, 2, 0);
    }
    return graph;
}

/// A street with two lanes one way and one back, ending in dead ends.
RoadGraph DeadEnds() {
    RoadGraph graph;
    graph.MapSize = 400.0f;
    AddJunction(graph, Vec3(0.0f));
    AddJunction(graph, Vec3(0.0f, 0.0f, 120.0f));
    AddStreet(graph, 0, 1, 2, 1);
    return graph;
}

/// One street across the whole map whose ends are partners on opposite edges.
RoadGraph Wrapping() {
    RoadGraph graph;
    graph.MapSize = 200.0f;
    AddJunction(graph, Vec3(-100.0f, 0.0f, 20.0f), true, 1);
    AddJunction(graph, Vec3(100.0f, 0.0f, 20.0f), true, 0);
    AddStreet(graph, 0, 1, 1, 1, 10);
    return graph;
}

/// A quarter circle of radius 60 between two dead ends, with a slope.
RoadGraph CurvedStreet() {
    RoadGraph graph;
    graph.MapSize = 400.0f;
    RoadGraph::Street street;
    constexpr int kPoints = 24;
    for (int i = 0; i <= kPoints; ++i) {
        // The angle goes from 0 to a quarter turn while the height climbs 0.2 per point, so the
        // line runs from (60, 0, 0) to about (0, 4.8, 60). The end junctions take the line's own
        // first and last points, and must do so before the street is moved into the graph.
        const float angle =
            static_cast<float>(i) / static_cast<float>(kPoints) * std::numbers::pi_v<float> * 0.5f;
        street.CentreLine.emplace_back(60.0f * std::cos(angle), static_cast<float>(i) * 0.2f,
                                       60.0f * std::sin(angle));
    }
    AddJunction(graph, street.CentreLine.front());
    AddJunction(graph, street.CentreLine.back());
    street.From = 0;
    street.To = 1;
    graph.Streets.push_back(std::move(street));
    return graph;
}

/// Three by three junctions 100 m apart: two-lane avenues east to west, a one-way street
/// north to south up the middle, the rest single lanes; the outer corners are bends.
RoadGraph Grid() {
    RoadGraph graph;
    graph.MapSize = 400.0f;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Adding row by row makes the index row * 3 + column, the formula both street loops
            // below use. Row 0 is the southern row, as z grows northwards.
            AddJunction(graph, Vec3(100.0f * static_cast<float>(column), 0.0f,
                                    100.0f * static_cast<float>(row)));
        }
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            AddStreet(graph, row * 3 + column, row * 3 + column + 1, 2, 2);
        }
    }
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            const bool oneWay = column == 1;
            AddStreet(graph, (row + 1) * 3 + column, row * 3 + column, oneWay ? 2 : 1,
                      oneWay ? 0 : 1);
        }
    }
    return graph;
}

std::string Describe(const std::vector<LaneFault>& faults) {
    std::string text;
    for (const LaneFault& fault : faults) {
        text += fault.Message + "\n";
    }
    return text;
}

// Finds a road by its exact name, such as "Street 2 backward" or "Junction 0". The -1 for an
// unknown name is a result the tests also expect, for example to show that a one-way street has no
// backward road.
int RoadNamed(const Desc& network, const std::string& name) {
    for (size_t r = 0; r < network.Roads.size(); ++r) {
        if (network.Roads[r].Name == name) {
            return static_cast<int>(r);
        }
    }
    return -1;
}

/// A connector of an intersection road by the roads it comes from and goes into.
struct Link {
    int From = -1;
    int To = -1;
    bool Wait = false;
    bool DontWait = false;
};

// Gives one link per lane of the road, in lane order. The exit is the connector's first joint; the
// entry is found backwards, by searching the joints of all lanes in the network for this road and
// lane id. From stays -1 when nothing leads in, and the last match wins when several do.
std::vector<Link> LinksOf(const Desc& network, int road) {
    std::vector<Link> links;
    const auto& lanes = network.Roads[static_cast<size_t>(road)].Lanes;
    for (size_t l = 0; l < lanes.size(); ++l) {
        Link link;
        link.To = lanes[l].JointLanes.at(0).RoadID;
        link.Wait = lanes[l].WaitForClearIntersection;
        link.DontWait = lanes[l].DontWaitForThisLane;
        for (size_t r = 0; r < network.Roads.size(); ++r) {
            for (const auto& lane : network.Roads[r].Lanes) {
                for (const JointLaneData& joint : lane.JointLanes) {
                    if (joint == JointLaneData(road, static_cast<int>(l))) {
                        link.From = static_cast<int>(r);
                    }
                }
            }
        }
        links.push_back(link);
    }
    return links;
}

// Connectors of 0 means that the number is not checked, not that there are none: the cross has 14,
// and its own test counts them.
struct Fixture {
    const char* Name;
    std::function<RoadGraph()> Make;
    int Intersections;
    int Connectors;  ///< lanes of the intersection road
};

// In these plans the junctions where three or more streets meet are the intersections. The grid
// has nine junctions, of which the four corners join two streets each, so 9 - 4 = 5. The T has
// three approaches with two exits each, so 3 * 2 = 6 connectors.
const Fixture kFixtures[] = {
    {"T junction", TJunction, 1, 6},
    {"cross", Cross, 1, 0},
    {"one-way ring", OneWayRing, 0, 0},
    {"dead ends", DeadEnds, 0, 0},
    {"wrapping street", Wrapping, 0, 0},
    {"curved street", CurvedStreet, 0, 0},
    {"grid", Grid, 5, 0},
};

TEST(LaneNetworkTest, EveryFixtureBuildsASoundNetwork) {
    for (const Fixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.Name);
        const Desc network = BuildLaneNetwork(fixture.Make());
        const auto faults = CheckLaneNetwork(network);
        EXPECT_TRUE(faults.empty()) << Describe(faults);
        int intersections = 0;
        // Intersection id → how far its junction (the middle of its lanes' starts) lies from
        // the origin: the ids are 0.. in that order, nearest first.
        std::map<int, float> distanceById;
        for (const auto& road : network.Roads) {
            if (road.IntersectionID >= 0) {
                Vec3 middle(0.0f);
                for (const auto& lane : road.Lanes) {
                    middle += lane.Points[0] / static_cast<float>(road.Lanes.size());
                }
                EXPECT_TRUE(distanceById.emplace(road.IntersectionID, glm::length(middle)).second)
                    << "id " << road.IntersectionID << " twice";
                ++intersections;
                if (fixture.Connectors > 0) {
                    EXPECT_EQ(static_cast<int>(road.Lanes.size()), fixture.Connectors);
                }
            }
            for (const auto& lane : road.Lanes) {
                EXPECT_GT(lane.CachedLength, 0.0f);
                EXPECT_GE(lane.ControlPointCount, 0);
                EXPECT_LE(lane.ControlPointCount, 2);
                // Forward along the lane, right axis on its right-hand side, level.
                for (int i = 0; i < 6; ++i) {
                    // The six cached directions belong to t = 0, 0.2, 0.4, 0.6, 0.8 and 1; the
                    // instantiation test relies on the same spacing when it compares
                    // GetDirection(1) with entry 5.
                    const float t = static_cast<float>(i) / 5.0f;
                    const engine::Quat q = lane.CachedDir[static_cast<size_t>(i)];
                    const Vec3 ahead = lane.Points[3] - lane.Points[0];
                    const Vec3 forward = q * Vec3(0.0f, 0.0f, 1.0f);
                    const Vec3 right = q * Vec3(1.0f, 0.0f, 0.0f);
                    // The right axis has to stay horizontal even where the lane climbs, as on the
                    // curved fixture: a slope may pitch the direction but not roll it.
                    EXPECT_NEAR(right.y, 0.0f, 1e-4f);
                    EXPECT_NEAR(glm::dot(right, forward), 0.0f, 1e-4f);
                    // Up cross forward is the right-hand side in these axes: for forward +X it
                    // gives (0, 0, -1), the south. On a slope the product is shorter than 1, hence
                    // the normalising.
                    const Vec3 expectedRight =
                        engine::math::Normalized(glm::cross(Vec3(0.0f, 1.0f, 0.0f), forward));
                    EXPECT_GT(glm::dot(right, expectedRight), 0.999f);
                    // Without control points the lane is a straight line, so each direction must
                    // match the chord from first to last point. On a bent lane the directions turn
                    // away from the chord, so they are not compared.
                    if (lane.ControlPointCount == 0) {
                        EXPECT_GT(glm::dot(forward, engine::math::Normalized(ahead)), 0.999f)
                            << "t " << t;
                    }
                }
            }
        }
        EXPECT_EQ(intersections, fixture.Intersections);
        float nearest = 0.0f;
        int expectedId = 0;
        // The map iterates in ascending id order, so a gap in the numbering shows up as a mismatch
        // with expectedId. Each distance is compared with the one before it, with 1 m of slack
        // because the mean of the lane starts only approximates the junction: in the grid,
        // junctions 1 and 3 both lie 100 m out, yet their means may differ a little.
        for (const auto& [id, distance] : distanceById) {
            EXPECT_EQ(id, expectedId++);
            EXPECT_GE(distance, nearest - 1.0f) << "id " << id;
            nearest = distance;
        }
        // Deterministic, and the file form reads back to the same network.
        const std::string text = lane_json::Write(network);
        EXPECT_EQ(lane_json::Write(BuildLaneNetwork(fixture.Make())), text);
        const auto read = lane_json::Read(text);
        ASSERT_TRUE(read.Network) << read.Error;
        EXPECT_EQ(lane_json::Write(*read.Network), text);
    }
}

TEST(LaneNetworkTest, TJunctionGivesWayToTheMainStreet) {
    const Desc network = BuildLaneNetwork(TJunction());
    const int westIn = RoadNamed(network, "Street 0 forward");
    const int westOut = RoadNamed(network, "Street 0 backward");
    const int eastOut = RoadNamed(network, "Street 1 forward");
    const int eastIn = RoadNamed(network, "Street 1 backward");
    const int southOut = RoadNamed(network, "Street 2 forward");
    const int southIn = RoadNamed(network, "Street 2 backward");
    const int junction = RoadNamed(network, "Junction 0");
    ASSERT_GE(junction, 0);
    EXPECT_EQ(network.Roads[static_cast<size_t>(junction)].IntersectionID, 0);
    const struct {
        int From;
        int To;
        bool Wait;
    } expected[] = {
        {westIn, eastOut, false},   // straight on the main street
        {eastIn, westOut, false},   // straight on the main street
        {westIn, southOut, false},  // right turn off the main street
        {eastIn, southOut, true},   // left turn across the oncoming lane
        {southIn, eastOut, true},   // right turn into the main street
        {southIn, westOut, true},   // left turn across the main street
    };
    const auto links = LinksOf(network, junction);
    // Equal counts plus a match for each of the listed pairs, which are all different, mean that
    // there are no further connectors, U-turns included.
    ASSERT_EQ(links.size(), std::size(expected));
    for (const auto& e : expected) {
        const auto it = std::find_if(links.begin(), links.end(), [&](const Link& link) {
            return link.From == e.From && link.To == e.To;
        });
        ASSERT_NE(it, links.end()) << e.From << " -> " << e.To;
        EXPECT_EQ(it->Wait, e.Wait) << e.From << " -> " << e.To;
        // Every connector here crosses or merges with another, so none may ignore the rest.
        EXPECT_FALSE(it->DontWait) << e.From << " -> " << e.To;
    }
    // Right-hand traffic: the eastbound lane lies south of the centre line (right of +X).
    const auto& eastbound = network.Roads[static_cast<size_t>(eastOut)].Lanes.front();
    // With one lane each way the lane's middle lies 1.75 m to the right of the centre line, here
    // towards negative z. The curved street shows the same offset as radius 60 + 1.75 = 61.75.
    EXPECT_NEAR(eastbound.Points[0].z, -1.75f, 1e-3f);
    const Vec3 right = eastbound.CachedDir[0] * Vec3(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(right.z, -1.0f, 1e-4f);
}

TEST(LaneNetworkTest, CrossTurnsFromTheRightLanes) {
    const Desc network = BuildLaneNetwork(Cross());
    const int junction = RoadNamed(network, "Junction 0");
    ASSERT_GE(junction, 0);
    const auto links = LinksOf(network, junction);
    // West and east: straight, right and left (3 each). South: its straight on fans out into
    // both northern lanes (4). North, two lanes: straight on from each into the single
    // southern lane, right from the kerb lane, left from the inner lane (4).
    EXPECT_EQ(links.size(), 14u);
    const int northIn = RoadNamed(network, "Street 3 forward");
    const auto& northLanes = network.Roads[static_cast<size_t>(northIn)].Lanes;
    const size_t lanes = 2;
    // A road's lanes are listed in order along the street, with parallel lanes next to each other
    // and the kerb lane first. The last two entries are therefore the pair that reaches the
    // junction.
    const auto& kerb = northLanes[northLanes.size() - lanes];
    const auto& inner = northLanes[northLanes.size() - 1];
    EXPECT_EQ(kerb.JointLanes.size(), 2u);   // straight and right
    EXPECT_EQ(inner.JointLanes.size(), 2u);  // straight and left
    for (const Link& link : links) {
        // No U-turns at an intersection: no connector goes back into the street it came from.
        const std::string from = network.Roads[static_cast<size_t>(link.From)].Name;
        const std::string to = network.Roads[static_cast<size_t>(link.To)].Name;
        // Strips the direction from the name. "Street " has seven characters, so the search from
        // index 7 finds the space after the number, and "Street 3 forward" and "Street 3 backward"
        // both become "Street 3".
        EXPECT_NE(from.substr(0, from.find(' ', 7)), to.substr(0, to.find(' ', 7)));
        EXPECT_FALSE(link.Wait && link.DontWait);
    }
    const int westIn = RoadNamed(network, "Street 0 forward");
    const int northOut = RoadNamed(network, "Street 3 backward");
    const auto leftTurn = std::find_if(links.begin(), links.end(), [&](const Link& link) {
        return link.From == westIn && link.To == northOut;
    });
    ASSERT_NE(leftTurn, links.end());
    EXPECT_TRUE(leftTurn->Wait);
}

// Two streets meet at each corner, so the corner gets a road of connectors but no intersection id.
// The lookups that return -1 show that a direction with zero lanes produces no road at all.
TEST(LaneNetworkTest, OneWayRingBendsLaneByLane) {
    const Desc network = BuildLaneNetwork(OneWayRing());
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(RoadNamed(network, "Street " + std::to_string(s) + " backward"), -1);
        const int bend = RoadNamed(network, "Junction " + std::to_string(s));
        ASSERT_GE(bend, 0);
        const auto& road = network.Roads[static_cast<size_t>(bend)];
        EXPECT_EQ(road.IntersectionID, -1);
        ASSERT_EQ(road.Lanes.size(), 2u);
        // Kerb lane to kerb lane, inner to inner: the lane ids of the next street's start.
        EXPECT_EQ(road.Lanes[0].JointLanes.at(0).LaneID, 0);
        EXPECT_EQ(road.Lanes[1].JointLanes.at(0).LaneID, 1);
    }
}

// Both ends need two connectors, for different reasons: at junction 1 the two forward lanes merge
// into the single way back, and at junction 0 the single lane fans out into the two forward ones.
TEST(LaneNetworkTest, DeadEndsTurnEveryLaneRound) {
    const Desc network = BuildLaneNetwork(DeadEnds());
    for (const char* name : {"Junction 0", "Junction 1"}) {
        const int road = RoadNamed(network, name);
        ASSERT_GE(road, 0) << name;
        EXPECT_EQ(network.Roads[static_cast<size_t>(road)].IntersectionID, -1);
        // Two lanes one way, one back: both lanes of the wide side meet the single lane.
        EXPECT_EQ(network.Roads[static_cast<size_t>(road)].Lanes.size(), 2u);
    }
    // A one-way street cannot turn round: its last lanes are dead ends, and the check says so.
    RoadGraph oneWay = DeadEnds();
    oneWay.Streets[0].LanesBackward = 0;
    // Set up before the build, so that warnings from building as well as from checking are seen.
    engine::log::Capture capture;
    const auto faults = CheckLaneNetwork(BuildLaneNetwork(oneWay));
    EXPECT_TRUE(capture.Contains(engine::log::Level::Warning, "cannot turn round"));
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [](const LaneFault& fault) {
        return fault.FaultKind == LaneFault::Kind::DeadEnd;
    }));
}

TEST(LaneNetworkTest, StreetEndsOnTheEdgeCarryOnAtThePartner) {
    const Desc network = BuildLaneNetwork(Wrapping());
    EXPECT_EQ(RoadNamed(network, "Junction 0"), -1);  // no connectors: lanes join directly
    const int eastbound = RoadNamed(network, "Street 0 forward");
    const auto& lanes = network.Roads[static_cast<size_t>(eastbound)].Lanes;
    const auto& last = lanes.back();
    ASSERT_EQ(last.JointLanes.size(), 1u);
    // The joint leads to lane 0 of the same road, so the street forms an endless loop across the
    // map edge.
    EXPECT_EQ(last.JointLanes[0], JointLaneData(eastbound, 0));
    // It ends at the east edge and goes on from the west edge, one map size back.
    EXPECT_NEAR(last.Points[3].x, 100.0f, 1e-3f);
    EXPECT_NEAR(lanes.front().Points[0].x, -100.0f, 1e-3f);
    EXPECT_NEAR(last.Points[3].z, lanes.front().Points[0].z, 1e-3f);
}

TEST(LaneNetworkTest, CurvedStreetLanesFollowTheirLine) {
    const Desc network = BuildLaneNetwork(CurvedStreet());
    const int road = RoadNamed(network, "Street 0 forward");
    const auto& lanes = network.Roads[static_cast<size_t>(road)].Lanes;
    // A few curves for the 24 segments, each within a few decimetres of the offset circle.
    EXPECT_LT(lanes.size(), 6u);
    for (const auto& lane : lanes) {
        for (int i = 0; i <= 20; ++i) {
            // Samples 21 points on each curve, ends included, because a curve can meet the circle
            // at its ends and still bulge in between. Height is left out of the radius, since the
            // line also climbs.
            const Vec3 p =
                openmoto::lanes::CurvePoint(lane.Points, lane.ControlPointCount, i / 20.0f);
            // The forward lane runs anticlockwise seen from above; its right is outward.
            EXPECT_NEAR(std::hypot(p.x, p.z), 61.75f, 0.35f);
        }
    }
}

// Bad entries must not spoil the rest: three problems are put into a sound T, and the check at the
// end still finds no fault. That includes the west end, whose lanes would be reported as dead ends
// if they led nowhere.
TEST(LaneNetworkTest, BrokenPlansAreLoggedAndLeftOut) {
    RoadGraph graph = TJunction();
    RoadGraph::Street nowhere;
    nowhere.From = 0;
    // Only junctions 0 to 3 exist. The two added streets are numbers 3 and 4 by their place in the
    // list, and the warnings name them by these numbers.
    nowhere.To = 42;
    nowhere.CentreLine = {Vec3(0.0f), Vec3(0.0f, 0.0f, 50.0f)};
    graph.Streets.push_back(nowhere);
    graph.Streets.push_back(RoadGraph::Street{});
    graph.Junctions[1].OnEdge = true;  // without a partner
    engine::log::Capture capture;
    const Desc network = BuildLaneNetwork(graph);
    EXPECT_TRUE(capture.Contains(engine::log::Level::Warning, "Street 3 names a junction"));
    EXPECT_TRUE(capture.Contains(engine::log::Level::Warning,
                                 "Street 4 names a junction that does not exist"));
    EXPECT_TRUE(capture.Contains(engine::log::Level::Warning, "Junction 1 lies on the map edge"));
    EXPECT_TRUE(CheckLaneNetwork(network).empty()) << Describe(CheckLaneNetwork(network));
}

/// A built network in a scene.
class SceneNetworkTest : public ::testing::Test {
protected:
    // Declaration order matters: the scene is given the clock's address, and the parent node is
    // made in the scene. Members are destroyed in reverse, so the clock outlives the scene.
    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::Node* parent = scene.CreateNode("Traffic");
};

TEST_F(SceneNetworkTest, InstantiatedNetworkMatchesItsDescription) {
    const Desc network = BuildLaneNetwork(Cross());
    const MapTrafficData data = InstantiateLaneNetwork(network, *parent);
    EXPECT_TRUE(CheckLaneNetwork(data).empty()) << Describe(CheckLaneNetwork(data));
    ASSERT_EQ(data.RoadCount, static_cast<int>(network.Roads.size()));
    for (size_t r = 0; r < network.Roads.size(); ++r) {
        const Road& road = data.RoadData[r];
        EXPECT_EQ(road.RoadObj->GetName(), network.Roads[r].Name);
        EXPECT_EQ(road.IntersectionID, network.Roads[r].IntersectionID);
        for (size_t l = 0; l < road.Lanes.size(); ++l) {
            const auto& desc = network.Roads[r].Lanes[l];
            const Lane& lane = road.Lanes[l];
            LaneBezierHandler& handler = *lane.Bezier;
            // The curve component sits on the lane's start node and refers to the end node.
            // BezierPoints holds just the control points in between, while GetPoint(0) to
            // GetPoint(3) cover the ends too.
            EXPECT_EQ(&handler.GetNode(), lane.StartLane.Get());
            EXPECT_EQ(handler.EndPoint.Get(), lane.EndLane.Get());
            EXPECT_EQ(static_cast<int>(handler.BezierPoints.size()), desc.ControlPointCount);
            for (int i = 0; i < 4; ++i) {
                const Vec3 expected = desc.Points[static_cast<size_t>(i)];
                EXPECT_LT(engine::math::Distance(handler.GetPoint(i), expected), 1e-3f);
            }
            // Length and direction are compared exactly, unlike the points: the handler has to
            // return the very values of the description.
            EXPECT_EQ(handler.GetLength(10), desc.CachedLength);
            EXPECT_EQ(handler.GetDirection(1.0f), desc.CachedDir[5]);
            EXPECT_EQ(lane.WaitForClearIntersection, desc.WaitForClearIntersection);
            ASSERT_EQ(handler.JointLanes.size(), lane.JointLanes.size());
            // Joints exist twice, as road and lane ids in the lane and as node references in the
            // handler. Each id pair is resolved through RoadData here, and both forms have to name
            // the same start node.
            for (size_t j = 0; j < lane.JointLanes.size(); ++j) {
                const JointLaneData joint = lane.JointLanes[j];
                EXPECT_EQ(handler.JointLanes[j].Get(),
                          data.RoadData[static_cast<size_t>(joint.RoadID)]
                              .Lanes[static_cast<size_t>(joint.LaneID)]
                              .StartLane.Get());
            }
        }
    }
}

TEST_F(SceneNetworkTest, ACopiedNetworkPointsIntoTheCopy) {
    engine::Node* original = scene.CreateTemplate("Network");
    const MapTrafficData data = InstantiateLaneNetwork(BuildLaneNetwork(DeadEnds()), *original);
    engine::Node* copy = scene.Instantiate(*original);
    const auto handlers = copy->GetComponentsInChildren<LaneBezierHandler>();
    ASSERT_FALSE(handlers.empty());
    for (const LaneBezierHandler* handler : handlers) {
        ASSERT_TRUE(handler->EndPoint);
        // References between nodes have to follow the copy. If they were taken over as they are,
        // the copy's lanes would still end at, and lead into, nodes of the template.
        EXPECT_TRUE(handler->EndPoint->IsChildOf(*copy));
        for (const auto& joint : handler->JointLanes) {
            EXPECT_TRUE(joint->IsChildOf(*copy));
        }
        // Awake filled the copy's cache from its own nodes.
        EXPECT_EQ(handler->GetPoint(3), handler->EndPoint->GetPosition());
    }
    (void)data;
}

// Each case builds the T anew under its own node, because some breaks reach through the data into
// the curve components in the scene. A break may cause further faults, so the test looks for the
// expected kind and road among all those reported.
TEST_F(SceneNetworkTest, ChecksFindEveryKindOfFault) {
    using Kind = LaneFault::Kind;
    const Desc network = BuildLaneNetwork(TJunction());
    const int street = RoadNamed(network, "Street 1 forward");
    const struct {
        const char* Name;
        // The data keeps counts beside its lists, so a count can be wrong while the list is
        // intact. Setting RoadID to 0 is a fault here only because the chosen street is not road
        // 0.
        std::function<void(MapTrafficData&)> Break;
        Kind Expected;
        int Road;  ///< -1: not about one road
    } cases[] = {
        {"road count", [](MapTrafficData& d) { d.RoadCount += 1; }, Kind::CountMismatch, -1},
        {"lane count", [&](MapTrafficData& d) { d.RoadData[street].LaneCount = 0; },
         Kind::CountMismatch, street},
        {"joint count", [&](MapTrafficData& d) { d.RoadData[street].Lanes[0].JointLaneCount = 5; },
         Kind::CountMismatch, street},
        {"car count",
         [&](MapTrafficData& d) { d.RoadData[street].Lanes[0].TotalActiveAIVehicles = 1; },
         Kind::CountMismatch, street},
        {"road id", [&](MapTrafficData& d) { d.RoadData[street].Lanes[0].RoadID = 0; },
         Kind::RoadIdMismatch, street},
        {"missing joint",
         [&](MapTrafficData& d) { d.RoadData[street].Lanes[0].JointLanes[0].LaneID = 99; },
         Kind::MissingJointLane, street},
        {"no curve", [&](MapTrafficData& d) { d.RoadData[street].Lanes[0].Bezier = nullptr; },
         Kind::MissingCurve, street},
        {"not a start",
         [&](MapTrafficData& d) { d.RoadData[street].Lanes[0].Bezier->IsStartPoint = false; },
         Kind::NotStartPoint, street},
        {"no end point",
         [&](MapTrafficData& d) { d.RoadData[street].Lanes[0].Bezier->EndPoint = nullptr; },
         Kind::MissingEndPoint, street},
        {"dead end",
         [&](MapTrafficData& d) {
             d.RoadData[street].Lanes[0].JointLanes.clear();
             // The count is zeroed along with the list; otherwise the case would be a count
             // mismatch as well.
             d.RoadData[street].Lanes[0].JointLaneCount = 0;
         },
         Kind::DeadEnd, street},
        {"unreachable",
         [&](MapTrafficData& d) {
             for (Road& road : d.RoadData) {
                 for (Lane& lane : road.Lanes) {
                     // Takes the street's first lane out of each exit list, so that nothing leads
                     // into it any more, and the next line keeps the counts in step. Connectors
                     // that led there lose that exit, which may be reported too.
                     std::erase(lane.JointLanes, JointLaneData(street, 0));
                     lane.JointLaneCount = static_cast<int>(lane.JointLanes.size());
                 }
             }
         },
         Kind::Unreachable, street},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        engine::Node* root = scene.CreateNode(c.Name, parent);
        MapTrafficData data = InstantiateLaneNetwork(network, *root);
        c.Break(data);
        const auto faults = CheckLaneNetwork(data);
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const LaneFault& fault) {
            return fault.FaultKind == c.Expected && fault.RoadID == c.Road;
        })) << Describe(faults);
    }
}

TEST(LaneNetworkCheckTest, DescriptionFaults) {
    using Kind = LaneFault::Kind;
    const struct {
        const char* Name;
        std::function<void(Desc&)> Break;
        Kind Expected;
    } cases[] = {
        {"gap", [](Desc& d) { d.Roads[0].Lanes[0].Points[3].x += 2.0f; }, Kind::Gap},
        {"control points", [](Desc& d) { d.Roads[0].Lanes[0].ControlPointCount = 3; },
         Kind::BadControlPointCount},
        {"missing joint", [](Desc& d) { d.Roads[0].Lanes[0].JointLanes.emplace_back(70, 0); },
         Kind::MissingJointLane},
        {"trap",
         [](Desc& d) {
             // A separate street that is sound by itself, entered from the junction's first
             // lane but with no way back: in time every car would end up there.
             const Desc other = BuildLaneNetwork(DeadEnds());
             // Joints hold indices into their own network's road list. Appending the second
             // network moves its roads up by the number already there, so each road id needs the
             // same shift: with 10 roads in `d`, the other's road 0 becomes road 10. The size has
             // to be taken before the first push_back, or the shift would be too large.
             const int shift = static_cast<int>(d.Roads.size());
             for (auto road : other.Roads) {
                 for (auto& lane : road.Lanes) {
                     for (auto& joint : lane.JointLanes) {
                         joint.RoadID += shift;
                     }
                 }
                 d.Roads.push_back(road);
             }
             // `shift` is now the index of the first appended road. Without this joint nothing
             // would lead from the T into the added street, and no car could get caught there.
             d.Roads[0].Lanes[0].JointLanes.emplace_back(shift, 0);
         },
         Kind::Trap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Desc network = BuildLaneNetwork(TJunction());
        c.Break(network);
        const auto faults = CheckLaneNetwork(network);
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const LaneFault& fault) {
            return fault.FaultKind == c.Expected;
        })) << Describe(faults);
    }
}

TEST(LaneNetworkJsonTest, DamagedOrForeignInputIsRefused) {
    const std::string good = lane_json::Write(BuildLaneNetwork(DeadEnds()));
    // The cases are written with a space after each key's colon; the file has none.
    auto compact = [](std::string text) {
        // Turns "version": 1 into "version":1. A match starts at the key's closing quote, so at +
        // 2 is the blank behind the colon. With the blank gone the same place no longer matches,
        // and the search moves on.
        for (size_t at = text.find("\": "); at != std::string::npos; at = text.find("\": ", at)) {
            text.erase(at + 2, 1);
        }
        return text;
    };
    // Swaps the first occurrence and leaves the rest of the file as it was. A pattern that is
    // absent fails the test, so a changed file format cannot leave a case quietly reading
    // undamaged text.
    auto replaced = [&](const std::string& wideFrom, const std::string& wideTo) {
        const std::string from = compact(wideFrom);
        const std::string to = compact(wideTo);
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Error is a fragment that the message must contain. Several cases stay valid JSON and break
    // one rule: an extra point makes a list of 5 instead of 4, a length of 1e300 is too large for
    // a float (the old value moves to the key x), and the extra joint names road 40. A flag of 0
    // has to be refused, not read as false.
    const struct {
        const char* Name;
        std::string Text;
        const char* Error;
    } cases[] = {
        {"empty", "", "not valid JSON"},
        {"truncated", good.substr(0, good.size() / 2), "not valid JSON"},
        {"list", "[1, 2]", "not a JSON object"},
        {"foreign", R"({"format": "something-else", "version": 1})", "format: not a lane network"},
        {"newer", replaced("\"version\": 1", "\"version\": 2"), "version: 2 is not a version"},
        {"no roads", replaced("\"roads\"", "\"streets\""), "roads: missing"},
        {"short points", replaced("\"points\": [", "\"points\": [[0, 0, 0], "),
         "points: missing or not a list of 4"},
        {"huge number", replaced("\"length\": ", "\"length\": 1e300, \"x\": "),
         "length: not a finite number"},
        {"control points", replaced("\"controlPoints\": 2", "\"controlPoints\": 5"),
         "must be 0, 1 or 2"},
        {"joint", replaced("\"joints\": [", "\"joints\": [[40, 0], "), "which is not in the file"},
        {"flag", replaced("\"waitForClearIntersection\": false", "\"waitForClearIntersection\": 0"),
         "waitForClearIntersection: missing or not true/false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        engine::log::Capture capture;
        const auto result = lane_json::Read(c.Text);
        EXPECT_FALSE(result.Network);
        EXPECT_NE(result.Error.find(c.Error), std::string::npos) << result.Error;
        EXPECT_TRUE(capture.Contains(engine::log::Level::Error, "Lane network not read"));
    }
}

}  // namespace
}  // namespace openmoto
