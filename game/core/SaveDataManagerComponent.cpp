/*
 * Creates the save manager, publishes it through SaveDataManager::Instance and loads the records,
 * all in Awake; OnDestroy withdraws the pointer again. The preferences and save settings come from
 * the scene's GameContext, without which no manager is made.
 */
#include "game/core/SaveDataManagerComponent.h"

#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "game/core/GameContext.h"
#include "game/missions/MissionManager.h"
#include "game/persistence/SaveDataManager.h"
#include "game/vehicles/VehicleManager.h"

namespace openmoto {

// Just the base is copied; mManager starts null, since a unique_ptr cannot be shared.
SaveDataManagerComponent::SaveDataManagerComponent(const SaveDataManagerComponent& other)
    : Copyable<SaveDataManagerComponent>(other) {}

SaveDataManagerComponent::SaveDataManagerComponent() = default;

// The manager clears its own Instance slot when it goes.
SaveDataManagerComponent::~SaveDataManagerComponent() = default;

void SaveDataManagerComponent::Awake() {
    if (SaveDataManager::Instance != nullptr) {
        engine::log::Warning("A second save manager was created; the first one stays");
        return;
    }
    GameContext* context = GetScene().GetService<GameContext>();
    if (context == nullptr) {
        engine::log::Error("The game scene has no game context; nothing will be loaded or saved");
        return;
    }
    mManager = std::make_unique<SaveDataManager>(context->Preferences, context->Config.Save);
    // The counts are read when this is called, not here. A catalogue whose Instance is null
    // contributes no entries, or a vehicle count of its default.
    mManager->Catalogue = [] {
        SaveDataManager::CatalogueShape shape;
        if (const MissionManager* missions = MissionManager::Instance) {
            for (const ModeData& mode : missions->Modes) {
                shape.MissionsPerMode.push_back(mode.Missions.size());
            }
        }
        if (const VehicleManager* vehicles = VehicleManager::Instance) {
            shape.VehicleCount = vehicles->Vehicles.size();
        }
        return shape;
    };
    // Published before loading, so whatever LoadData sets off can already find Instance.
    SaveDataManager::Instance = mManager.get();
    mManager->LoadData();
}

void SaveDataManagerComponent::OnDestroy() {
    // A component that did not publish its manager must not clear another's pointer.
    if (mManager != nullptr && SaveDataManager::Instance == mManager.get()) {
        SaveDataManager::Instance = nullptr;
    }
}

}  // namespace openmoto
