#include "game/core/GameLayers.h"

#include "engine/core/Layers.h"

#include <string>

namespace openmoto {

void GameLayers::Name(engine::Layers& layers) {
    layers.SetName(kBike, std::string(kBikeName));
    layers.SetName(kPlayer, std::string(kPlayerName));
    layers.SetName(kWheel, std::string(kWheelName));
    layers.SetName(kRoad, std::string(kRoadName));
    layers.SetName(kTraffic, std::string(kTrafficName));
}

}  // namespace openmoto
