#pragma once

#include "game/traffic/LaneNetworkDescription.h"
#include "game/traffic/LaneRecords.h"

#include <string>
#include <vector>

namespace openmoto {

/// One broken rule of a lane network.
struct LaneFault {
    enum class Kind {
        CountMismatch,         ///< a count field differs from its list's length
        RoadIdMismatch,        ///< a lane's RoadID is not its road's index
        MissingJointLane,      ///< a joint names no lane of the network
        MissingCurve,          ///< a lane without its curve handler or start node
        NotStartPoint,         ///< the handler is not marked as a lane start
        MissingEndPoint,       ///< the handler has no end point
        BadControlPointCount,  ///< not 0, 1 or 2
        DeadEnd,               ///< no lane to go on into
        Unreachable,           ///< no lane leads into it
        Trap,                  ///< lanes that traffic drives into and cannot leave
        Gap,                   ///< a lane's end is away from the start of a lane it joins
    };

    Kind FaultKind;
    int RoadID = -1;  ///< -1 when the fault is not about one road
    int LaneID = -1;  ///< -1 when the fault is not about one lane
    std::string Message;
};

/// Every broken rule of a built network: control-point counts, road ids, joints naming
/// existing lanes, joints that start where the lane ends (or one map size away across the
/// edge), and reachability: every lane can be entered and left, and no group of lanes takes in
/// traffic from the rest without letting it out again (where, in time, every car would end
/// up). Groups that keep to themselves, like the lanes of a one-way ring, are sound. Empty
/// when the network is sound.
std::vector<LaneFault> CheckLaneNetwork(const LaneNetworkDescription& network);

/// The same for a network in the scene, with the rules traffic relies on there: counts equal
/// list lengths, road ids, joints naming existing lanes, every lane's handler present, marked
/// as a lane start and holding an end point; and the same reachability.
std::vector<LaneFault> CheckLaneNetwork(const MapTrafficData& network);

}  // namespace openmoto
