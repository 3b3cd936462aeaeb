#pragma once

#include "game/persistence/ControlMethods.h"
#include "game/scenario/ScenarioValue.h"

#include <optional>
#include <string_view>

namespace openmoto {

/// A control method as scripts write it (`Joystick`, `Tilt`); for the scenario files of the
/// subsystems that take one.
inline std::optional<ControlMethods> ParseControlMethod(std::string_view text) {
    if (text == "Joystick") {
        return ControlMethods::Joystick;
    }
    if (text == "Tilt") {
        return ControlMethods::Tilt;
    }
    return std::nullopt;
}

inline ScenarioValueType ControlMethodValue() {
    return ScenarioValueType::Choice<ControlMethods>(
        "Joystick|Tilt", "a control method (Joystick, Tilt)", ParseControlMethod);
}

}  // namespace openmoto
