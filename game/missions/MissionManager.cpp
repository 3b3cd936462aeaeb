#include "game/missions/MissionManager.h"

namespace openmoto {

MissionManager* MissionManager::Instance = nullptr;

}  // namespace openmoto
