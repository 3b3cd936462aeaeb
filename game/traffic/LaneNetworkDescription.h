#pragma once

#include "engine/math/Types.h"
#include "game/traffic/LaneRecords.h"

#include <array>
#include <string>
#include <vector>

namespace openmoto {

/// A map's lane network as plain data: what the builder derives from the street plan, what
/// the map files store, and what InstantiateLaneNetwork turns into scene nodes. Indices follow
/// the run time's: a road's index is its road id, a lane's index within its road its lane id.
struct LaneNetworkDescription {
    struct LaneDesc {
        /// World positions: start, control point 1, control point 2, end. Unused control points
        /// are (0, 0, 0), as a lane's cache holds them.
        std::array<engine::Vec3, 4> Points{};
        int ControlPointCount = 0;  ///< 0 straight, 1 quadratic, 2 cubic
        /// Travel orientation at t = 0, 0.2, … 1 (forward along the lane, right axis toward its
        /// right-hand side).
        std::array<engine::Quat, 6> CachedDir{
            LaneBezierHandler::kNoRotation, LaneBezierHandler::kNoRotation,
            LaneBezierHandler::kNoRotation, LaneBezierHandler::kNoRotation,
            LaneBezierHandler::kNoRotation, LaneBezierHandler::kNoRotation};
        float CachedLength = 0.0f;  ///< metres
        bool WaitForClearIntersection = false;
        bool DontWaitForThisLane = false;
        std::vector<JointLaneData> JointLanes;
    };

    struct RoadDesc {
        std::string Name;  ///< names the road's node, e.g. "Street 4 forward", "Junction 7"
        int IntersectionID = -1;
        std::vector<LaneDesc> Lanes;
    };

    /// Edge length of the square world, metres; lanes that wrap across the edge end one map
    /// size away from the start of the lane they continue into.
    float MapSize = 0.0f;
    std::vector<RoadDesc> Roads;
};

}  // namespace openmoto
