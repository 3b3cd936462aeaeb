#include "game/input/InputManager.h"

#include "engine/core/Scene.h"
#include "engine/input/ButtonMapTable.h"
#include "engine/input/InputService.h"

namespace openmoto {

InputManager* InputManager::Instance = nullptr;

InputManager::~InputManager() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void InputManager::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
}

void InputManager::Update() {}

void InputManager::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void InputManager::SetButtonMap(const engine::input::ButtonMapTable& /*table*/) {}

float InputManager::GetControllerInputValue(std::string_view /*ButtonName*/) {
    return 0.0f;
}
float InputManager::GetAcceleration() {
    return 0.0f;
}
float InputManager::GetHorizontalTurn() {
    return 0.0f;
}
float InputManager::GetWheelie() {
    return 0.0f;
}
float InputManager::GetHandbrake() {
    return 0.0f;
}
float InputManager::GetNitro() {
    return 0.0f;
}
float InputManager::GetMenuNavigation() {
    return 0.0f;
}
bool InputManager::GetMenuConfirm() {
    return false;
}
bool InputManager::GetBackscreenKey() {
    return false;
}
bool InputManager::GetTopButton() {
    return false;
}
bool InputManager::GetRightButton() {
    return false;
}
float InputManager::GetAxis(std::string_view /*AxisName*/) const {
    return 0.0f;
}
float InputManager::GetAxisRaw(std::string_view /*AxisName*/) const {
    return 0.0f;
}
void InputManager::SetAxis(std::string_view /*AxisName*/, float /*Value*/) {}
float InputManager::GetExtraAxisVal(std::string_view /*AxisName*/) const {
    return 0.0f;
}
bool InputManager::GetKey(std::string_view /*KeyName*/) const {
    return false;
}
bool InputManager::GetKeyDown(std::string_view /*KeyName*/) const {
    return false;
}
bool InputManager::GetKey(int /*KeyCode*/) const {
    return false;
}
bool InputManager::GetKeyDown(int /*KeyCode*/) const {
    return false;
}
bool InputManager::GetButton(std::string_view /*ButtonName*/) const {
    return false;
}
bool InputManager::GetButtonDown(std::string_view /*ButtonName*/) const {
    return false;
}
std::vector<std::string> InputManager::GetConnectedJoystickNames() const {
    return {};
}
void InputManager::RefreshControllers() {}
void InputManager::SetControllerActiveState(bool IsActive) {
    mIsControllerActive = IsActive;
}
bool InputManager::IsControllerInUse() {
    return false;
}
void InputManager::ShowKeyboardControlHelpPopup() {}
std::vector<std::string> InputManager::GetButtonKeyNames(std::string_view /*ButtonRef*/) const {
    return {};
}
std::vector<std::string> InputManager::GetButtonAxisNames(std::string_view /*ButtonRef*/) const {
    return {};
}
InputManager::InputType InputManager::GetButtonInputType(std::string_view /*ButtonRef*/) const {
    return InputType::Key;
}
InputManager::ButtonMapType InputManager::GetControllerType(std::string_view /*ControllerRef*/) {
    return ButtonMapType::Default;
}
bool InputManager::IsControllerDS3(std::string_view /*ControllerRef*/) {
    return false;
}
bool InputManager::AreTriggersFlipped(std::string_view /*ControllerRef*/) {
    return false;
}

engine::input::InputService* InputManager::Engine() const {
    return GetScene().GetService<engine::input::InputService>();
}

}  // namespace openmoto
