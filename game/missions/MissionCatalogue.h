#pragma once

#include "engine/math/Types.h"
#include "game/missions/ModeData.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace openmoto {

/// Where a mission puts the player's vehicle when it starts.
struct MissionSpawnPoint {
    engine::Vec3 Position{0.0f};  ///< world, metres
    float Yaw = 0.0f;             ///< degrees about +Y; 0 faces +Z

    bool operator==(const MissionSpawnPoint&) const = default;
};

/// The missions as stored in content/missions/catalogue.json: the modes with their missions,
/// and each mission's start point.
///
/// Saved progress is matched to missions by their position in the file, so a damaged entry
/// never moves the others: a mode or mission that is not an object stays in its place with
/// the defaults, and a bad field is logged and keeps its default. A file that cannot be read
/// at all gives no modes; the save keeps every record it holds, and they come back with the
/// file.
struct MissionCatalogue {
    /// Relative to the content folder.
    static constexpr std::string_view kFileName = "missions/catalogue.json";

    std::vector<ModeData> Modes;
    /// Per mode, per mission (the same shape as Modes): the start point, or nullopt where
    /// the file gives none.
    std::vector<std::vector<std::optional<MissionSpawnPoint>>> Spawns;

    /// Parses the catalogue's JSON text; `source` names it in log lines.
    static MissionCatalogue FromJson(std::string_view jsonText,
                                     std::string_view source = "mission catalogue");
    /// Reads a catalogue file and logs each of its Problems() as a warning; a missing or
    /// unreadable file is logged and gives no modes.
    static MissionCatalogue Load(const std::filesystem::path& file);
    /// The catalogue as the file stores it, so authoring tools can write back what they
    /// changed.
    std::string ToJson() const;

    /// Content that parses but cannot be played as it stands (a time-rated mission without
    /// two star times, a chase without a target damage, a mission without a start ...), one
    /// line each naming the mission.
    std::vector<std::string> Problems() const;
};

}  // namespace openmoto
