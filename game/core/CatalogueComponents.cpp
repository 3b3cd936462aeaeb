#include "game/core/CatalogueComponents.h"

namespace openmoto {

void MissionManagerComponent::Awake() {
    if (MissionManager::Instance == nullptr) {
        MissionManager::Instance = &Manager;
    }
}

void MissionManagerComponent::OnDestroy() {
    if (MissionManager::Instance == &Manager) {
        MissionManager::Instance = nullptr;
    }
}

void VehicleManagerComponent::Awake() {
    if (VehicleManager::Instance == nullptr) {
        VehicleManager::Instance = &Manager;
    }
}

void VehicleManagerComponent::OnDestroy() {
    if (VehicleManager::Instance == &Manager) {
        VehicleManager::Instance = nullptr;
    }
}

}  // namespace openmoto
