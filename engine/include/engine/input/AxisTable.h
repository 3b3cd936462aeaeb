#pragma once

#include "engine/input/InputNames.h"

#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace engine::input {

/// Rates at or above this move a smoothed value to its target in one frame.
inline constexpr float kInstant = std::numeric_limits<float>::infinity();

/// One source of a named axis: a pair of button lists or one controller axis.
///
/// Each frame the binding has a raw target in -1..1: for buttons +1 while a positive input is
/// held, -1 while a negative one is, 0 for both or neither; for a controller axis its
/// position past the dead zone, rescaled so that the dead zone's edge reads 0 and the end
/// of travel 1. `invert` flips the target. The smoothed value moves toward a non-zero target
/// at `sensitivity` units per second and back to 0 at `gravity` units per second; with
/// `snap` it jumps to 0 first when the target points the other way.
struct AxisBinding {
    std::vector<InputCode> positive;
    std::vector<InputCode> negative;
    /// SDL_GameControllerAxis value, or -1 for a button binding.
    int gamepadAxis = -1;
    /// Controller slot 1.. for the axis, 0 = whichever controller is pushed furthest.
    int joystick = 0;
    float deadZone = 0.0f;         ///< 0..<1, controller axes only
    float sensitivity = kInstant;  ///< units per second toward a non-zero target
    float gravity = kInstant;      ///< units per second back to 0
    bool snap = false;
    bool invert = false;

    bool IsAnalog() const { return gamepadAxis >= 0; }
    bool operator==(const AxisBinding&) const = default;
};

/// A named axis: its value is that of the binding pushed furthest (the first on a tie).
struct AxisDefinition {
    std::string name;  ///< case-sensitive
    std::vector<AxisBinding> bindings;

    bool operator==(const AxisDefinition&) const = default;
};

/// The game's named input axes.
///
/// File format (content/input/axes.json):
///   { "axes": [ { "name": "Horizontal", "inputs": [
///       { "positive": ["d", "right"], "negative": ["a", "left"],
///         "sensitivity": 3, "gravity": 3, "snap": true },
///       { "gamepadAxis": "leftx", "joystick": 0, "deadZone": 0.2, "invert": false } ] } ] }
/// Omitted rates are instant. Input names are those of InputNames.h.
class AxisTable {
public:
    /// Parses `jsonText`. Text that is not such a document gives the built-in table; an axis
    /// or binding that cannot be read is replaced by the built-in axis of that name (or left
    /// out), and built-in axes the text lacks are added. Every such repair is logged with
    /// `origin` (the file name) and the axis.
    static AxisTable FromJson(std::string_view jsonText, std::string_view origin);
    /// Reads the file; a missing or unreadable one is logged and gives the built-in table.
    static AxisTable Load(const std::filesystem::path& file);
    /// The table the game ships with (content/input/axes.json as built).
    static const AxisTable& BuiltIn();

    const std::vector<AxisDefinition>& GetAxes() const { return mAxes; }
    const AxisDefinition* Find(std::string_view name) const;

private:
    std::vector<AxisDefinition> mAxes;
};

/// One frame of smoothing: `current` moved toward `target` as AxisBinding describes.
float SmoothAxisValue(float current, float target, const AxisBinding& binding, float dt);
/// A controller axis position with the dead zone taken out (see AxisBinding).
float ApplyDeadZone(float value, float deadZone);

}  // namespace engine::input
