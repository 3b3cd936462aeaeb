#pragma once

#include "game/traffic/LaneNetworkDescription.h"
#include "game/traffic/RoadGraph.h"

namespace openmoto {

/// Lays the lane network of a street plan (right-hand traffic).
///
/// - Each direction of a street is a road named "Street <i> forward" or "... backward"
///   (forward runs From → To), its lanes laid piece by piece along the street: lane id
///   piece × lanes + k, where k = 0 is the kerb lane. A piece is one curve fitted to the
///   centre line within a few decimetres, so a long bend is a few lanes in a row.
/// - A junction of three or more streets is an intersection: one road "Junction <j>" holding
///   every connector lane across it, with its intersection id: ids count outward from the
///   world's origin (nearest first, ties in junction order), so a city centre has the low ids.
///   One road per junction because a waiting connector only looks at the lanes of its own road.
///   Movements: straight on lane by lane, right turns from the kerb lane into the kerb lane,
///   left turns from the innermost lane into the innermost lane, no U-turns; where a ramp
///   joins, the inner lanes going straight on may also move one lane over
///   toward the kerb, so that every lane can reach the exits.
///   Flags: a connector that crosses or merges with no other flows freely
///   (DontWaitForThisLane); of the rest, the main street's through and right-turning
///   connectors are kept as ordinary lanes where they do not conflict with each other (the
///   main street is the straightest pair of opposite arms with the most lanes); every other
///   conflicting connector, left turns always among them, waits for a clear intersection.
///   So no two connectors that cars may be on together cross or merge.
/// - A junction of two streets joins them through by a short bend road "Junction <j>".
/// - A dead end turns every lane around into the opposite direction (road "Junction <j>").
/// - A street end on the map edge links its lanes straight to the lanes leaving its partner
///   junction on the opposite edge, without a connector.
///
/// Faults of the plan (a street naming no junction, fewer than two centre-line points, no
/// lanes; an edge junction without a proper partner) are logged; such a street is left out
/// and such a junction is laid as an ordinary one. The result is always a usable network.
LaneNetworkDescription BuildLaneNetwork(const RoadGraph& graph);

}  // namespace openmoto
