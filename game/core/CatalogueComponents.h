#pragma once

#include "engine/core/Component.h"
#include "game/missions/MissionManager.h"
#include "game/vehicles/VehicleManager.h"

namespace openmoto {

/// Carries the game scene's mission catalogue and publishes it as MissionManager::Instance
/// when it wakes (the first one stays), so that the save records can be sized to it.
class MissionManagerComponent : public engine::Copyable<MissionManagerComponent> {
public:
    MissionManager Manager;

    void Awake() override;
    void OnDestroy() override;
};

/// Carries the game scene's vehicle roster and publishes it as VehicleManager::Instance
/// when it wakes (the first one stays).
class VehicleManagerComponent : public engine::Copyable<VehicleManagerComponent> {
public:
    VehicleManager Manager;

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace openmoto
