#include "game/ui/ButtonHandler.h"

#include "engine/core/Node.h"

namespace openmoto {

engine::Ref<engine::Node> ButtonHandler::apkManager;

void ButtonHandler::CallEvent() {
    RunAction();
}

void ButtonHandler::OnControllerSelect() {
    CallEvent();
}

bool ButtonHandler::RunAction() {
    return false;
}

std::string_view ButtonHandler::ButtonTypeName(ButtonType /*type*/) {
    return {};
}

std::optional<ButtonHandler::ButtonType> ButtonHandler::ButtonTypeFromName(
    std::string_view /*name*/) {
    return std::nullopt;
}

bool ButtonHandler::OnPress(bool pressed) {
    IsPressDown = pressed;
    return true;
}

bool ButtonHandler::OnClick() {
    return true;
}

bool ButtonHandler::OnDoubleClick() {
    return true;
}

void ButtonHandler::Update() {}

void ButtonHandler::OnEnable() {}

void ButtonHandler::OnDisable() {
    IsPressDown = false;
}

}  // namespace openmoto
