#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine::input {

// How inputs are named in data (axes.json, buttonmap.json) and in queries by name. Names are
// case-insensitive; the canonical spelling is lower case.
//
// - Keyboard keys: SDL's key names, e.g. "a", "up", "left shift", "return", "space",
//   "escape", "keypad enter", "keypad 4", "ac back" (the Android back key). A key's code is
//   its SDL key code (SDLK_*).
// - Game-controller buttons of SDL's standard controller layout: "gamepad <button>" on any
//   connected controller, or "gamepad <n> <button>" on the controller in connection slot n
//   (1-based). <button> is SDL's button name: "a" (bottom face button), "b" (right), "x"
//   (left), "y" (top), "back", "guide", "start", "leftstick", "rightstick",
//   "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright", "misc1",
//   "paddle1".."paddle4", "touchpad".
// - Game-controller axes (in axis bindings only): "leftx", "lefty" (down is positive),
//   "rightx", "righty", "lefttrigger", "righttrigger" (0..1).

inline constexpr int kGamepadButtonCount = 21;
inline constexpr int kGamepadAxisCount = 6;

/// A digital input: a keyboard key or a controller button.
struct InputCode {
    enum class Kind { Key, GamepadButton };
    Kind kind = Kind::Key;
    /// SDL key code for keys; SDL_GameControllerButton value for controller buttons.
    int code = 0;
    /// Controller buttons: connection slot 1.., or 0 for any controller.
    int joystick = 0;

    bool operator==(const InputCode&) const = default;
};

/// Null for a name that is neither a key nor a controller button.
std::optional<InputCode> ParseInputName(std::string_view name);
/// The canonical name of a code ("left shift", "gamepad a", "gamepad 2 start").
std::string FormatInputName(const InputCode& code);
/// Canonical name of an SDL key code; empty for a code no key has.
std::string KeyName(int keyCode);
/// SDL key code of a key name, or null.
std::optional<int> KeyCodeFromName(std::string_view name);
/// SDL_GameControllerButton value of "a", "dpup"..., or null.
std::optional<int> GamepadButtonFromName(std::string_view name);
/// SDL_GameControllerAxis value of "leftx"..."righttrigger", or null.
std::optional<int> GamepadAxisFromName(std::string_view name);
std::string GamepadButtonName(int button);
std::string GamepadAxisName(int axis);
/// Whether the axis reads 0..1 at rest-to-full (the triggers) rather than -1..1.
bool IsGamepadTrigger(int axis);

}  // namespace engine::input
