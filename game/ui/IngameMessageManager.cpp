#include "game/ui/IngameMessageManager.h"

#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"

namespace openmoto {

IngameMessageManager* IngameMessageManager::Instance = nullptr;

void IngameMessageManager::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
}

void IngameMessageManager::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void IngameMessageManager::ShowMessage(const std::string& /*message*/, float /*timeUntilFade*/,
                                       float /*timeOfFadeInOut*/, bool /*forceShow*/) {}

void IngameMessageManager::ShowNextQueuedMessage() {}

float IngameMessageManager::GetOpacity() const {
    const engine::ui::Panel* panel = MessageContainer.Get();
    return panel != nullptr ? panel->GetAlpha() : 0.0f;
}

void IngameMessageManager::SetOpacity(float opacity) {
    if (engine::ui::Panel* panel = MessageContainer.Get()) {
        panel->SetAlpha(opacity);
    }
}

void IngameMessageManager::Update() {}

}  // namespace openmoto
