#pragma once

#include "engine/math/Types.h"
#include "game/traffic/LaneNetworkDescription.h"
#include "game/traffic/RoadGraph.h"

#include <cstdint>
#include <string>
#include <vector>

namespace openmoto {

/// What the ground is made of, per terrain cell: its look and the surface a wheel feels.
enum class GroundKind : uint8_t { Grass = 0, Paved = 1, Sand = 2, Count = 3 };

/// A square height field over the whole map that repeats at its edges: sample (i, j) lies at
/// x = -MapSize/2 + i·Cell, z = -MapSize/2 + j·Cell, and sample Samples is sample 0 again, so
/// the heights match where the world wraps.
struct MapTerrain {
    int Samples = 0;                ///< per side; Samples · Cell = the map size
    float Cell = 0.0f;              ///< metres between samples
    std::vector<float> Heights;     ///< metres, Samples² values, row by row along z
    std::vector<GroundKind> Kinds;  ///< the cell starting at each sample, Samples² values

    float SampleHeight(int i, int j) const;
    GroundKind SampleKind(int i, int j) const;
    /// Bilinear height at a world point, wrapped into the map.
    float HeightAt(float x, float z) const;
};

/// A box-shaped building: a footprint on the ground, walls with rows of windows, a roof.
struct MapBuilding {
    engine::Vec2 Centre{0.0f};   ///< metres, x and z
    float Yaw = 0.0f;            ///< degrees; 0 puts the footprint's depth along +Z
    engine::Vec2 Size{10.0f};    ///< footprint width (along its x) and depth, metres
    float Base = 0.0f;           ///< metres: the walls start here, below the lowest ground
    float Height = 10.0f;        ///< metres above the ground at the centre, to the roof
    uint32_t Colour = 0xCCCCCC;  ///< wall tint, 0xRRGGBB
    uint8_t Style = 0;           ///< facade: 0 plaster, 1 brick, 2 office glass
    uint8_t Roof = 0;            ///< 0 flat with a parapet, 1 pitched
    bool Shops = false;          ///< shop fronts along the ground floor
};

struct MapTree {
    engine::Vec3 Position{0.0f};  ///< foot of the trunk, metres
    float Size = 1.0f;            ///< scale of a typical tree (about 7 m tall)
};

/// A street light standing on the pavement, its arm reaching over the road.
struct MapLight {
    engine::Vec3 Position{0.0f};  ///< foot of the pole, metres
    float Yaw = 0.0f;             ///< degrees: direction the arm points
};

/// Something along a road that stops a rider: a guard rail, a concrete wall or a railing.
struct MapBarrier {
    enum class Type : uint8_t { GuardRail = 0, Wall = 1, Railing = 2 };
    Type Kind = Type::GuardRail;
    std::vector<engine::Vec3> Line;  ///< foot of the barrier, metres, at least two points
};

/// A box of water: the surface at its top, a hazard (trigger) inside.
struct MapWater {
    engine::Vec3 Centre{0.0f};  ///< metres
    engine::Vec3 Size{1.0f};    ///< metres, along the box's own axes
    float Yaw = 0.0f;           ///< degrees
};

/// Where a vehicle is placed: on a road, facing along it.
struct MapSpawn {
    engine::Vec3 Position{0.0f};
    float Yaw = 0.0f;  ///< degrees; 0 faces +Z
};

/// Everything the generator decides about one map; the meshes are derived from it.
struct MapData {
    int MapId = 0;
    std::string Name;
    uint32_t Seed = 0;
    float WaterLevel = 0.0f;  ///< metres
    MapTerrain Terrain;
    RoadGraph Roads;  ///< Roads.MapSize is the map's edge length
    std::vector<MapBuilding> Buildings;
    std::vector<MapTree> Trees;
    std::vector<MapLight> Lights;
    std::vector<MapBarrier> Barriers;
    std::vector<MapWater> Water;
    /// The first is the free-ride start.
    std::vector<MapSpawn> Spawns;
    /// The lanes traffic drives, laid from the streets; no roads until they are built.
    LaneNetworkDescription Lanes;

    float Size() const { return Roads.MapSize; }
    /// Junctions where three or more streets meet.
    int CountIntersections() const;
};

}  // namespace openmoto
