#pragma once

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "engine/render/Color.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace openmoto {

/// What the player must do; stored as int, and a value outside 0..5 is kept as it is.
enum class MissionTypes : int32_t {
    Collect = 0,             ///< drive through every collectable
    FollowFar = 1,           ///< shadow a vehicle, neither too close nor too far
    FollowDestroy = 2,       ///< ram a fleeing vehicle until its damage reaches the target
    FollowNear = 3,          ///< stay close to a vehicle until it arrives
    DriveToDestination = 4,  ///< reach a fixed place
    Escort = 5,              ///< stay near an escorted vehicle until it arrives
};

enum class MissionEndStates : int32_t {
    Completed = 0,
    Failed = 1,
    None = 2,
};

/// One mission of a mode's catalogue; its index in ModeData::Missions is the mission id,
/// and the player sees that id plus 1. Fixed once loaded, apart from the run state at the end.
struct MissionData {
    /// On its select button and in vehicle lock reasons.
    std::string MissionName;
    /// The map it is played on.
    int32_t MapId = 0;
    /// Shown at mission start, and again when a collectable is picked up while the
    /// guidance arrow was raised.
    std::string MissionBrief;
    /// First part of the objective label.
    std::string ObjectiveBarText;
    /// Movement hint of FollowFar missions; each backslash + n pair is a line break.
    std::string MiniBrief;
    MissionTypes MissionType = MissionTypes::Collect;
    /// Stars the player must hold in the mode to start this mission.
    int32_t StarsRequired = 0;
    /// Seconds, for the time-rated types: [1] is the limit for 3 stars, [0] for 2 stars.
    std::vector<float> TimesForStarRewards{0.0f, 0.0f};
    /// Traffic template indices the spawner must not use while this mission is active.
    std::vector<int32_t> BlacklistedTrafficPrefabIds;
    /// Destination of DriveToDestination, world metres.
    engine::Vec3 TargetLocation{0.0f};
    /// Collect: one collectable per entry, world metres.
    std::vector<engine::Vec3> ItemSpawnLocations;
    /// Names of the item templates. Collect: one is drawn per location; DriveToDestination:
    /// every one is placed at TargetLocation.
    std::vector<std::string> ItemSpawnTemplate;
    /// Name of the vehicle template to follow, chase or escort (the vehicle types only).
    std::string AIVehicleTemplate;
    /// Paint of that vehicle.
    engine::Color AIVehicleColour = engine::Color::White();
    /// FollowDestroy: damage at which the target counts as stopped; above 0 it also makes
    /// the AI rider crash when reached.
    float TargetDamage = 0.0f;

    // Run state of the current run; empty between runs.

    /// The objects placed for the current run.
    std::vector<engine::Ref<engine::Node>> ActiveItems;
    /// The node of the current run's AI vehicle.
    engine::Ref<engine::Node> ActiveAIVehicle;
};

}  // namespace openmoto
