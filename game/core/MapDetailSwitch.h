#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"

#include <vector>

namespace engine {
class Node;
}

namespace openmoto {

/// Shows each tile of a map in detail near the camera and as plain shapes beyond: trees,
/// street lights, paint and window textures only where they can be seen.
class MapDetailSwitch : public engine::Copyable<MapDetailSwitch> {
public:
    struct Tile {
        engine::Vec2 Min{0.0f};  ///< metres, x and z
        engine::Vec2 Max{0.0f};
        engine::Ref<engine::Node> Near;
        engine::Ref<engine::Node> Far;
    };
    std::vector<Tile> Tiles;
    /// Metres from the camera to a tile's nearest edge within which it is detailed.
    float NearDistance = 380.0f;

    void LateUpdate() override;
    /// Sets every tile for a camera at `eye`.
    void Apply(const engine::Vec3& eye);
};

}  // namespace openmoto
