#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace engine::platform {

/// Finds the game's read-only content at run time, so that a build tree and an installed
/// tree both run from anywhere: nothing of the source tree is compiled in.
class ContentFolder {
public:
    /// A file every content folder holds; a folder without it is not taken.
    static constexpr std::string_view kMarker = "config/game.json";

    /// The content folder: `preferred` when it is not empty (and nothing else, so a wrong
    /// --content-dir is not silently replaced), else `<executable folder>/content` (a build
    /// tree), else `<executable folder>/../share/openmoto/content` (an installed prefix).
    /// Nullopt, with an error line naming the places tried, when none holds the marker.
    static std::optional<std::filesystem::path> Locate(const std::filesystem::path& preferred);

    /// The places Locate tries when nothing is preferred, most likely first.
    static std::vector<std::filesystem::path> Candidates(const std::filesystem::path& executable);

    /// The running program's own file (from /proc/self/exe); empty when unknown.
    static std::filesystem::path ExecutablePath();
};

}  // namespace engine::platform
