/*
 * Turns the catalogue's start points into scene nodes, grouped under one node per mode, and
 * returns a table of them.
 */
#include "game/missions/MissionSpawns.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

namespace openmoto {

std::vector<SpawnModePositions> BuildMissionSpawns(engine::Scene& scene, engine::Node& parent,
                                                   const MissionCatalogue& catalogue) {
    std::vector<SpawnModePositions> spawns(catalogue.Modes.size());
    for (size_t m = 0; m < catalogue.Modes.size(); ++m) {
        engine::Node* modeNode = scene.CreateNode(fmt::format("Mode {}", m), &parent);
        const size_t count = catalogue.Modes[m].Missions.size();
        // Sized up front so that a mission id stays its index when others are skipped: with a
        // point for mission 2 only, entries 0 and 1 stay null.
        spawns[m].MissionSpawn.resize(count);
        for (size_t i = 0; i < count; ++i) {
            // Spawns may be shorter than Modes, so both sizes are tested before the entry is read.
            const bool given = m < catalogue.Spawns.size() && i < catalogue.Spawns[m].size() &&
                               catalogue.Spawns[m][i].has_value();
            if (!given) {
                continue;
            }
            const MissionSpawnPoint& point = *catalogue.Spawns[m][i];
            engine::Node* node = scene.CreateNode(fmt::format("Mission {}", i), modeNode);
            // Yaw is in degrees, about the upward Y axis.
            node->SetPositionAndRotation(
                point.Position,
                glm::angleAxis(glm::radians(point.Yaw), engine::Vec3(0.0f, 1.0f, 0.0f)));
            spawns[m].MissionSpawn[i] = node;
        }
    }
    return spawns;
}

}  // namespace openmoto
