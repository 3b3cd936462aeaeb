#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/maps/MapData.h"
#include "game/traffic/LaneRecords.h"

#include <memory>

namespace engine {
class Node;
}

namespace openmoto {

/// Sits in each map scene and hands the map to the game manager when it first wakes: the
/// map's root object at index `MapId` of `MapObjects` and its free-ride spawn point.
class MapInit : public engine::Copyable<MapInit> {
public:
    int MapId = 0;
    engine::Ref<engine::Node> MapObject;
    /// Where a free ride on this map starts: on a road, facing along it.
    engine::Ref<engine::Node> FreeRideSpawn;
    /// Edge of the square world, metres: the bike wraps round at half of it.
    float MapSize = 0.0f;
    /// The map as loaded, for the map's script support and the lanes; shared, never changed.
    std::shared_ptr<const MapData> Data;
    /// The map's lane network, its nodes under MapObject; the traffic manager takes one per
    /// map into its TrafficData, in map order. Null when the map's network is missing or
    /// broken: the map is ridden without traffic.
    std::shared_ptr<MapTrafficData> Traffic;
    /// Times the bike of a map scene started alone was carried across the map's edge (with no
    /// game manager, the map scene moves it itself).
    int Wraps = 0;

    void Awake() override;
};

}  // namespace openmoto
