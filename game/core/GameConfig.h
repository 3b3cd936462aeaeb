#pragma once

#include "game/persistence/SaveSettings.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace openmoto {

/// The game's configuration file (content/config/game.json): save scrambling and the
/// store page the rating link opens.
struct GameConfig {
    SaveSettings Save;
    /// Host of the application store whose product page the rating link opens.
    std::string StoreHost = "play.google.com";
    /// This application's package identifier in that store (the page's `id` query value).
    std::string PackageId = "io.github.openmoto";

    /// Parses the configuration's JSON text. A missing or invalid value is logged and
    /// replaced by its default; the others are kept.
    static GameConfig FromJson(std::string_view jsonText);
    /// Reads the configuration file; a missing or unreadable file is logged and gives the
    /// defaults.
    static GameConfig Load(const std::filesystem::path& configFile);
};

}  // namespace openmoto
