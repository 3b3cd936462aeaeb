#include "game/ui/GameUi.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiRoot.h"
#include "game/ui/IngameLabelManager.h"
#include "game/ui/IngameMessageManager.h"
#include "game/ui/MessagePopupManager.h"

namespace openmoto {

const char* ScreenTitle(ScreenManager::ScreenType /*screen*/) {
    return "";
}

GameUi BuildGameUi(engine::Node& parent) {
    GameUi ui;
    engine::Scene& scene = parent.GetScene();
    ui.Root = scene.CreateNode("UI", &parent);
    ui.Root->AddComponent<engine::ui::UiRoot>();
    return ui;
}

}  // namespace openmoto
