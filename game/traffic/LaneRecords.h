#pragma once

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "game/traffic/LaneBezierHandler.h"

#include <vector>

namespace openmoto {

/// Why a traffic car last stopped, as its blockage test found. Declared with the lane records,
/// which store it, so that they need no traffic manager; the manager publishes it as
/// `TrafficLaneManager::BlockageType`. The values are fixed: saved runs and dumps show them.
enum class BlockageType : int {
    Player = 0,       ///< the player or the mission's AI vehicle, or a queue behind one
    AI = 1,           ///< another traffic car
    PlayerSiren = 2,  ///< reserved; nothing reports it
    None = 3,         ///< free to go
};

/// One lane of the active map: entry `LaneID` of road `RoadID`'s lanes.
struct JointLaneData {
    JointLaneData(int roadId, int laneId) : RoadID(roadId), LaneID(laneId) {}

    int RoadID;
    int LaneID;

    bool operator==(const JointLaneData&) const = default;
};

/// One traffic car's state on one lane. A car that moves on gets a fresh record on the next
/// lane and its old one is removed.
struct AIVehicleLaneData {
    AIVehicleLaneData(int inVehicleId, float inVehicleProgress, float inSpeed)
        : VehicleID(inVehicleId), VehicleProgress(inVehicleProgress), VehicleSpeed(inSpeed) {}

    int VehicleID;                             ///< index into the traffic manager's cars
    float VehicleProgress;                     ///< 0 lane start … 1 lane end
    float VehicleSpeed;                        ///< speed factor, 1 = full speed
    int CalculationMode = 4;                   ///< detail band 0 (near) … 3 (far); 4 = undecided
    float TimeUntilNextProgressCheck = 0.0f;   ///< seconds
    float TimeUntilNextDistanceCheck = 0.0f;   ///< seconds
    float TimeUntilHornCanBeUsedAgain = 0.0f;  ///< seconds
    BlockageType LastBlockageReason = BlockageType::None;
};

/// A one-way lane: its curve, where a car may go on at its end, and the cars on it.
struct Lane {
    engine::Ref<engine::Node> StartLane;  ///< node at the start point
    engine::Ref<engine::Node> EndLane;    ///< node at the end point (authoring only)
    engine::Ref<LaneBezierHandler> Bezier;
    int JointLaneCount = 0;  ///< kept equal to JointLanes.size()
    int RoadID = 0;          ///< index of this lane's road
    /// On an intersection road: entered only while the road's other lanes are empty.
    bool WaitForClearIntersection = false;
    /// On an intersection road: always entered (unless it waits itself) and ignored by the
    /// other lanes' emptiness tests.
    bool DontWaitForThisLane = false;
    std::vector<JointLaneData> JointLanes;
    int TotalActiveAIVehicles = 0;  ///< kept equal to ActiveAIVehicles.size()
    /// In the order the cars entered the lane.
    std::vector<AIVehicleLaneData> ActiveAIVehicles;
};

/// A group of lanes: one direction of a street, or the connector lanes of one junction.
struct Road {
    engine::Ref<engine::Node> RoadObj;  ///< authoring only
    int LaneCount = 0;                  ///< kept equal to Lanes.size()
    /// -1 for an ordinary road; otherwise the id every road through that intersection shares.
    int IntersectionID = -1;
    bool RoadClosed = false;  ///< set by the traffic manager to keep cars out
    std::vector<Lane> Lanes;  ///< a lane's index is its lane id
};

/// One map's lane network.
struct MapTrafficData {
    int RoadCount = 0;           ///< kept equal to RoadData.size()
    std::vector<Road> RoadData;  ///< a road's index is its road id
};

}  // namespace openmoto
