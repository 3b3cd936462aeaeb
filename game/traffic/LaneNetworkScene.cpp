/*
 * Builds the scene nodes and the run-time records of a lane network in two passes. The first
 * creates the nodes road by road and copies each lane's description into both its handler and its
 * record. The second gives the handlers the start nodes of the lanes that follow, which has to
 * wait because a joint may name a road created later. Roads and lanes are added in the order of
 * the description, so their indices remain the ids that the joints use.
 */
#include "game/traffic/LaneNetworkScene.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "game/traffic/LaneBezierHandler.h"

#include <algorithm>

#include <string>

namespace openmoto {

MapTrafficData InstantiateLaneNetwork(const LaneNetworkDescription& network, engine::Node& parent) {
    engine::Scene& scene = parent.GetScene();
    MapTrafficData data;
    for (size_t r = 0; r < network.Roads.size(); ++r) {
        const auto& roadDesc = network.Roads[r];
        engine::Node* roadNode = scene.CreateNode(roadDesc.Name, &parent);
        Road road;
        road.RoadObj = roadNode;
        road.IntersectionID = roadDesc.IntersectionID;
        for (size_t l = 0; l < roadDesc.Lanes.size(); ++l) {
            const auto& laneDesc = roadDesc.Lanes[l];
            engine::Node* start = scene.CreateNode("Lane " + std::to_string(l), roadNode);
            start->SetPosition(laneDesc.Points[0]);
            // Keeps the index below at 1 or 2, the control points' places in Points. A count of 5
            // would make two nodes, and -1 none.
            const int controls = std::clamp(laneDesc.ControlPointCount, 0, 2);
            std::vector<engine::Ref<engine::Node>> controlNodes;
            for (int c = 0; c < controls; ++c) {
                engine::Node* point = scene.CreateNode("Bezier " + std::to_string(c), start);
                point->SetPosition(laneDesc.Points[static_cast<size_t>(c) + 1]);
                controlNodes.emplace_back(point);
            }
            engine::Node* end = scene.CreateNode("End", start);
            end->SetPosition(laneDesc.Points[3]);

            auto* handler = start->AddComponent<LaneBezierHandler>();
            handler->EndPoint = end;
            handler->IsStartPoint = true;
            handler->BezierPoints = std::move(controlNodes);
            // Ordinary roads carry -1, so id 0 already counts as an intersection.
            handler->IsIntersection = roadDesc.IntersectionID >= 0;
            handler->WaitForClearIntersection = laneDesc.WaitForClearIntersection;
            handler->DontWaitForThisLane = laneDesc.DontWaitForThisLane;
            handler->CachedLength = laneDesc.CachedLength;
            handler->CachedDir = laneDesc.CachedDir;
            // Its Awake ran before these were set (the parent may be active), so fill it here.
            handler->UpdateCachedPoints();

            Lane lane;
            lane.StartLane = start;
            lane.EndLane = end;
            lane.Bezier = handler;
            lane.RoadID = static_cast<int>(r);
            lane.WaitForClearIntersection = laneDesc.WaitForClearIntersection;
            lane.DontWaitForThisLane = laneDesc.DontWaitForThisLane;
            lane.JointLanes = laneDesc.JointLanes;
            // The counts are taken from the finished lists, here and for roads and the network, to
            // keep the records' rule that count and length agree.
            lane.JointLaneCount = static_cast<int>(lane.JointLanes.size());
            road.Lanes.push_back(std::move(lane));
        }
        road.LaneCount = static_cast<int>(road.Lanes.size());
        data.RoadData.push_back(std::move(road));
    }
    // Must be set before the pass below, which uses RoadCount and LaneCount as its bounds.
    data.RoadCount = static_cast<int>(data.RoadData.size());

    // The authoring copy of the joints names the following lanes' start nodes.
    for (Road& road : data.RoadData) {
        for (Lane& lane : road.Lanes) {
            LaneBezierHandler* handler = lane.Bezier.Get();
            if (handler == nullptr) {
                continue;
            }
            for (const JointLaneData& joint : lane.JointLanes) {
                // A joint outside the network gets no node here but stays in the record's list, so
                // the handler's list can be shorter and its indices need not match the record's.
                if (joint.RoadID >= 0 && joint.RoadID < data.RoadCount && joint.LaneID >= 0 &&
                    joint.LaneID < data.RoadData[static_cast<size_t>(joint.RoadID)].LaneCount) {
                    handler->JointLanes.push_back(data.RoadData[static_cast<size_t>(joint.RoadID)]
                                                      .Lanes[static_cast<size_t>(joint.LaneID)]
                                                      .StartLane);
                }
            }
        }
    }
    return data;
}

}  // namespace openmoto
