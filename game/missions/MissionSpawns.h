#pragma once

#include "game/core/SpawnPositions.h"
#include "game/missions/MissionCatalogue.h"

#include <vector>

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace openmoto {

/// Makes a node per mission start under `parent` ("Mode <m>/Mission <i>", placed and turned
/// as the catalogue says) and returns them by mode and mission id, the shape
/// SpawnPositions::MissionSpawns takes. A mission without a start point gets a null entry.
std::vector<SpawnModePositions> BuildMissionSpawns(engine::Scene& scene, engine::Node& parent,
                                                   const MissionCatalogue& catalogue);

}  // namespace openmoto
