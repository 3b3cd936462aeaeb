#include "game/input/VehicleAccelButtonHandler.h"

namespace openmoto {

std::string_view VehicleAccelButtonHandler::AxisOf(Type /*buttonType*/) {
    return {};
}
float VehicleAccelButtonHandler::PressedValueOf(Type /*buttonType*/) {
    return 0.0f;
}
bool VehicleAccelButtonHandler::OnPress(bool /*pressed*/) {
    return false;
}

}  // namespace openmoto
