#include "game/core/SaveDataManagerComponent.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/core/GameContext.h"
#include "game/persistence/SaveDataManager.h"

namespace openmoto {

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
    SaveDataManager::Instance = mManager.get();
    mManager->LoadData();
}

void SaveDataManagerComponent::OnDestroy() {
    if (mManager != nullptr && SaveDataManager::Instance == mManager.get()) {
        SaveDataManager::Instance = nullptr;
    }
}

}  // namespace openmoto
