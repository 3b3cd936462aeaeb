#pragma once

#include "engine/core/Component.h"

#include <memory>

namespace openmoto {

class SaveDataManager;

/// Owns the game's SaveDataManager. When it wakes it publishes it as
/// SaveDataManager::Instance (the first one stays; a second component keeps its own
/// manager unpublished and unloaded) and loads the save records, which are sized to the
/// mission and vehicle catalogues, so those must have woken first. Reads the preference
/// store and save settings from the scene's GameContext.
class SaveDataManagerComponent : public engine::Copyable<SaveDataManagerComponent> {
public:
    SaveDataManagerComponent();
    /// A copy starts without a manager of its own.
    SaveDataManagerComponent(const SaveDataManagerComponent& other);
    ~SaveDataManagerComponent() override;

    /// Null before Awake, or when the scene has no GameContext.
    SaveDataManager* GetManager() const { return mManager.get(); }

    void Awake() override;
    void OnDestroy() override;

private:
    std::unique_ptr<SaveDataManager> mManager;
};

}  // namespace openmoto
