#pragma once

#include "game/ui/ScreenManager.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace engine {
class Scene;
}

namespace openmoto {

/// The game's state as scripted runs print it (`dump`): one JSON object whose keys are
/// described in docs/scenarios.md. A manager that does not exist in the scene leaves its
/// key out, so a line never claims a value nobody holds.
nlohmann::ordered_json DumpGameState(engine::Scene& scene);

/// The enum member's name ("Backscreen"); "Unknown" for anything outside the enum.
std::string_view ScreenTypeName(ScreenManager::ScreenType screen);
std::optional<ScreenManager::ScreenType> ScreenTypeFromName(std::string_view name);

}  // namespace openmoto
