/*
 * Builds axis tables from JSON and does the arithmetic that turns raw input into axis values.
 * Parse hands each entry to ReadAxis, which hands each input to ReadBinding; a reader that fails
 * returns nothing and leaves the reason in `error` for Parse to log. Tables made from a file or
 * text are filled up from the built-in table, which goes through the same Parse once, with no
 * fallback of its own. ApplyDeadZone and SmoothAxisValue keep no state, so the caller holds the
 * current value between frames.
 */
#include "engine/input/AxisTable.h"

#include "TableFiles.h"

#include "engine/log/Log.h"

#include <algorithm>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

namespace engine::input {
namespace {

using nlohmann::json;

// Joystick numbers count controller slots from 1; 0 stands for whichever controller is pushed
// furthest.
constexpr int kMaxJoystick = 16;

// Stops at the first unknown name and may leave `out` half filled, so a caller has to drop the
// binding on false, as ReadBinding does.
bool ReadNames(const json& object, const char* key, std::vector<InputCode>& out,
               std::string& error) {
    std::vector<std::string> names;
    if (!detail::ReadStringList(object, key, names, error)) {
        return false;
    }
    out.clear();
    for (const std::string& name : names) {
        const std::optional<InputCode> code = ParseInputName(name);
        if (!code) {
            error = fmt::format("unknown input name \"{}\"", name);
            return false;
        }
        out.push_back(*code);
    }
    return true;
}

// A missing key counts as success and leaves `out` alone, so the default already in the binding
// stands. ReadBool follows the same rule.
bool ReadNumber(const json& object, const char* key, float& out, std::string& error) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return true;
    }
    if (!it->is_number()) {
        error = fmt::format("\"{}\" is {}, not a number", key, detail::DescribeType(*it));
        return false;
    }
    out = it->get<float>();
    if (!std::isfinite(out)) {
        error = fmt::format("\"{}\" is not a finite number", key);
        return false;
    }
    return true;
}

bool ReadBool(const json& object, const char* key, bool& out, std::string& error) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return true;
    }
    if (!it->is_boolean()) {
        error = fmt::format("\"{}\" is {}, not true or false", key, detail::DescribeType(*it));
        return false;
    }
    out = it->get<bool>();
    return true;
}

// Errors are worded to follow a label: ReadAxis puts "input 2" in front and Parse the axis name,
// giving "input 2 has neither buttons nor a controller axis".
std::optional<AxisBinding> ReadBinding(const json& item, std::string& error) {
    static const std::set<std::string, std::less<>> kFields = {
        "positive",    "negative", "gamepadAxis", "joystick", "deadZone",
        "sensitivity", "gravity",  "snap",        "invert",   "note"};
    if (!item.is_object()) {
        error = fmt::format("is {}, not an object", detail::DescribeType(item));
        return std::nullopt;
    }
    for (const auto& [key, value] : item.items()) {
        // A misspelt field fails the binding instead of quietly leaving a default in force; "note"
        // is accepted and not read.
        if (!kFields.contains(key)) {
            error = fmt::format("unknown field \"{}\"", key);
            return std::nullopt;
        }
    }
    AxisBinding binding;
    if (!ReadNames(item, "positive", binding.positive, error) ||
        !ReadNames(item, "negative", binding.negative, error)) {
        return std::nullopt;
    }
    // InputService reads a binding either as an axis or as buttons, so one that names both is
    // refused.
    if (const auto axis = item.find("gamepadAxis"); axis != item.end()) {
        if (!binding.positive.empty() || !binding.negative.empty()) {
            error = "names both a controller axis and buttons";
            return std::nullopt;
        }
        const std::optional<int> number =
            axis->is_string() ? GamepadAxisFromName(axis->get<std::string>()) : std::nullopt;
        if (!number) {
            error = fmt::format("\"gamepadAxis\" is not a controller axis name ({})",
                                axis->is_string() ? axis->get<std::string>()
                                                  : std::string(detail::DescribeType(*axis)));
            return std::nullopt;
        }
        binding.gamepadAxis = *number;
    } else if (binding.positive.empty() && binding.negative.empty()) {
        error = "has neither buttons nor a controller axis";
        return std::nullopt;
    }
    if (const auto joystick = item.find("joystick"); joystick != item.end()) {
        // The integer test comes first so that get() is not called on a string; 2.0 is a float to
        // the JSON library and fails here.
        if (!joystick->is_number_integer() || joystick->get<int64_t>() < 0 ||
            joystick->get<int64_t>() > kMaxJoystick) {
            error = fmt::format("\"joystick\" must be a whole number 0..{}", kMaxJoystick);
            return std::nullopt;
        }
        binding.joystick = joystick->get<int>();
    }
    if (!ReadNumber(item, "deadZone", binding.deadZone, error) ||
        !ReadNumber(item, "sensitivity", binding.sensitivity, error) ||
        !ReadNumber(item, "gravity", binding.gravity, error) ||
        !ReadBool(item, "snap", binding.snap, error) ||
        !ReadBool(item, "invert", binding.invert, error)) {
        return std::nullopt;
    }
    // Staying below 1 keeps the divisor 1 - deadZone in ApplyDeadZone above zero.
    if (binding.deadZone < 0.0f || binding.deadZone >= 1.0f) {
        error = "\"deadZone\" must be at least 0 and below 1";
        return std::nullopt;
    }
    // A rate of 0 would make SmoothAxisValue leave the value where it is.
    if (binding.sensitivity <= 0.0f || binding.gravity <= 0.0f) {
        error = "\"sensitivity\" and \"gravity\" must be above 0 (leave them out for instant)";
        return std::nullopt;
    }
    return binding;
}

/// Reads one axis; null (with `error`) when any part of it is unreadable.
std::optional<AxisDefinition> ReadAxis(const json& item, std::string& error) {
    AxisDefinition axis;
    const auto name = item.find("name");
    if (name == item.end() || !name->is_string() || name->get<std::string>().empty()) {
        error = "has no name";
        return std::nullopt;
    }
    axis.name = name->get<std::string>();
    for (const auto& [key, value] : item.items()) {
        if (key != "name" && key != "inputs" && key != "note") {
            error = fmt::format("unknown field \"{}\"", key);
            return std::nullopt;
        }
    }
    const auto inputs = item.find("inputs");
    // An empty list passes: such an axis is valid and rests at 0 unless it is overridden.
    if (inputs == item.end() || !inputs->is_array()) {
        error = "has no \"inputs\" list";
        return std::nullopt;
    }
    for (size_t i = 0; i < inputs->size(); ++i) {
        std::string bindingError;
        std::optional<AxisBinding> binding = ReadBinding((*inputs)[i], bindingError);
        if (!binding) {
            error = fmt::format("input {} {}", i + 1, bindingError);
            return std::nullopt;
        }
        axis.bindings.push_back(std::move(*binding));
    }
    return axis;
}

// The pointer goes into `axes`, so it may dangle once that vector grows. Names must match exactly,
// including case.
const AxisDefinition* FindIn(const std::vector<AxisDefinition>& axes, std::string_view name) {
    const auto it = std::find_if(axes.begin(), axes.end(),
                                 [&](const AxisDefinition& axis) { return axis.name == name; });
    return it == axes.end() ? nullptr : &*it;
}

// Reads the whole list and repairs it from `fallback`, which is null only while the built-in table
// itself is read. With a fallback the result holds at least its axes: first the entries of the
// text in their order, then those the text left out.
std::vector<AxisDefinition> Parse(std::string_view text, std::string_view origin,
                                  const std::vector<AxisDefinition>* fallback) {
    const json document = json::parse(text, nullptr, false);
    std::string problem;
    if (document.is_discarded()) {
        problem = "it is not valid JSON";
    } else if (!document.is_object() || !document.contains("axes") ||
               !document["axes"].is_array()) {
        problem = "it has no \"axes\" list";
    }
    if (!problem.empty()) {
        log::Error("{}: the input axes cannot be read ({}); using the built-in axes", origin,
                   problem);
        return fallback != nullptr ? *fallback : std::vector<AxisDefinition>{};
    }

    std::vector<AxisDefinition> axes;
    const json& items = document["axes"];
    for (size_t i = 0; i < items.size(); ++i) {
        const json& item = items[i];
        std::string error;
        std::optional<AxisDefinition> axis =
            item.is_object() ? ReadAxis(item, error) : std::nullopt;
        if (!item.is_object()) {
            error = fmt::format("is {}, not an object", detail::DescribeType(item));
        }
        std::string label = fmt::format("axis {}", i + 1);
        if (item.is_object() && item.contains("name") && item["name"].is_string()) {
            label = fmt::format("axis \"{}\"", item["name"].get<std::string>());
        }
        if (axis && FindIn(axes, axis->name) != nullptr) {
            log::Warning("{}: {} is defined twice; the first definition is kept", origin, label);
            continue;
        }
        if (axis) {
            axes.push_back(std::move(*axis));
            continue;
        }
        const AxisDefinition* builtIn = nullptr;
        if (fallback != nullptr && item.is_object() && item.contains("name") &&
            item["name"].is_string()) {
            builtIn = FindIn(*fallback, item["name"].get<std::string>());
        }
        // A broken entry is replaced by the built-in axis of that name, unless an earlier entry
        // already supplied it. The replacement then holds the name, so a later valid entry counts
        // as a duplicate.
        if (builtIn != nullptr && FindIn(axes, builtIn->name) == nullptr) {
            log::Warning("{}: {} {}; using the built-in definition", origin, label, error);
            axes.push_back(*builtIn);
        } else {
            log::Warning("{}: {} {}; it is left out", origin, label, error);
        }
    }
    // Leaving an axis out of the text does not remove it; an entry with an empty "inputs" list
    // does silence it.
    if (fallback != nullptr) {
        for (const AxisDefinition& builtIn : *fallback) {
            if (FindIn(axes, builtIn.name) == nullptr) {
                log::Warning("{}: axis \"{}\" is missing; using the built-in definition", origin,
                             builtIn.name);
                axes.push_back(builtIn);
            }
        }
    }
    return axes;
}

}  // namespace

AxisTable AxisTable::FromJson(std::string_view jsonText, std::string_view origin) {
    AxisTable table;
    table.mAxes = Parse(jsonText, origin, &BuiltIn().mAxes);
    return table;
}

AxisTable AxisTable::Load(const std::filesystem::path& file) {
    std::string error;
    const std::optional<std::string> text = detail::ReadTableFile(file, error);
    if (!text) {
        log::Error("{}: the input axes cannot be read ({}); using the built-in axes", file.string(),
                   error);
        return BuiltIn();
    }
    return FromJson(*text, file.string());
}

const AxisTable& AxisTable::BuiltIn() {
    static const AxisTable table = [] {
        AxisTable builtIn;
        // Calls Parse directly, because FromJson would call BuiltIn() again in the middle of this
        // initialisation.
        builtIn.mAxes = Parse(detail::BuiltInAxesJson(), "built-in input axes", nullptr);
        return builtIn;
    }();
    return table;
}

const AxisDefinition* AxisTable::Find(std::string_view name) const {
    return FindIn(mAxes, name);
}

// Stretches what lies beyond the dead zone over the full range, so the value starts from 0 at the
// edge instead of jumping. With deadZone 0.2, 0.6 gives (0.6 - 0.2) / 0.8 = 0.5 and -0.6 gives
// -0.5.
float ApplyDeadZone(float value, float deadZone) {
    const float magnitude = std::abs(value);
    if (magnitude <= deadZone) {
        return 0.0f;
    }
    const float scaled = std::min(1.0f, (magnitude - deadZone) / (1.0f - deadZone));
    return std::copysign(scaled, value);
}

// Moves `current` towards `target` by at most rate * dt, where the rate is gravity when the target
// is 0 and sensitivity otherwise. With sensitivity 3 and dt 0.1 a held key takes 0 to 0.3 in one
// frame.
float SmoothAxisValue(float current, float target, const AxisBinding& binding, float dt) {
    const auto moveTowards = [dt](float from, float to, float rate) {
        // Infinite means instant. It is handled first because infinity times a dt of 0 is NaN.
        if (std::isinf(rate)) {
            return to;
        }
        const float step = rate * std::max(dt, 0.0f);
        if (std::abs(to - from) <= step) {
            return to;
        }
        return from + std::copysign(step, to - from);
    };
    if (target == 0.0f) {
        return moveTowards(current, 0.0f, binding.gravity);
    }
    // Snap starts a reversal from 0: with current 0.8, target -1, sensitivity 3 and dt 0.1 the
    // result is -0.3, without it 0.5.
    if (binding.snap && current != 0.0f && std::signbit(current) != std::signbit(target)) {
        current = 0.0f;
    }
    return moveTowards(current, target, binding.sensitivity);
}

}  // namespace engine::input
