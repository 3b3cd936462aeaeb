#pragma once

#include <string_view>

namespace engine {
class Layers;
}
namespace engine::physics {
class PhysicsWorld;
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
    /// The camera's water probe: it meets the water and nothing else.
    static constexpr int kWaterProbe = 13;
    /// The engine's own "Water" layer, where the maps put their water volumes.
    static constexpr int kWater = 4;

    static constexpr std::string_view kBikeName = "Bike";
    static constexpr std::string_view kPlayerName = "Player";
    static constexpr std::string_view kWheelName = "Wheel";
    static constexpr std::string_view kRoadName = "Road";
    static constexpr std::string_view kTrafficName = "Traffic";
    static constexpr std::string_view kWaterProbeName = "WaterProbe";

    /// Names the game's layers in `layers`; the engine's own names stay.
    static void Name(engine::Layers& layers);
    /// The water's pairs in `world`: the player's vehicle and rider meet it, and the water
    /// probe meets it and nothing else, so a probe never touches or reports anything else.
    static void SetUpWaterCollisions(engine::physics::PhysicsWorld& world);
};

}  // namespace openmoto
