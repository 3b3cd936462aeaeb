#pragma once

#include "game/missions/MissionData.h"

#include <vector>

namespace openmoto {

/// One mission mode: its missions, indexed by mission id.
struct ModeData {
    std::vector<MissionData> Missions;
};

}  // namespace openmoto
