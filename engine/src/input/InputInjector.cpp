/*
 * Lets code act as the player: key, controller and touch calls become platform events, sent
 * through the hub, or straight to the service when there is no hub. The service only marks the
 * change, so its queries show it after its next frame has settled. Acceleration and axis overrides
 * are set on the service directly.
 */
#include "engine/input/InputInjector.h"

#include "engine/input/InputNames.h"
#include "engine/input/InputService.h"
#include "engine/log/Log.h"

#include <SDL.h>

namespace engine::input {
namespace {

std::optional<int> KeyFromName(std::string_view keyName) {
    const std::optional<InputCode> code = ParseInputName(keyName);
    // Names such as "gamepad a" parse too, but are no keys.
    if (!code || code->kind != InputCode::Kind::Key) {
        log::Error("Cannot press \"{}\": it is not the name of a keyboard key", keyName);
        return std::nullopt;
    }
    return code->code;
}

// The key's place on a US keyboard; SDL's own lookup needs the video system's key map.
int ScancodeOf(int keyCode) {
    // Keys without a character carry their scancode in the key code, marked by this bit; clearing
    // it gives the scancode back.
    if ((keyCode & SDLK_SCANCODE_MASK) != 0) {
        return keyCode & ~SDLK_SCANCODE_MASK;
    }
    return static_cast<int>(SDL_GetScancodeFromName(SDL_GetKeyName(keyCode)));
}

}  // namespace

InputInjector::InputInjector(InputService& service, PlatformEventHub* hub)
    : mService(service), mHub(hub) {}

void InputInjector::Send(const PlatformEvent& event) {
    if (mHub != nullptr) {
        mHub->Dispatch(event);
    } else {
        mService.OnPlatformEvent(event);
    }
}

bool InputInjector::KeyDown(std::string_view keyName) {
    const std::optional<int> code = KeyFromName(keyName);
    if (code) {
        KeyDown(*code);
    }
    return code.has_value();
}

bool InputInjector::KeyUp(std::string_view keyName) {
    const std::optional<int> code = KeyFromName(keyName);
    if (code) {
        KeyUp(*code);
    }
    return code.has_value();
}

void InputInjector::KeyDown(int keyCode) {
    Send(KeyEvent{keyCode, ScancodeOf(keyCode), 0, true, false});
}

void InputInjector::KeyUp(int keyCode) {
    Send(KeyEvent{keyCode, ScancodeOf(keyCode), 0, false, false});
}

int InputInjector::ConnectController(std::string name) {
    // Ids are not reused: a controller connected again is a new one to the service, though it may
    // get the freed slot.
    const int id = mNextControllerId++;
    Send(ControllerAdded{id, std::move(name)});
    return id;
}

void InputInjector::DisconnectController(int id) {
    Send(ControllerRemoved{id});
}

bool InputInjector::SetControllerAxis(int id, std::string_view axisName, float value) {
    const std::optional<int> axis = GamepadAxisFromName(axisName);
    if (!axis) {
        log::Error("\"{}\" is not a controller axis", axisName);
        return false;
    }
    // True only tells that the name was known, not that a controller with this id is connected.
    Send(ControllerAxis{id, *axis, value});
    return true;
}

bool InputInjector::SetControllerButton(int id, std::string_view buttonName, bool down) {
    const std::optional<int> button = GamepadButtonFromName(buttonName);
    if (!button) {
        log::Error("\"{}\" is not a controller button", buttonName);
        return false;
    }
    Send(ControllerButton{id, *button, down});
    return true;
}

void InputInjector::TouchDown(int64_t fingerId, float x, float y) {
    mFingers.insert(fingerId);
    Send(PointerDown{fingerId, x, y});
}

void InputInjector::TouchUp(int64_t fingerId) {
    mFingers.erase(fingerId);
    Send(PointerUp{fingerId, 0.0f, 0.0f, false});
}

// Ends with the fingers 0 to count - 1 down, lifting from the highest id. From {0, 1, 2} a count
// of 1 lifts 2 and then 1; from {0} a count of 3 presses 1 and 2.
void InputInjector::SetTouchCount(int count) {
    while (!mFingers.empty() && *mFingers.rbegin() >= count) {
        TouchUp(*mFingers.rbegin());
    }
    for (int64_t finger = 0; finger < count; ++finger) {
        if (!mFingers.contains(finger)) {
            TouchDown(finger);
        }
    }
}

void InputInjector::SetAcceleration(const Vec3& acceleration) {
    mService.SetAcceleration(acceleration);
}

void InputInjector::SetAxis(std::string_view axisName, std::optional<float> value) {
    mService.SetAxisOverride(axisName, value);
}

}  // namespace engine::input
