#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace engine::platform {

/// The application's persistent data folder: whole-file reads and atomic whole-file writes.
///
/// Every name is one plain file name directly inside the folder (no separators, no "..",
/// no control characters, 1 to 255 bytes), since some names are built from downloaded data.
/// A rejected name logs an error and the call fails.
class DataFolder {
public:
    /// Creates `root` if missing; a failure is logged and later writes retry it.
    explicit DataFolder(std::filesystem::path root);

    /// The preference store (saves and settings) inside the folder.
    static constexpr std::string_view kPreferenceFileName = "prefs.sqlite";
    /// The log of the latest run inside the folder.
    static constexpr std::string_view kLogFileName = "openmoto.log";

    /// `$XDG_DATA_HOME/openmoto`, else `$HOME/.local/share/openmoto`.
    static std::filesystem::path DefaultRoot();

    /// True when `relativeName` would be accepted by the other calls. Logs nothing.
    static bool IsValidName(std::string_view relativeName);

    const std::filesystem::path& Root() const { return mRoot; }

    /// True when a regular file of that name exists.
    bool Exists(std::string_view relativeName) const;

    /// The whole file, or nullopt when it is missing (silently) or unreadable (logged).
    std::optional<std::vector<uint8_t>> ReadAllBytes(std::string_view relativeName) const;

    /// Replaces the file as a whole: readers and crashes see either the old or the new
    /// content, never a mix. True once the new content is durable on disk.
    bool WriteAllBytes(std::string_view relativeName, std::span<const uint8_t> bytes);

    /// True when the file no longer exists afterwards, including when it never did.
    bool Delete(std::string_view relativeName);

    /// Root() / relativeName, or an empty path for a rejected name.
    std::filesystem::path PathOf(std::string_view relativeName) const;

private:
    bool CheckName(std::string_view relativeName) const;

    std::filesystem::path mRoot;
};

}  // namespace engine::platform
