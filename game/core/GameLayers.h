#pragma once

#include <string_view>

namespace engine {
class Layers;
}

namespace openmoto {

/// The physics layers every scene of the game uses, by name and number. The engine names
/// layers 0 to 5 itself ("Default", "TransparentFX", "Ignore Raycast", "Water", "UI"); the
/// game's own start at 8. Code looks layers up by name, so the numbers only have to agree
/// within one run; keep them stable anyway, scene data and tests spell some of them out.
struct GameLayers {
    static constexpr int kBike = 8;      ///< the player vehicle's body and its crash trigger
    static constexpr int kPlayer = 9;    ///< the rider's ragdoll bodies
    static constexpr int kWheel = 10;    ///< the wheel objects of every vehicle
    static constexpr int kRoad = 11;     ///< drivable surfaces: roads, ramps, bridges, kerbs
    static constexpr int kTraffic = 12;  ///< traffic and mission vehicles

    static constexpr std::string_view kBikeName = "Bike";
    static constexpr std::string_view kPlayerName = "Player";
    static constexpr std::string_view kWheelName = "Wheel";
    static constexpr std::string_view kRoadName = "Road";
    static constexpr std::string_view kTrafficName = "Traffic";

    /// Names the game's layers in `layers`; the engine's own names stay.
    static void Name(engine::Layers& layers);
};

}  // namespace openmoto
