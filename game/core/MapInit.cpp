/*
 * Files a map's root and spawn under its id in the game manager's lists, which must exist by then.
 */
#include "game/core/MapInit.h"

#include "engine/core/Node.h"
#include "game/core/GameManager.h"

namespace openmoto {

void MapInit::Awake() {
    GameManager* manager = GameManager::Instance;
    if (manager == nullptr || MapId < 0) {
        return;
    }
    const auto index = static_cast<size_t>(MapId);
    // Only ever grows, so maps may wake in any order: id 2 on an empty list makes three entries.
    if (manager->MapObjects.size() <= index) {
        manager->MapObjects.resize(index + 1);
    }
    manager->MapObjects[index] = MapObject;
    auto& spawns = manager->SpawnPositions.FreeplaySpawns;
    if (spawns.size() <= index) {
        spawns.resize(index + 1);
    }
    spawns[index] = FreeRideSpawn;
}

}  // namespace openmoto
