#pragma once

#include "engine/core/Node.h"
#include "engine/core/Object.h"

#include <vector>

namespace openmoto {

/// Spawn points of one mission mode, index = mission id.
struct SpawnModePositions {
    std::vector<engine::Ref<engine::Node>> MissionSpawn;
};

/// Where levels place the player's vehicle; each point is a node (position and rotation).
struct SpawnPositions {
    /// Index = map id.
    std::vector<engine::Ref<engine::Node>> FreeplaySpawns;
    /// Index = mission mode id.
    std::vector<SpawnModePositions> MissionSpawns;
};

}  // namespace openmoto
