#pragma once

#include "engine/render/Mesh.h"
#include "game/maps/MapData.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace openmoto {

/// The look a piece of map geometry is drawn with; also what it is for physics.
enum class MapSurface : uint8_t {
    Grass,
    Paved,
    Sand,
    Asphalt,
    Marking,
    Kerb,
    Pavement,
    Concrete,  ///< bridge decks' sides and undersides, pillars, quays
    Plaster,
    Brick,
    Glass,
    Shop,
    Roof,
    Tree,
    Lamp,
    LampGlow,
    Barrier,
    Water,
    FarGround,    ///< coarse terrain in vertex colours
    FarBuilding,  ///< plain boxes of the buildings, in vertex colours
    Count
};

/// "Asphalt", "Grass", ...: the surface's name as it reads in the scene.
const char* MapSurfaceName(MapSurface surface);

/// When a piece is drawn: always, only close to the camera, or only far from it. Far pieces
/// together are the tile seen from afar, in vertex colours: coarse ground, the buildings'
/// boxes, the streets as one sheet without kerbs or paint (a textured surface's far pieces
/// take its average colour).
enum class MapDetail : uint8_t { Always, Near, Far };

/// One mesh of one tile of the map, in world coordinates.
struct MapChunk {
    int TileX = 0;
    int TileZ = 0;
    MapSurface Surface = MapSurface::Grass;
    MapDetail Detail = MapDetail::Always;
    std::shared_ptr<engine::render::Mesh> Mesh;
};

/// The map's meshes, merged per tile (a square of the map, about a city block or a few) and
/// per surface, so that drawing and collision stay cheap however large the map is.
struct MapMeshes {
    int TilesPerSide = 1;
    float TileSize = 0.0f;  ///< metres
    std::vector<MapChunk> Chunks;

    size_t CountTriangles(MapDetail detail) const;
};

/// Which part of the map to mesh: a map is shown plain at once and in detail tile by tile.
struct MapMeshFilter {
    int TileX = -1;  ///< -1: every tile
    int TileZ = -1;
    bool Always = true;
    bool Near = true;
    bool Far = true;
    /// The terrain's near triangles only, positions alone: the ground for physics.
    bool GroundShapes = false;
    /// Metres the streets' bands, paint and barriers may stray from their course, for a
    /// lighter picture of them in the middle distance; 0: on every point of it.
    float SimplifiedBands = 0.0f;
};

/// Builds the meshes of the map from its data: terrain, roads with markings, kerbs and
/// pavements, junctions, bridges, buildings, trees, street lights, barriers and water.
MapMeshes BuildMapMeshes(const MapData& map, int tilesPerSide, const MapMeshFilter& filter = {});

/// The width of asphalt a street takes, metres from its centre line to each edge.
float StreetHalfWidth(const RoadGraph::Street& street);
/// Pavement beside the kerb, metres; 0 for streets without (highways, ramps).
float StreetPavementWidth(const RoadGraph::Street& street);

}  // namespace openmoto
