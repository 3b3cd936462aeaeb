#include "game/input/OnScreenJoystick.h"

#include "engine/core/CloneMap.h"
#include "engine/ui/Label.h"

namespace openmoto {

OnScreenJoystick* OnScreenJoystick::Instance = nullptr;

OnScreenJoystick::~OnScreenJoystick() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void OnScreenJoystick::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
}
void OnScreenJoystick::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}
void OnScreenJoystick::OnCloned(const engine::CloneMap& /*map*/) {}
bool OnScreenJoystick::OnDrag(const engine::Vec2& /*delta*/) {
    return false;
}
bool OnScreenJoystick::OnDragEnd() {
    return false;
}
void OnScreenJoystick::SetPosition(const engine::Vec2& /*Position*/, bool /*isPercentage*/) {}
void OnScreenJoystick::ResetPosition() {}
void OnScreenJoystick::ToggleJoystickControl(bool active) {
    isEnabled = active;
}

}  // namespace openmoto
