/*
 * Gives the game's layers their names and sets which layer pairs may collide with water.
 */
#include "game/core/GameLayers.h"

#include "engine/core/Layers.h"
#include "engine/physics/PhysicsWorld.h"

#include <string>

namespace openmoto {

void GameLayers::Name(engine::Layers& layers) {
    layers.SetName(kBike, std::string(kBikeName));
    layers.SetName(kPlayer, std::string(kPlayerName));
    layers.SetName(kWheel, std::string(kWheelName));
    layers.SetName(kRoad, std::string(kRoadName));
    layers.SetName(kTraffic, std::string(kTrafficName));
    layers.SetName(kWaterProbe, std::string(kWaterProbeName));
}

void GameLayers::SetUpWaterCollisions(engine::physics::PhysicsWorld& world) {
    world.IgnoreLayerCollision(kBike, kWater, false);
    world.IgnoreLayerCollision(kPlayer, kWater, false);
    for (int layer = 0; layer < engine::Layers::kCount; ++layer) {
        // The last argument is true to ignore the pair: layer 4 gets false and collides, while the
        // rest, including the probe's own layer 13, get true.
        world.IgnoreLayerCollision(kWaterProbe, layer, layer != kWater);
    }
}

}  // namespace openmoto
