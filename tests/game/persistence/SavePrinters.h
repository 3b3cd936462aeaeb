#pragma once

#include "game/persistence/SaveInspector.h"
#include "game/persistence/SaveRecords.h"

#include <ostream>

namespace openmoto {

// Readable failure messages for record graphs.
inline void PrintTo(const SaveRoot& root, std::ostream* out) {
    *out << SaveRootToJson(root).dump();
}

}  // namespace openmoto
