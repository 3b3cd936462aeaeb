#pragma once

#include "game/maps/MapData.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace openmoto {

/// The map file: a versioned binary container of sections (docs/map-format.md), with a
/// checksum over everything after the header so that a damaged file is told from a good one.
class MapFile {
public:
    static constexpr uint32_t kVersion = 3;
    /// "OMMAP", then bytes that a text-mode transfer or a truncation to 7 bits would change.
    static constexpr uint8_t kMagic[8] = {'O', 'M', 'M', 'A', 'P', 0x0D, 0x0A, 0x1A};

    static std::vector<uint8_t> Encode(const MapData& map);
    /// The map, or nullopt with the reason in `error` (foreign, newer, truncated, damaged or
    /// inconsistent data); never a partly read map.
    static std::optional<MapData> Decode(std::span<const uint8_t> bytes, std::string* error);

    /// Reads and decodes a file; logs one line naming the file and the reason on failure.
    static std::optional<MapData> Load(const std::filesystem::path& path);
    /// Writes through a temporary file and a rename, so a reader never sees half a map.
    static bool Save(const std::filesystem::path& path, const MapData& map);
};

/// CRC-32 (the zlib polynomial) of `bytes`.
uint32_t Crc32(std::span<const uint8_t> bytes);

}  // namespace openmoto
