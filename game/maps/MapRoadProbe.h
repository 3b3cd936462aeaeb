#pragma once

#include "engine/math/Types.h"
#include "game/maps/MapData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace openmoto {

/// What a wheel following a lane meets at a place where the road fails it.
enum class GapKind : uint8_t {
    Hole,  ///< no road under it anywhere near the lane's height
    Drop,  ///< the road it rolls on ends, or falls away more than a wheel bridges
    Step,  ///< the road rises or falls against its slope more than a kerb
};

/// A place on a lane where a wheel would not find the road.
struct RoadGap {
    int RoadID = -1;
    int LaneID = -1;
    GapKind Kind = GapKind::Hole;
    engine::Vec3 Where{0.0f};  ///< the probed point at the lane's height, metres
    float Side = 0.0f;         ///< metres to the right of the lane's line
    float Height = 0.0f;       ///< metres the surface rose (drops and steps)
    std::string Describe() const;
};

/// Drops probes along every lane of the map's network onto its drawn road surface (asphalt,
/// kerbs and pavements: the road's colliders are made from the same triangles), every
/// `spacing` metres on the lane's line and `side` metres to either side of it, and reports
/// where a wheel would not find the road.
std::vector<RoadGap> FindRoadGaps(const MapData& map, int tilesPerSide, float spacing = 1.0f,
                                  float side = 0.75f);

}  // namespace openmoto
