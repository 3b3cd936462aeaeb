#pragma once

#include "game/persistence/DecodeResult.h"
#include "game/persistence/SaveRecords.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace openmoto::nrbf {

/// Reads one record graph from the start of `bytes`; whatever follows the message end is
/// ignored. `expectedRoot` is the index in SaveRoot of the root the slot must hold.
///
/// Accepts any valid stream of our record graphs, not only what our writer produces: members
/// in any order, metadata by reference, class records without member types, objects in place
/// or referenced before or after their record, null runs, libraries announced anywhere before
/// use. Anything else, including a valid stream of another root type, is a failure with a
/// reason; the input is never read out of bounds, however damaged.
DecodeResult<SaveRoot> Deserialize(std::span<const uint8_t> bytes, size_t expectedRoot);

}  // namespace openmoto::nrbf
