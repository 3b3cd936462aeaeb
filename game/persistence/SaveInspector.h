#pragma once

#include "game/persistence/SaveRecords.h"
#include "game/persistence/SaveSettings.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>

namespace engine::platform {
class PreferenceStore;
}

namespace openmoto {

/// The records of one slot as JSON, fields in their declared order.
nlohmann::ordered_json SaveRootToJson(const SaveRoot& root);

struct SaveInspection {
    /// {"slots": {"<key>": {"status": "stored"|"absent"|"damaged", "records" | "error"}},
    ///  "backups": ["<key>.corrupt", ...]}. Every text in it is valid UTF-8: bytes of a
    /// damaged slot that are not are shown as U+FFFD.
    nlohmann::ordered_json Report;
    bool AnyDamaged = false;
};

/// Decodes the four slots of `store` without writing to it. An absent slot shows the
/// defaults it would load as; a damaged one its reason. Records are shown as stored, before
/// any top-up to the catalogues.
SaveInspection InspectSaveSlots(const engine::platform::PreferenceStore& store,
                                const SaveSettings& settings);

/// Inspects the preference store "prefs.sqlite" of a data folder through a private copy:
/// opening a store in place may create, repair or checkpoint it, and the player's files must
/// stay exactly as they are. nullopt, logged, when there is no store or it cannot be read.
std::optional<SaveInspection> InspectDataFolder(const std::filesystem::path& dataFolder,
                                                const SaveSettings& settings);

}  // namespace openmoto
