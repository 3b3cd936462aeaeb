/*
 * Converts between the names of keys, controller buttons and axes and SDL's numeric codes.
 * ParseInputName is the entry point for mixed names: it splits off "gamepad" and an optional
 * controller number and leaves the rest to the button or key lookup; FormatInputName goes the
 * other way. Names are lowered before they are looked up, and one that is not known gives an empty
 * result that the caller has to check.
 */
#include "engine/input/InputNames.h"

#include <SDL.h>
#include <algorithm>

#include <cctype>
#include <charconv>

namespace engine::input {
namespace {

// InputService checks SDL's button and axis numbers against these counts, so they have to agree
// with the SDL in use.
static_assert(kGamepadButtonCount == SDL_CONTROLLER_BUTTON_MAX);
static_assert(kGamepadAxisCount == SDL_CONTROLLER_AXIS_MAX);

constexpr std::string_view kGamepadPrefix = "gamepad ";

std::string ToLower(std::string_view text) {
    std::string lower(text);
    // tolower is undefined for negative values other than EOF, hence the unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::optional<int> KeyCodeFromName(std::string_view name) {
    // SDL reads any single character as the key of that character; control characters
    // are no key's name.
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        // Without the cast, the bytes of non-ASCII characters could be negative and pass for
        // control characters.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (name.empty() || control) {
        return std::nullopt;
    }
    const std::string lower = ToLower(name);
    const SDL_Keycode code = SDL_GetKeyFromName(lower.c_str());
    if (code == SDLK_UNKNOWN) {
        return std::nullopt;
    }
    return static_cast<int>(code);
}

std::string KeyName(int keyCode) {
    if (keyCode == SDLK_UNKNOWN) {
        return {};
    }
    std::string name = ToLower(SDL_GetKeyName(static_cast<SDL_Keycode>(keyCode)));
    // SDL echoes any character back as its own name; only names that lead back to the same
    // code are names of keys.
    if (name.empty() || KeyCodeFromName(name) != keyCode) {
        return {};
    }
    return name;
}

std::optional<int> GamepadButtonFromName(std::string_view name) {
    const std::string lower = ToLower(name);
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(lower.c_str());
    if (button == SDL_CONTROLLER_BUTTON_INVALID) {
        return std::nullopt;
    }
    return static_cast<int>(button);
}

std::optional<int> GamepadAxisFromName(std::string_view name) {
    const std::string lower = ToLower(name);
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(lower.c_str());
    if (axis == SDL_CONTROLLER_AXIS_INVALID) {
        return std::nullopt;
    }
    return static_cast<int>(axis);
}

std::string GamepadButtonName(int button) {
    // SDL gives null for a number outside its range, and std::string must not be built from null.
    const char* name =
        SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    return name == nullptr ? std::string() : std::string(name);
}

std::string GamepadAxisName(int axis) {
    const char* name =
        SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(axis));
    return name == nullptr ? std::string() : std::string(name);
}

bool IsGamepadTrigger(int axis) {
    return axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
}

// "gamepad a" means the button on any controller and gives joystick 0, while "gamepad 2 a" asks
// for the second slot. A name without the prefix is tried as a key.
std::optional<InputCode> ParseInputName(std::string_view name) {
    const std::string lower = ToLower(name);
    std::string_view rest(lower);
    if (rest.starts_with(kGamepadPrefix)) {
        rest.remove_prefix(kGamepadPrefix.size());
        int joystick = 0;
        const size_t space = rest.find(' ');
        if (space != std::string_view::npos) {
            const std::string_view number = rest.substr(0, space);
            // The whole word must be a number from 1 up: "2x", "0" and values too large for int
            // are refused.
            const auto [end, error] =
                std::from_chars(number.data(), number.data() + number.size(), joystick);
            if (error != std::errc() || end != number.data() + number.size() || joystick < 1) {
                return std::nullopt;
            }
            rest.remove_prefix(space + 1);
        }
        const std::optional<int> button = GamepadButtonFromName(rest);
        if (!button) {
            return std::nullopt;
        }
        return InputCode{InputCode::Kind::GamepadButton, *button, joystick};
    }
    const std::optional<int> key = KeyCodeFromName(lower);
    if (!key) {
        return std::nullopt;
    }
    return InputCode{InputCode::Kind::Key, *key, 0};
}

// Reverses ParseInputName, with the number left out for joystick 0. A key without a usable name
// gives an empty string.
std::string FormatInputName(const InputCode& code) {
    if (code.kind == InputCode::Kind::Key) {
        return KeyName(code.code);
    }
    std::string name(kGamepadPrefix);
    if (code.joystick > 0) {
        name += std::to_string(code.joystick);
        name += ' ';
    }
    return name + GamepadButtonName(code.code);
}

}  // namespace engine::input
