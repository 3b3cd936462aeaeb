/*
 * Finds the folder holding the game's content by testing folders for a marker file. A path the
 * caller names is judged alone; otherwise Locate derives candidates from the running executable's
 * path and returns the first that passes, in order. Failure is logged and comes back as nullopt.
 */
#include "engine/platform/ContentFolder.h"

#include "engine/log/Log.h"

#include <string>
#include <system_error>

namespace engine::platform {
namespace {

// The error code overload keeps an unreadable or missing folder from throwing; it simply counts as
// having no marker.
bool HoldsMarker(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::is_regular_file(folder / ContentFolder::kMarker, ec);
}

}  // namespace

std::filesystem::path ContentFolder::ExecutablePath() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self;
}

std::vector<std::filesystem::path> ContentFolder::Candidates(
    const std::filesystem::path& executable) {
    if (executable.empty()) {
        return {};
    }
    const std::filesystem::path folder = executable.parent_path();
    // For /opt/bin/game this gives /opt/bin/content, then /opt/share/openmoto/content.
    return {folder / "content",
            (folder / ".." / "share" / "openmoto" / "content").lexically_normal()};
}

std::optional<std::filesystem::path> ContentFolder::Locate(const std::filesystem::path& preferred) {
    if (!preferred.empty()) {
        if (HoldsMarker(preferred)) {
            return preferred;
        }
        // No fallback to the candidates here, so a mistyped folder is reported instead of silently
        // replaced by another.
        log::Error("The content folder {} has no {}", preferred.string(), kMarker);
        return std::nullopt;
    }
    const std::vector<std::filesystem::path> candidates = Candidates(ExecutablePath());
    std::string tried;
    for (const std::filesystem::path& candidate : candidates) {
        if (HoldsMarker(candidate)) {
            return candidate;
        }
        tried += (tried.empty() ? "" : ", ") + candidate.string();
    }
    log::Error("The game's content was not found (looked in: {}); name it with --content-dir",
               tried.empty() ? "nowhere, the program's own path is unknown" : tried);
    return std::nullopt;
}

}  // namespace engine::platform
