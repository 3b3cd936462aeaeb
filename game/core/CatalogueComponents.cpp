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

}  // namespace openmoto
