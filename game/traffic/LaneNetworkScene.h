#pragma once

#include "game/traffic/LaneNetworkDescription.h"
#include "game/traffic/LaneRecords.h"

namespace engine {
class Node;
}

namespace openmoto {

/// Makes the scene form of a network under `parent`: a node per road (named as in the
/// description), under it a start node per lane ("Lane <id>") with its LaneBezierHandler, and
/// under each start node its control points ("Bezier 0", "Bezier 1") and its end point
/// ("End"). The handlers carry the authored directions and lengths and have filled their
/// caches; the records name the nodes and the joints as the description does.
MapTrafficData InstantiateLaneNetwork(const LaneNetworkDescription& network, engine::Node& parent);

}  // namespace openmoto
