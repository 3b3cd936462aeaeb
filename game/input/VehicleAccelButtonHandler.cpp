/*
 * Turns presses on the driving buttons into touch-axis values: AxisOf picks the axis,
 * PressedValueOf gives the direction along it, and OnPress sends the result to the InputManager.
 */
#include "game/input/VehicleAccelButtonHandler.h"

#include "game/input/InputManager.h"

namespace openmoto {

std::string_view VehicleAccelButtonHandler::AxisOf(Type buttonType) {
    switch (buttonType) {
        case Type::Accelerator:
        case Type::Break:
            return "Vertical_TouchInput";
        case Type::LeftTurn:
        case Type::RightTurn:
            return "Horizontal_TouchInput";
        case Type::LeanForward:
        case Type::LeanBackward:
            break;
    }
    return "Lean_TouchInput";
}

// Opposite buttons share an axis and differ only in sign, so LeanForward gives -1 and LeanBackward
// +1.
float VehicleAccelButtonHandler::PressedValueOf(Type buttonType) {
    switch (buttonType) {
        case Type::Accelerator:
        case Type::RightTurn:
        case Type::LeanBackward:
            return 1.0f;
        case Type::Break:
        case Type::LeftTurn:
        case Type::LeanForward:
            break;
    }
    return -1.0f;
}

bool VehicleAccelButtonHandler::OnPress(bool pressed) {
    // With no InputManager the axis stays untouched, and the result is still true.
    if (InputManager::Instance != nullptr) {
        InputManager::Instance->SetAxis(AxisOf(ButtonType),
                                        pressed ? PressedValueOf(ButtonType) : 0.0f);
    }
    return true;
}

}  // namespace openmoto
