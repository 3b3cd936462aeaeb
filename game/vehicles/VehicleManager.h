#pragma once

#include "game/vehicles/VehicleData.h"

#include <vector>

namespace openmoto {

/// The vehicle roster, indexed by vehicle id.
class VehicleManager {
public:
    static VehicleManager* Instance;

    std::vector<VehicleData> Vehicles;
};

}  // namespace openmoto
