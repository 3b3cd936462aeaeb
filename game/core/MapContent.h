#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "game/maps/MapData.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace engine {
class Node;
}

namespace openmoto {

/// The drawn and solid content of a map, on its root object. Built when the map is first
/// shown, not when its scene loads, so a map that is never ridden costs only its file: the
/// roads, colliders and plain far shapes of every tile at once, the detail of a tile (trees,
/// street lights, paint, window textures, fine ground) when the camera first comes near it.
class MapContent : public engine::Copyable<MapContent> {
public:
    std::shared_ptr<const MapData> Data;
    int TilesPerSide = 1;
    /// Metres from the camera to a tile's nearest edge within which it is detailed.
    float NearDistance = 380.0f;
    /// Near tiles made in one frame at most, so that riding into new ground never stalls.
    int TilesBuiltPerFrame = 1;
    /// Where rides start (the free-ride spawn): while the map shows and the camera needs no
    /// tile built, the tiles round it are made ahead, so that a ride does not start by
    /// making them.
    std::optional<engine::Vec3> PrepareAround;

    void Awake() override;
    void LateUpdate() override;
    /// Shows detail round `eye`, building every tile it needs at once.
    void ShowAround(const engine::Vec3& eye);
    bool IsBuilt() const { return mBuilt; }

private:
    struct Tile {
        engine::Vec2 Min{0.0f};
        engine::Vec2 Max{0.0f};
        engine::Ref<engine::Node> Node;
        engine::Ref<engine::Node> Near;
        engine::Ref<engine::Node> Far;
        bool NearBuilt = false;
    };

    void Build();
    void BuildNear(Tile& tile, int tx, int tz);
    /// The tiles left of `buildBudget` after building those `eye` needs.
    int Switch(const engine::Vec3& eye, int buildBudget);
    /// Builds up to `budget` tiles round PrepareAround; forgets it once all are built.
    void Prepare(int budget);

    std::vector<Tile> mTiles;                      ///< row by row along z
    std::vector<std::pair<float, size_t>> mOrder;  ///< metres to each tile, and its index
    bool mBuilt = false;
};

}  // namespace openmoto
