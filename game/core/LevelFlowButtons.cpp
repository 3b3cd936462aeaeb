/*
 * Walks a fixed list of screens and the actions each must offer, and creates a bare button node
 * under a screen's root for every action not found there.
 */
#include "game/core/LevelFlowButtons.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "game/ui/ButtonHandler.h"
#include "game/ui/GameUi.h"

#include <initializer_list>
#include <string>

namespace openmoto {
namespace {

using Action = ButtonHandler::ButtonType;
using Screen = ScreenManager::ScreenType;

void AddIfAbsent(const GameUi& ui, Screen screen, std::initializer_list<Action> actions) {
    // The screen's enum value is the index; a null entry skips that screen whole.
    engine::Node* root = ui.Screens[static_cast<size_t>(screen)];
    if (root == nullptr) {
        return;
    }
    for (Action action : actions) {
        bool present = false;
        // The search covers the root's whole subtree, so a button nested inside a panel also
        // counts as present.
        for (const ButtonHandler* button : root->GetComponentsInChildren<ButtonHandler>(true)) {
            present = present || button->ButtonActionType == action;
        }
        if (!present) {
            engine::Node* node = root->GetScene().CreateNode(
                std::string(ButtonHandler::ButtonTypeName(action)), root);
            node->AddComponent<ButtonHandler>(ButtonHandler::EventType::OnClick, action);
        }
    }
}

}  // namespace

void AddMissingLevelFlowButtons(const GameUi& ui) {
    AddIfAbsent(ui, Screen::Menu, {Action::GoLevelSelect});
    AddIfAbsent(ui, Screen::LevelSelect,
                {Action::StartGameMap1, Action::StartGameMap2, Action::GoMainMenu});
    AddIfAbsent(ui, Screen::ControlSelect,
                {Action::SelectJoystickControls, Action::SelectTiltControls});
    AddIfAbsent(ui, Screen::Ingame, {Action::PauseGame, Action::NextCameraAngle});
    // Presence is judged per screen, so GoMainMenu on the level select screen does not satisfy the
    // pause screen.
    AddIfAbsent(ui, Screen::Pause, {Action::UnPauseGame, Action::GoMainMenu});
}

}  // namespace openmoto
