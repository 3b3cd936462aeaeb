/*
 * Translates between screen values and their names through one table indexed by the enum's numeric
 * value, so both directions agree.
 */
#include "game/ui/ScreenTypeNames.h"

#include <array>

namespace openmoto {
namespace {

using ScreenType = ScreenManager::ScreenType;

// The position in this list is the enum value, so the order must follow ScreenType; the last slot
// doubles as the fallback.
constexpr std::array<std::string_view, ScreenManager::kScreenCount + 1> kScreenNames = {
    "Loading",         "Menu",          "Ingame",      "Pause",      "Backscreen",
    "ControlSelect",   "OutOfFuel",     "LevelSelect", "BikeSelect", "MissionSelect",
    "MissionComplete", "MissionFailed", "Options",     "Unknown",
};

}  // namespace

std::string_view ScreenTypeName(ScreenType screen) {
    const auto index = static_cast<size_t>(screen);
    return index < kScreenNames.size() ? kScreenNames[index] : kScreenNames.back();
}

// The match is exact and case-sensitive; "Unknown" is itself in the table, so it yields a value,
// not nullopt.
std::optional<ScreenType> ScreenTypeFromName(std::string_view name) {
    for (size_t i = 0; i < kScreenNames.size(); ++i) {
        if (kScreenNames[i] == name) {
            return static_cast<ScreenType>(i);
        }
    }
    return std::nullopt;
}

}  // namespace openmoto
