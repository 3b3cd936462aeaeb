#include "game/ui/ScreenManager.h"

#include "engine/core/Node.h"
#include "game/ui/ModeStorage.h"

namespace openmoto {

ScreenManager* ScreenManager::Instance = nullptr;

ScreenManager::ScreenManager() = default;
ScreenManager::ScreenManager(const ScreenManager& other) = default;
ScreenManager::~ScreenManager() = default;

void ScreenManager::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
}

void ScreenManager::Start() {}

void ScreenManager::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void ScreenManager::SetScreen(ScreenType /*requestedScreen*/, bool /*closeOthers*/) {}

void ScreenManager::HideScreen(ScreenType /*requestedScreen*/) {}

ScreenManager::ScreenType ScreenManager::GetTopmostScreen() const {
    return ActiveScreens.empty() ? ScreenType::Unknown : ActiveScreens.back();
}

bool ScreenManager::IsScreenTopmost(ScreenType screen) const {
    return !ActiveScreens.empty() && ActiveScreens.back() == screen;
}

bool ScreenManager::IsScreenActive(ScreenType screen) const {
    const engine::Node* node = ScreenNode(screen);
    return node != nullptr && node->IsActiveInHierarchy();
}

bool ScreenManager::IsIngame() const {
    return IngameQuery ? IngameQuery() : false;
}

void ScreenManager::AddScreenToActiveOrBringToFront(ScreenType /*screen*/) {}

void ScreenManager::LogScreen(ScreenType /*requestedScreen*/) {}

void ScreenManager::GenerateMissionSelect() {}

void ScreenManager::UpdateMissionSelect(bool /*initSetup*/) {}

void ScreenManager::SetMissionMode(int /*modeId*/) {}

engine::Routine ScreenManager::ProcessScreenQueue() {
    co_return;
}

void ScreenManager::SetBikeSelectionBikesShown(bool /*shown*/) {}

engine::Node* ScreenManager::ScreenNode(ScreenType screen) const {
    const auto index = static_cast<size_t>(screen);
    if (static_cast<int>(screen) < 0 || index >= ScreenObj.size()) {
        return nullptr;
    }
    return ScreenObj[index].Get();
}

}  // namespace openmoto
