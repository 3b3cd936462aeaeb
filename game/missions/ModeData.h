#pragma once

#include "game/missions/MissionData.h"

#include <string>
#include <vector>

namespace openmoto {

/// One mission mode; its index in MissionManager::Modes is the mode id.
struct ModeData {
    /// Heading of the mode's mission select, and named in vehicle lock reasons.
    std::string ModeName;
    /// The mode's missions in play order, indexed by mission id.
    std::vector<MissionData> Missions;
};

}  // namespace openmoto
