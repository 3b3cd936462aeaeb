#include "game/ui/IngameLabelManager.h"

#include "engine/ui/Label.h"

namespace openmoto {

IngameLabelManager* IngameLabelManager::Instance = nullptr;

void IngameLabelManager::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
}

void IngameLabelManager::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void IngameLabelManager::UpdateLabel(LabelType /*label*/, const std::string& /*forceLabel*/) {}

const char* IngameLabelManager::SirenTypeName(int sirenType) {
    switch (sirenType) {
        case 1:
            return "鸣叫";
        case 2:
            return "呼号";
        case 3:
            return "喊叫";
        default:
            return "无";
    }
}

std::string IngameLabelManager::SpeedText(float /*metresPerSecond*/) {
    return {};
}

void IngameLabelManager::Update() {}

}  // namespace openmoto
