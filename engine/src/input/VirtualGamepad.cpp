/*
 * Creates a pretend controller inside SDL and lets code move its axes and buttons by name. Attach
 * starts SDL's controller system, registers the device and opens it twice: as a joystick, through
 * which values are written, and as a controller, whose bindings tell which raw axis, button or hat
 * a name stands for. SetAxis and SetButton look that binding up on each call. Written values reach
 * SDL's readers at its next joystick update. The destructor undoes the steps of Attach in reverse.
 */
#include "engine/input/VirtualGamepad.h"

#include "engine/input/InputNames.h"
#include "engine/log/Log.h"

#include <SDL.h>
#include <algorithm>

#include <cmath>

namespace engine::input {
namespace {

constexpr Uint32 kSubsystems = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;

// Symmetric about 0, so -1 gives -32767 rather than -32768; 0.5 gives 16383.5, rounded to 16384.
Sint16 ToRaw(float value) {
    return static_cast<Sint16>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

struct VirtualGamepad::Handles {
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;
};

std::unique_ptr<VirtualGamepad> VirtualGamepad::Attach(std::string name) {
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        log::Error("No virtual controller: SDL's controller system did not start ({})",
                   SDL_GetError());
        return nullptr;
    }
    SDL_VirtualJoystickDesc desc;
    // Clears the fields not set below, which would otherwise hand SDL whatever was on the stack.
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.nhats = 1;  // the Xbox layout reads its d-pad from a hat
    desc.name = name.c_str();
    // desc.name points into name, so the string is moved away only after this call.
    const int deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
    if (deviceIndex < 0) {
        log::Error("No virtual controller \"{}\": {}", name, SDL_GetError());
        // No object exists yet to stop the subsystems. Once one does, its destructor detaches and
        // stops them, so the later failure just returns.
        SDL_QuitSubSystem(kSubsystems);
        return nullptr;
    }
    std::unique_ptr<VirtualGamepad> pad(new VirtualGamepad(std::move(name), deviceIndex));
    if (pad->mHandles->controller == nullptr) {
        log::Error("The virtual controller \"{}\" could not be opened: {}", pad->mName,
                   SDL_GetError());
        return nullptr;
    }
    // Unset trigger axes sit in the middle of their range, which reads as half pulled.
    pad->SetAxis("lefttrigger", 0.0f);
    pad->SetAxis("righttrigger", 0.0f);
    return pad;
}

VirtualGamepad::VirtualGamepad(std::string name, int deviceIndex)
    : mName(std::move(name)), mHandles(std::make_unique<Handles>()) {
    // The index can change as soon as another joystick comes or goes; the instance id is kept to
    // find the device again in the destructor.
    mInstanceId = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    mHandles->joystick = SDL_JoystickOpen(deviceIndex);
    mHandles->controller = SDL_GameControllerOpen(deviceIndex);
}

VirtualGamepad::~VirtualGamepad() {
    if (mHandles->controller != nullptr) {
        SDL_GameControllerClose(mHandles->controller);
    }
    if (mHandles->joystick != nullptr) {
        SDL_JoystickClose(mHandles->joystick);
    }
    // Detaching takes the device index, which moves as other joysticks come and go.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == mInstanceId) {
            SDL_JoystickDetachVirtual(i);
            // Detaching changes the list being walked, and the id occurs in it once.
            break;
        }
    }
    SDL_QuitSubSystem(kSubsystems);
}

bool VirtualGamepad::SetAxis(std::string_view axisName, float value) {
    const std::optional<int> axis = GamepadAxisFromName(axisName);
    if (!axis) {
        log::Error("\"{}\" is not a controller axis", axisName);
        return false;
    }
    const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForAxis(
        mHandles->controller, static_cast<SDL_GameControllerAxis>(*axis));
    switch (bind.bindType) {
        case SDL_CONTROLLER_BINDTYPE_AXIS: {
            // A trigger takes the whole joystick range: its bottom is released.
            const Sint16 raw = IsGamepadTrigger(*axis)
                                   ? static_cast<Sint16>(std::lround(
                                         -32768.0f + std::clamp(value, 0.0f, 1.0f) * 65535.0f))
                                   : ToRaw(value);
            return SDL_JoystickSetVirtualAxis(mHandles->joystick, bind.value.axis, raw) == 0;
        }
        // A plain button has no half way, so the axis counts as pressed from 0.5 up.
        case SDL_CONTROLLER_BINDTYPE_BUTTON:
            return SDL_JoystickSetVirtualButton(mHandles->joystick, bind.value.button,
                                                value >= 0.5f ? 1 : 0) == 0;
        default:
            log::Error("The virtual controller \"{}\" has no axis {}", mName, axisName);
            return false;
    }
}

bool VirtualGamepad::SetButton(std::string_view buttonName, bool down) {
    const std::optional<int> button = GamepadButtonFromName(buttonName);
    if (!button) {
        log::Error("\"{}\" is not a controller button", buttonName);
        return false;
    }
    const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForButton(
        mHandles->controller, static_cast<SDL_GameControllerButton>(*button));
    switch (bind.bindType) {
        case SDL_CONTROLLER_BINDTYPE_BUTTON:
            return SDL_JoystickSetVirtualButton(mHandles->joystick, bind.value.button,
                                                down ? 1 : 0) == 0;
        case SDL_CONTROLLER_BINDTYPE_HAT: {
            const auto mask = static_cast<unsigned>(bind.value.hat.hat_mask);
            // The d-pad directions share one hat and SDL is given its whole state, so mHat carries
            // the other directions between calls: up (1) then right (2) gives 3, and releasing up
            // leaves 2.
            mHat = down ? (mHat | mask) : (mHat & ~mask);
            return SDL_JoystickSetVirtualHat(mHandles->joystick, bind.value.hat.hat,
                                             static_cast<Uint8>(mHat)) == 0;
        }
        case SDL_CONTROLLER_BINDTYPE_AXIS:
            return SDL_JoystickSetVirtualAxis(mHandles->joystick, bind.value.axis,
                                              down ? SDL_JOYSTICK_AXIS_MAX : 0) == 0;
        default:
            log::Error("The virtual controller \"{}\" has no button {}", mName, buttonName);
            return false;
    }
}

}  // namespace engine::input
