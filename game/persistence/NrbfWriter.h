#pragma once

#include "game/persistence/ByteBuffer.h"
#include "game/persistence/SaveRecords.h"

#include <optional>
#include <string>

namespace openmoto::nrbf {

/// Appends one slot's record graph to `out` in the binary object format of the platform's
/// serialiser: objects breadth first in the order they are first referenced, one id counter
/// shared by objects and libraries, full class metadata for a class's first object only.
///
/// Lists are written with the capacity they would have after being filled one element at a
/// time (0, 4, 8, 16 ...), and `_version` equal to their size, which is what the game's own
/// lists hold. Returns the reason on failure (nothing the game builds can fail).
std::optional<std::string> Serialize(const SaveRoot& root, ByteBuffer& out);
std::optional<std::string> Serialize(const std::vector<ModeStore>& root, ByteBuffer& out);
std::optional<std::string> Serialize(const SettingsStore& root, ByteBuffer& out);
std::optional<std::string> Serialize(const AnalyticsStore& root, ByteBuffer& out);
std::optional<std::string> Serialize(const std::vector<VehicleStore>& root, ByteBuffer& out);

/// The capacity of a list filled one element at a time: 0, then 4, doubling.
int64_t ListCapacity(size_t count);

}  // namespace openmoto::nrbf
