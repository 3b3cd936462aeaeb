#pragma once

namespace openmoto {

/// One vehicle of the roster; its index in VehicleManager::Vehicles is the vehicle id.
struct VehicleData {};

}  // namespace openmoto
