#include "game/vehicles/VehicleManager.h"

namespace openmoto {

VehicleManager* VehicleManager::Instance = nullptr;

}  // namespace openmoto
