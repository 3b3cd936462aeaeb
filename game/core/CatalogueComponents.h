#pragma once

#include "engine/core/Component.h"
#include "game/missions/MissionManager.h"

namespace openmoto {

/// Carries the game scene's mission catalogue and publishes it as MissionManager::Instance
/// when it wakes (the first one stays), so that the save records can be sized to it. The
/// vehicle roster is a component of its own (VehicleManager).
class MissionManagerComponent : public engine::Copyable<MissionManagerComponent> {
public:
    MissionManager Manager;

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace openmoto
