#pragma once

#include <cstdint>

namespace openmoto {

/// How the player steers; stored in the settings save slot as its 32-bit value.
enum class ControlMethods : int32_t {
    Joystick = 0,
    Tilt = 1,
};

}  // namespace openmoto
