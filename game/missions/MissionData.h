#pragma once

namespace openmoto {

/// One mission of a mode's catalogue.
struct MissionData {};

}  // namespace openmoto
