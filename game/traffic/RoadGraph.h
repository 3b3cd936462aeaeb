#pragma once

#include "engine/math/Types.h"

#include <string>
#include <vector>

namespace openmoto {

/// A map's street plan as the map generator lays it out: junctions joined by streets. The
/// lane network, the road meshes, kerbs and markings are all derived from it, so it is the
/// one description both the generator and the lane builder agree on.
///
/// Traffic keeps to the right. A street may run off one edge of the square map and on at the
/// opposite edge: it then ends at a junction on the edge marked `OnEdge`, and the junction it
/// continues from lies exactly one map size away on the other side.
struct RoadGraph {
    struct Junction {
        engine::Vec3 Position;  ///< metres, on the road surface
        /// The street crosses the map's edge here; its lanes continue from the junction
        /// `Partner` at the opposite edge.
        bool OnEdge = false;
        int Partner = -1;  ///< index into Junctions, or -1
    };

    struct Street {
        int From = -1;  ///< index into Junctions
        int To = -1;    ///< index into Junctions
        /// Centre line from From to To, both ends included, metres, on the road surface;
        /// at least two points, spaced so that straight pieces between them are a fair
        /// approximation of the street.
        std::vector<engine::Vec3> CentreLine;
        int LanesForward = 1;    ///< lanes running From → To
        int LanesBackward = 1;   ///< lanes running To → From; 0 makes the street one-way
        float LaneWidth = 3.5f;  ///< metres
        /// Kind of street, for the look and the speed of traffic: "street", "avenue",
        /// "highway", "ramp", "bridge".
        std::string Kind = "street";
    };

    float MapSize = 0.0f;  ///< edge length of the square world, metres
    std::vector<Junction> Junctions;
    std::vector<Street> Streets;
};

}  // namespace openmoto
