#pragma once

#include "engine/math/Types.h"
#include "game/traffic/LaneRecords.h"

#include <optional>

namespace openmoto {

/// A place on one lane of a network.
struct LanePlace {
    int RoadID = -1;
    int LaneID = -1;
    float T = 0.0f;         ///< curve parameter of the nearest point, 0..1
    float Distance = 0.0f;  ///< metres from the asked point to the lane's curve
    engine::Vec3 Point{0.0f};
};

/// The lane whose curve passes nearest `point` (in three dimensions, so a deck is told from
/// the street under it), within `reach` metres. With `heading` (its level part non-zero) only
/// lanes running within 60 degrees of it count: the lane a vehicle going that way is on.
/// Nullopt when no lane qualifies.
std::optional<LanePlace> NearestLane(const MapTrafficData& network, const engine::Vec3& point,
                                     float reach, const engine::Vec3* heading = nullptr);

}  // namespace openmoto
