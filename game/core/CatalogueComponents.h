#pragma once

#include "engine/core/Component.h"
#include "game/core/SpawnPositions.h"
#include "game/missions/MissionManager.h"

namespace openmoto {

/// Carries the game scene's mission catalogue and publishes it as MissionManager::Instance
/// when it wakes (the first one stays), so that the save records can be sized to it. The
/// published one loads the catalogue from the content folder when it wakes, makes the
/// missions' start points under its node and hands them to the game manager when it starts.
/// The vehicle roster is a component of its own (VehicleManager).
class MissionManagerComponent : public engine::Copyable<MissionManagerComponent> {
public:
    MissionManager Manager;
    /// The missions' start points, by mode and mission id.
    std::vector<SpawnModePositions> MissionSpawns;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace openmoto
