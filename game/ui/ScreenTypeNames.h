#pragma once

#include "game/ui/ScreenManager.h"

#include <optional>
#include <string_view>

namespace openmoto {

/// The enum member's name ("Backscreen"); "Unknown" for anything outside the enum.
std::string_view ScreenTypeName(ScreenManager::ScreenType screen);
std::optional<ScreenManager::ScreenType> ScreenTypeFromName(std::string_view name);

}  // namespace openmoto
