#pragma once

#include "game/traffic/LaneNetworkDescription.h"

#include <optional>
#include <string>
#include <string_view>

namespace openmoto {

/// The lane network's file format: a JSON object with "format": "openmoto-lane-network",
/// "version": 1, "mapSize" and "roads". Written by the map tools, read when a map loads.
namespace lane_json {

constexpr std::string_view kFormatName = "openmoto-lane-network";
constexpr int kFormatVersion = 1;

/// A read network, or why there is none.
struct ReadResult {
    std::optional<LaneNetworkDescription> Network;
    std::string Error;  ///< empty on success
};

std::string Write(const LaneNetworkDescription& network);

/// Never throws. Damaged, foreign or newer input gives no network and an error naming the
/// offending place (also logged); joints must name lanes of the same file.
ReadResult Read(std::string_view text);

}  // namespace lane_json
}  // namespace openmoto
