#pragma once

#include "game/missions/ModeData.h"

#include <vector>

namespace openmoto {

/// The mission catalogue: modes indexed by mode id.
class MissionManager {
public:
    static MissionManager* Instance;

    std::vector<ModeData> Modes;
};

}  // namespace openmoto
