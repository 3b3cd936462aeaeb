#pragma once

#include "game/core/GameLayers.h"

#include <string_view>

namespace engine {
class Scene;
class SceneLibrary;
}  // namespace engine

namespace openmoto {

/// The map scenes "Map0" and "Map1": each loads content/maps/mapN.omap and builds the map
/// under one root object (inactive until the game manager switches to it) with a `MapInit`
/// beside it. A file that is missing or refused leaves the scene empty, logged, and the game
/// goes on without that map. Started alone (`--scene Map0`, no game manager), the scene shows
/// its map and puts the test bike at the free-ride spawn with a chase camera.
class MapScenes {
public:
    /// Drivable surfaces: roads, ramps, bridges, kerbs and pavements.
    static constexpr std::string_view kRoadLayer = GameLayers::kRoadName;
    static constexpr std::string_view kStreetTag = "Street";
    static constexpr std::string_view kGrassTag = "Grass";
    static constexpr std::string_view kWaterTag = "Water";

    static void Register(engine::SceneLibrary& library);
    /// The "Road" layer, with the game's layers named in the scene.
    static int RoadLayer(engine::Scene& scene);
};

}  // namespace openmoto
