/*
 * Checks a lane network for faults in two forms: the laid-out description and the finished traffic
 * data. Each CheckLaneNetwork overload numbers its lanes as nodes of one directed graph, tests
 * each lane's own data, and adds its joints as edges. Once the edges are complete,
 * CheckReachability searches the graph for dead ends, lanes nothing leads into, and groups of
 * lanes that traffic can enter but not leave. Faults are appended to one list passed along by
 * reference, and checking carries on after a fault, so one run can report several for the same
 * lane.
 */
#include "game/traffic/LaneNetworkCheck.h"

#include "engine/math/Vector.h"

#include <algorithm>
#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace openmoto {
namespace {

using Kind = LaneFault::Kind;
using engine::Vec3;

// Bounds the straight-line distance, height included, between the end of a lane and the start of
// the lane it joins; a gap of exactly this size still passes.
constexpr float kGapTolerance = 0.5f;  ///< metres

/// The lanes as graph nodes: lane (road, lane) is node first[road] + lane.
struct LaneGraph {
    // Running total of lanes with one extra entry at the end, so road r owns nodes First[r] up to
    // but not including First[r + 1]. Roads of 2 and 3 lanes give {0, 2, 5}.
    std::vector<int> First;
    std::vector<std::pair<int, int>> Ids;  ///< node → (road, lane)
    std::vector<std::vector<int>> Next;    ///< node → nodes it joins

    // Returns -1 for a road or lane that does not exist, which lets joints with bad ids be looked
    // up directly. With First = {0, 2, 5}, road 1 lane 2 is node 4, while road 0 lane 2 gives 2,
    // which is not below First[1], and so -1. First must already hold its leading 0, or size() - 1
    // would wrap around.
    int Node(int road, int lane) const {
        if (road < 0 || static_cast<size_t>(road) >= First.size() - 1) {
            return -1;
        }
        const int node = First[static_cast<size_t>(road)] + lane;
        return lane >= 0 && node < First[static_cast<size_t>(road) + 1] ? node : -1;
    }
};

// Takes the lane count as a callable so that both network forms share it. All nodes are numbered
// before any joint is added, because a joint may point to a road later in the list.
template <class Network, class LaneCount>
LaneGraph MakeGraph(const Network& roads, LaneCount laneCount) {
    LaneGraph graph;
    graph.First.push_back(0);
    for (size_t r = 0; r < roads.size(); ++r) {
        const int lanes = laneCount(roads[r]);
        for (int l = 0; l < lanes; ++l) {
            graph.Ids.emplace_back(static_cast<int>(r), l);
        }
        graph.First.push_back(graph.First.back() + lanes);
    }
    graph.Next.resize(graph.Ids.size());
    return graph;
}

void Add(std::vector<LaneFault>& faults, Kind kind, int road, int lane, std::string message) {
    faults.push_back({kind, road, lane, std::move(message)});
}

std::string LaneName(int road, int lane) {
    return fmt::format("road {} lane {}", road, lane);
}

/// Checks every joint names a lane and records it as an edge.
template <class Joints>
void AddJoints(LaneGraph& graph, int road, int lane, const Joints& joints,
               std::vector<LaneFault>& faults) {
    // The lane itself must exist in the graph, since its node is used as an index unchecked; only
    // the joint's target is tested.
    const int node = graph.Node(road, lane);
    for (const JointLaneData& joint : joints) {
        const int target = graph.Node(joint.RoadID, joint.LaneID);
        if (target < 0) {
            // A missing target gets no edge, so a lane whose joints are all missing is later
            // reported as a dead end too.
            Add(faults, Kind::MissingJointLane, road, lane,
                fmt::format("{} joins {}, which does not exist", LaneName(road, lane),
                            LaneName(joint.RoadID, joint.LaneID)));
        } else {
            graph.Next[static_cast<size_t>(node)].push_back(target);
        }
    }
}

/// Strongly connected components (Tarjan, without recursion); component ids per node.
std::vector<int> Components(const LaneGraph& graph, int& count) {
    // Lanes share a component when each can be reached from the other. Index is the order of first
    // visit, and low the smallest index known to be reachable within the open part of the search.
    // For A→B, B→C, C→B the indices are 0, 1, 2; C lowers its low to 1, so B closes component 0 as
    // {C, B}, and A becomes component 1.
    const int nodes = static_cast<int>(graph.Next.size());
    std::vector<int> index(static_cast<size_t>(nodes), -1);
    std::vector<int> low(static_cast<size_t>(nodes), 0);
    std::vector<int> component(static_cast<size_t>(nodes), -1);
    std::vector<bool> onStack(static_cast<size_t>(nodes), false);
    std::vector<int> stack;
    // Stands in for the call stack: each entry is a node and the position of its next edge to
    // follow. A long chain of lanes therefore grows this vector and not the program's stack.
    std::vector<std::pair<int, size_t>> calls;
    int counter = 0;
    count = 0;
    // Starting from each unvisited node covers parts of the network that are not connected to one
    // another.
    for (int root = 0; root < nodes; ++root) {
        if (index[static_cast<size_t>(root)] >= 0) {
            continue;
        }
        calls.emplace_back(root, 0);
        while (!calls.empty()) {
            auto& [v, edge] = calls.back();
            const size_t vi = static_cast<size_t>(v);
            if (edge == 0 && index[vi] < 0) {
                index[vi] = low[vi] = counter++;
                stack.push_back(v);
                onStack[vi] = true;
            }
            const auto& next = graph.Next[vi];
            if (edge < next.size()) {
                // The edge position must advance before a child is pushed: emplace_back may
                // reallocate calls and leave v and edge dangling, which is also why the loop
                // continues right after.
                const int w = next[edge++];
                const size_t wi = static_cast<size_t>(w);
                if (index[wi] < 0) {
                    calls.emplace_back(w, 0);
                } else if (onStack[wi]) {
                    low[vi] = std::min(low[vi], index[wi]);
                }
                continue;
            }
            // Nothing below v can reach a node visited earlier that is still open, so v and
            // everything above it on the stack form one component.
            if (low[vi] == index[vi]) {
                int w = -1;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[static_cast<size_t>(w)] = false;
                    component[static_cast<size_t>(w)] = count;
                } while (w != v);
                ++count;
            }
            // Copied because v refers into the entry that pop_back destroys.
            const int done = v;
            calls.pop_back();
            if (!calls.empty()) {
                const size_t parent = static_cast<size_t>(calls.back().first);
                // Hands the child's result to its parent, as the return from a recursive call
                // would.
                low[parent] = std::min(low[parent], low[static_cast<size_t>(done)]);
            }
        }
    }
    return component;
}

// Needs all edges in place, since a joint added later could turn a dead end or trap into a through
// route. A lane that nothing joins and that joins nothing gets both a DeadEnd and an Unreachable
// fault.
void CheckReachability(const LaneGraph& graph, std::vector<LaneFault>& faults) {
    const size_t nodes = graph.Next.size();
    if (nodes == 0) {
        return;
    }
    std::vector<bool> entered(nodes, false);
    for (const auto& next : graph.Next) {
        for (int target : next) {
            entered[static_cast<size_t>(target)] = true;
        }
    }
    std::vector<bool> reported(nodes, false);
    for (size_t n = 0; n < nodes; ++n) {
        const auto [road, lane] = graph.Ids[n];
        if (graph.Next[n].empty()) {
            Add(faults, Kind::DeadEnd, road, lane,
                fmt::format("{} is a dead end: it joins no lane", LaneName(road, lane)));
            reported[n] = true;
        }
        if (!entered[n]) {
            Add(faults, Kind::Unreachable, road, lane,
                fmt::format("{} cannot be reached: no lane joins it", LaneName(road, lane)));
            reported[n] = true;
        }
    }
    int count = 0;
    const std::vector<int> component = Components(graph, count);
    // A group with no way out that is entered from outside it is a trap. (Groups that keep
    // to themselves are fine: spawning fills every lane.)
    std::vector<bool> leaves(static_cast<size_t>(count), false);
    std::vector<bool> enteredFromOutside(static_cast<size_t>(count), false);
    std::vector<int> sizes(static_cast<size_t>(count), 0);
    // Looks at edges between components only. A lane joined to itself stays within its component,
    // so it counts neither as a way out nor as an entry.
    for (size_t n = 0; n < nodes; ++n) {
        const size_t c = static_cast<size_t>(component[n]);
        ++sizes[c];
        for (int target : graph.Next[n]) {
            const size_t t = static_cast<size_t>(component[static_cast<size_t>(target)]);
            if (t != c) {
                leaves[c] = true;
                enteredFromOutside[t] = true;
            }
        }
    }
    std::vector<bool> done(static_cast<size_t>(count), false);
    for (size_t n = 0; n < nodes; ++n) {
        const size_t c = static_cast<size_t>(component[n]);
        // Gives one fault per trapped group, placed on its lowest-numbered lane. A dead end
        // entered from another lane also fits the definition of a trap, and reported keeps it from
        // being listed twice.
        if (done[c] || leaves[c] || !enteredFromOutside[c] || reported[n]) {
            continue;
        }
        done[c] = true;
        const auto [road, lane] = graph.Ids[n];
        Add(faults, Kind::Trap, road, lane,
            fmt::format("{} and {} other lanes with it are a trap: traffic drives in and "
                        "cannot get back to the rest of the network",
                        LaneName(road, lane), sizes[c] - 1));
    }
}

// Tests whether two points meet, also across the map edge, by shifting the end by one map size
// along x, z or both. With mapSize 1000, an end at x = 1000 meets a start at x = 0 through the
// shift of -1000. Height is never shifted.
bool Meets(const Vec3& end, const Vec3& start, float mapSize) {
    const float shifts[] = {0.0f, mapSize, -mapSize};
    for (float dx : shifts) {
        for (float dz : shifts) {
            if (engine::math::Distance(end + Vec3(dx, 0.0f, dz), start) <= kGapTolerance) {
                return true;
            }
            // The first pass uses no shift at all, because 0 leads the list; without a map size
            // that is the only comparison that makes sense.
            if (mapSize <= 0.0f) {
                return false;
            }
        }
    }
    return false;
}

}  // namespace

// Checks the description, the form in which the geometry of joints is compared: a lane's Points[3]
// must meet Points[0] of each lane it joins.
std::vector<LaneFault> CheckLaneNetwork(const LaneNetworkDescription& network) {
    std::vector<LaneFault> faults;
    LaneGraph graph = MakeGraph(network.Roads, [](const LaneNetworkDescription::RoadDesc& road) {
        return static_cast<int>(road.Lanes.size());
    });
    for (size_t r = 0; r < network.Roads.size(); ++r) {
        const auto& lanes = network.Roads[r].Lanes;
        for (size_t l = 0; l < lanes.size(); ++l) {
            const int road = static_cast<int>(r);
            const int lane = static_cast<int>(l);
            const auto& desc = lanes[l];
            if (desc.ControlPointCount < 0 || desc.ControlPointCount > 2) {
                Add(faults, Kind::BadControlPointCount, road, lane,
                    fmt::format("{} has {} control points; a lane has 0, 1 or 2",
                                LaneName(road, lane), desc.ControlPointCount));
            }
            AddJoints(graph, road, lane, desc.JointLanes, faults);
            for (const JointLaneData& joint : desc.JointLanes) {
                // AddJoints has already reported this joint, and going on would index a road or
                // lane out of range.
                if (graph.Node(joint.RoadID, joint.LaneID) < 0) {
                    continue;
                }
                const auto& next = network.Roads[static_cast<size_t>(joint.RoadID)]
                                       .Lanes[static_cast<size_t>(joint.LaneID)];
                if (!Meets(desc.Points[3], next.Points[0], network.MapSize)) {
                    Add(faults, Kind::Gap, road, lane,
                        fmt::format("{} ends {:.2f} m away from the start of {}",
                                    LaneName(road, lane),
                                    engine::math::Distance(desc.Points[3], next.Points[0]),
                                    LaneName(joint.RoadID, joint.LaneID)));
                }
            }
        }
    }
    CheckReachability(graph, faults);
    return faults;
}

// Checks the finished data, where counts and owner ids are stored beside the containers and can
// disagree with them. Loops and graph rely on the container sizes, so a wrong count is reported
// without upsetting the remaining checks.
std::vector<LaneFault> CheckLaneNetwork(const MapTrafficData& network) {
    std::vector<LaneFault> faults;
    if (network.RoadCount != static_cast<int>(network.RoadData.size())) {
        // A road or lane of -1 means the fault belongs to the whole network or the whole road.
        Add(faults, Kind::CountMismatch, -1, -1,
            fmt::format("RoadCount is {} but there are {} roads", network.RoadCount,
                        network.RoadData.size()));
    }
    LaneGraph graph = MakeGraph(
        network.RoadData, [](const Road& road) { return static_cast<int>(road.Lanes.size()); });
    for (size_t r = 0; r < network.RoadData.size(); ++r) {
        const Road& roadData = network.RoadData[r];
        const int road = static_cast<int>(r);
        if (roadData.LaneCount != static_cast<int>(roadData.Lanes.size())) {
            Add(faults, Kind::CountMismatch, road, -1,
                fmt::format("road {} has LaneCount {} but {} lanes", road, roadData.LaneCount,
                            roadData.Lanes.size()));
        }
        for (size_t l = 0; l < roadData.Lanes.size(); ++l) {
            const Lane& laneData = roadData.Lanes[l];
            const int lane = static_cast<int>(l);
            const std::string name = LaneName(road, lane);
            if (laneData.RoadID != road) {
                Add(faults, Kind::RoadIdMismatch, road, lane,
                    fmt::format("{} says it belongs to road {}", name, laneData.RoadID));
            }
            if (laneData.JointLaneCount != static_cast<int>(laneData.JointLanes.size())) {
                Add(faults, Kind::CountMismatch, road, lane,
                    fmt::format("{} has JointLaneCount {} but {} joints", name,
                                laneData.JointLaneCount, laneData.JointLanes.size()));
            }
            if (laneData.TotalActiveAIVehicles !=
                static_cast<int>(laneData.ActiveAIVehicles.size())) {
                Add(faults, Kind::CountMismatch, road, lane,
                    fmt::format("{} counts {} cars but holds {}", name,
                                laneData.TotalActiveAIVehicles, laneData.ActiveAIVehicles.size()));
            }
            const LaneBezierHandler* handler = laneData.Bezier.Get();
            // The curve's own fields are examined only when both curve and start node exist, so a
            // lane lacking either gets this one fault for its curve. If both are missing, the
            // message names the curve.
            if (handler == nullptr || !laneData.StartLane) {
                Add(faults, Kind::MissingCurve, road, lane,
                    fmt::format("{} has no {}", name, handler == nullptr ? "curve" : "start node"));
            } else {
                if (!handler->IsStartPoint) {
                    Add(faults, Kind::NotStartPoint, road, lane,
                        fmt::format("{}'s curve is not marked as a lane start", name));
                }
                if (!handler->EndPoint) {
                    Add(faults, Kind::MissingEndPoint, road, lane,
                        fmt::format("{}'s curve has no end point", name));
                }
                if (handler->BezierPoints.size() > 2) {
                    Add(faults, Kind::BadControlPointCount, road, lane,
                        fmt::format("{} has {} control points; a lane has 0, 1 or 2", name,
                                    handler->BezierPoints.size()));
                }
            }
            AddJoints(graph, road, lane, laneData.JointLanes, faults);
        }
    }
    CheckReachability(graph, faults);
    return faults;
}

}  // namespace openmoto
