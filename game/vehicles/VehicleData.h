#pragma once

#include "engine/core/Node.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <string>

namespace engine::physics {
class Rigidbody;
}

namespace openmoto {

class BikeControl;
class SirenHandler;
/// A car's controller; the cars come later, and until then no roster entry has one.
class VehicleHandler;

/// Which progress value makes a vehicle usable. Any other value never does.
enum class VehicleUnlockMethod : int32_t {
    TotalDriveDistance = 0,             ///< total miles ≥ MilageNeededToUse
    SessionDriveDistance = 1,           ///< miles since the game started ≥ MilageNeededToUse
    TotalMissionStars = 2,              ///< stars of all modes ≥ MissionStarsNeededToUse
    TotalMissionsStarsInMode = 3,       ///< stars of one mode ≥ MissionStarsNeededToUse
    SpecificMissionCompleteInMode = 4,  ///< that mission passed at least once
};

/// The siren a vehicle plays; the label names them 无, 鸣叫, 呼号, 喊叫.
enum class SirenTypes : int32_t {
    None = 0,
    Stinger = 1,
    Wail = 2,
    Yelp = 3,
};

/// One vehicle of the roster; its index in VehicleManager::Vehicles is the vehicle id, also
/// the index of its saved VehicleStore. Everything but IsUnlocked and ActiveSirenType is
/// scene data.
struct VehicleData {
    /// Shown in the unlock message and on the bike-select screen.
    std::string BikeName;
    /// Display texts of the bike-select screen.
    std::string TopSpeed;
    std::string AccelerationRating;
    std::string SkinName;
    /// Shown for an unlocked vehicle on the bike-select screen.
    std::string FunFact;

    /// The vehicle's root; only the active vehicle's container is shown.
    engine::Ref<engine::Node> Container;
    /// Set for a car, else none.
    engine::Ref<VehicleHandler> CarScript;
    /// Set for a bike, else none.
    engine::Ref<BikeControl> BikeScript;
    /// The siren lights; may be none.
    engine::Ref<SirenHandler> Siren;
    engine::Ref<engine::physics::Rigidbody> SelfRigidbody;
    /// What the chase camera follows.
    engine::Ref<engine::Node> Camera3rdPersonTransform;
    /// First-person anchors: on the vehicle, and at the rider's head.
    engine::Ref<engine::Node> Camera1stPersonTransform_Bike;
    engine::Ref<engine::Node> Camera1stPersonTransform_Player;

    /// The siren selected now.
    SirenTypes ActiveSirenType = SirenTypes::None;
    VehicleUnlockMethod UnlockMethod = VehicleUnlockMethod::TotalDriveDistance;
    float MilageNeededToUse = 0.0f;  ///< miles (the two distance methods)
    int MissionStarsNeededToUse = 0;
    int MissionStarsModeNeededToUse = 0;  ///< mode id (stars in a mode)
    int MissionCompletedLevelID = 0;      ///< mission id (a specific mission)
    int MissionCompletedModeID = 0;       ///< its mode id

    /// Worked out again in every run of the game, never saved.
    bool IsUnlocked = false;
};

}  // namespace openmoto
