#pragma once

#include "game/maps/MapData.h"

#include <filesystem>
#include <optional>
#include <string>

namespace openmoto::mapgen {

/// The small description a map is generated from (content/maps/mapN.json).
struct MapDescription {
    int Id = 0;
    std::string Name;
    /// "coastal-town" or "hilly-city": the plan the streets, the ground and the water follow.
    std::string Layout;
    uint32_t Seed = 1;
    float Size = 2000.0f;  ///< metres, edge of the square world
    float Cell = 4.0f;     ///< metres between terrain samples; must divide Size
    std::string File;      ///< the map file's name, beside the description

    /// Nullopt, logged, when the file is missing or does not describe a map.
    static std::optional<MapDescription> Load(const std::filesystem::path& path);
};

/// The map for a description: the same description always gives the same map, bit for bit.
MapData Generate(const MapDescription& description);

}  // namespace openmoto::mapgen
