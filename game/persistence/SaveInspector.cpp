/*
 * Builds a JSON report of the saved slots while leaving the player's own files untouched. The data
 * folder's preference database is copied to a temporary folder and opened there, and the slot
 * inspection then reads it through a const reference. Each slot is decoded with the same codec the
 * save manager uses, giving either its records or the reason it could not be read. The overloaded
 * converters turn every record kind into JSON, and a single flag tells the caller whether any slot
 * was damaged.
 */
#include "game/persistence/SaveInspector.h"

#include "engine/log/Log.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SqlitePreferenceStore.h"
#include "game/persistence/SaveDataManager.h"
#include "game/persistence/SlotCodec.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;
using Slot = SaveDataManager::SaveDataTypes;

// The ordered JSON type keeps insertion order, so the fields appear in the report as they are
// listed here.
Json ToJson(const MissionStore& m) {
    return Json{{"IsCompleted", m.IsCompleted},
                {"TotalPasses", m.TotalPasses},
                {"TotalFails", m.TotalFails},
                {"TotalAttempts", m.TotalAttempts},
                {"StarRating", m.StarRating}};
}

Json ToJson(const ModeStore& mode) {
    // Made an array explicitly because a default-constructed value is null: a mode without
    // missions must show [] and not null.
    Json missions = Json::array();
    for (const MissionStore& mission : mode.Missions) {
        missions.push_back(ToJson(mission));
    }
    return Json{{"LastViewedPage", mode.LastViewedPage}, {"Missions", std::move(missions)}};
}

Json ToJson(const VehicleStore& v) {
    return Json{{"MilesDriven", v.MilesDriven}, {"UnlockTimestamp", v.UnlockTimestamp}};
}

Json ToJson(const SettingsStore& s) {
    // A value that is neither known method is reported as its plain number, so an unexpected
    // stored value stays visible instead of passing for a valid name.
    const char* method = s.ControlMethod == ControlMethods::Joystick ? "Joystick"
                         : s.ControlMethod == ControlMethods::Tilt   ? "Tilt"
                                                                     : nullptr;
    Json controlMethod =
        method != nullptr ? Json(method) : Json(static_cast<int32_t>(s.ControlMethod));
    return Json{{"SoundEnabled", s.SoundEnabled},
                {"MusicEnabled", s.MusicEnabled},
                {"ControlMethod", std::move(controlMethod)}};
}

Json ToJson(const AnalyticsStore& a) {
    return Json{{"TotalPlays", a.TotalPlays},
                {"TotalPlayTime", a.TotalPlayTime},
                {"TotalIngamePlayTime", a.TotalIngamePlayTime},
                {"TotalLaunches", a.TotalLaunches},
                {"TotalCompleted", a.TotalCompleted},
                {"TotalFailed", a.TotalFailed},
                {"TotalSkipped", a.TotalSkipped},
                {"TotalRetries", a.TotalRetries},
                {"LastSelectedVehicleID", a.LastSelectedVehicleID},
                {"TotalLevelsUnlocked", a.TotalLevelsUnlocked},
                {"TotalBikeSelectViews", a.TotalBikeSelectViews},
                {"HasSeenIntroTutorial", a.HasSeenIntroTutorial},
                {"HasSelectedControls", a.HasSelectedControls},
                {"HasBeenToldAboutSkipping", a.HasBeenToldAboutSkipping},
                {"HasEverOpenedBikeSelect", a.HasEverOpenedBikeSelect},
                {"HasBeenNotifiedAboutBikeSelect", a.HasBeenNotifiedAboutBikeSelect},
                {"HasBeenNotifiedAboutMissions", a.HasBeenNotifiedAboutMissions}};
}

// Serves the two list kinds a SaveRoot can hold; each element goes to the overload for its own
// type.
template <class T>
Json ToJson(const std::vector<T>& list) {
    Json array = Json::array();
    for (const T& element : list) {
        array.push_back(ToJson(element));
    }
    return array;
}

// Must agree with the save manager's defaults, because an absent slot is reported with these
// records. It also sets the kind of graph the decoder expects, so each slot needs its own type
// here.
SaveRoot DefaultRoot(Slot slot) {
    switch (slot) {
        case Slot::SavedData_Modes:
            return std::vector<ModeStore>();
        case Slot::SavedData_Settings:
            return SettingsStore(true, true, ControlMethods::Joystick);
        case Slot::SavedData_Analytics:
            return AnalyticsStore();
        case Slot::SavedData_VehicleData:
        default:
            return std::vector<VehicleStore>();
    }
}

// The text with every byte that does not belong to a valid UTF-8 sequence replaced by U+FFFD.
// A damaged slot's reason quotes names read from the damaged bytes, and a path is whatever
// bytes the file system holds, while JSON text must be valid UTF-8.
std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<uint8_t>(text[i]);
        // The leading one bits of the first byte give the sequence length. A stray continuation
        // byte such as 0x80, or anything from 0xf8 up, gives 0 and is invalid.
        size_t length = lead < 0x80             ? 1
                        : (lead & 0xe0) == 0xc0 ? 2
                        : (lead & 0xf0) == 0xe0 ? 3
                        : (lead & 0xf8) == 0xf0 ? 4
                                                : 0;
        // Checked before the loop below, so a sequence cut off by the end of the text is never
        // read past it.
        bool valid = length > 0 && text.size() - i >= length;
        // The shifted mask keeps just the payload bits: 0x1f for two bytes, 0x0f for three, 0x07
        // for four. For c3 a9 this gives 3, and the loop then makes 3 << 6 | 0x29, which is
        // U+00E9.
        char32_t c = length > 1 ? lead & (0x7fu >> length) : lead;
        for (size_t j = 1; valid && j < length; ++j) {
            auto next = static_cast<uint8_t>(text[i + j]);
            valid = (next & 0xc0) == 0x80;
            c = c << 6 | (next & 0x3fu);
        }
        // Smallest code point that needs each length, indexed by length. It catches overlong
        // forms: c0 80 decodes to 0, below the 0x80 required of two bytes.
        constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && c >= kMinimum[length] && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out.append("\xef\xbf\xbd");
            // Steps over one byte only, so valid text right after a bad byte survives: in e2 41 42
            // the e2 is replaced and "AB" is kept.
            ++i;
        }
    }
    return out;
}

// A fresh folder under the system temp folder, removed with its contents on destruction.
class PrivateFolder {
public:
    PrivateFolder() {
        // mkdtemp replaces the six X characters in this buffer, so it must be a writable string.
        // On failure mPath stays empty, which is how the caller learns that there is no folder.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "openmoto-save-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            mPath = pattern;
        }
    }
    ~PrivateFolder() {
        if (!mPath.empty()) {
            // The overload taking an error code reports a failed removal without throwing, which a
            // destructor must not do.
            std::error_code ignored;
            std::filesystem::remove_all(mPath, ignored);
        }
    }
    // Two copies would both remove the same folder, the first while the other was still using it.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

}  // namespace

nlohmann::ordered_json SaveRootToJson(const SaveRoot& root) {
    // The variant's current alternative selects the matching converter, so a new kind in SaveRoot
    // needs a ToJson overload before this compiles.
    return std::visit([](const auto& value) { return ToJson(value); }, root);
}

// Shows the lists at their stored length, since no top-up to the catalogue happens here. A damaged
// slot sets the flag and the loop continues, so the report has an entry for each of the four
// slots.
SaveInspection InspectSaveSlots(const engine::platform::PreferenceStore& store,
                                const SaveSettings& settings) {
    SaveInspection inspection;
    Json slots = Json::object();
    Json backups = Json::array();
    for (int32_t value = 0; value < 4; ++value) {
        auto slot = static_cast<Slot>(value);
        std::string key(SaveDataManager::SlotKey(slot));
        Json entry = Json::object();
        engine::platform::PreferenceRead<std::string> read = store.TryGetString(key);
        if (read.IsAbsent()) {
            entry["status"] = "absent";
            entry["records"] = SaveRootToJson(DefaultRoot(slot));
        } else if (read.IsFailed()) {
            // The game would not overwrite such a slot either, so it is reported as damaged.
            entry["status"] = "damaged";
            entry["error"] = ValidUtf8("the preference store could not read it: " + read.Error());
            inspection.AnyDamaged = true;
        } else {
            // Calls the codec directly. Loading through a SaveDataManager would write ".corrupt"
            // copies into the store being inspected.
            DecodeResult<SaveRoot> root = slot_codec::Decrypt(
                read.Value(), DefaultRoot(slot), settings.EncryptionKey, settings.IterationLimit);
            if (root) {
                entry["status"] = "stored";
                entry["records"] = SaveRootToJson(root.Value());
            } else {
                entry["status"] = "damaged";
                entry["error"] = ValidUtf8(root.Error());
                inspection.AnyDamaged = true;
            }
        }
        slots[key] = std::move(entry);
        for (int number = 1; number <= SaveDataManager::kMaxBackups; ++number) {
            std::string backup = SaveDataManager::BackupKey(slot, number);
            // Tests each number without stopping at a gap, so a copy is listed even if a
            // lower-numbered one is missing.
            if (store.HasKey(backup)) {
                backups.push_back(backup);
            }
        }
    }
    inspection.Report["slots"] = std::move(slots);
    inspection.Report["backups"] = std::move(backups);
    return inspection;
}

// Gives no result when the database is missing, cannot be copied or opened, or is itself damaged.
// A damaged slot inside a readable database still gives a report, with AnyDamaged set.
std::optional<SaveInspection> InspectDataFolder(const std::filesystem::path& dataFolder,
                                                const SaveSettings& settings) {
    namespace fs = std::filesystem;
    const fs::path original = dataFolder / engine::platform::DataFolder::kPreferenceFileName;
    std::error_code error;
    if (!fs::is_regular_file(original, error)) {
        engine::log::Error("No preference store at {}", original.string());
        return std::nullopt;
    }
    // Declared before the store so that it is destroyed after it: the database is closed before
    // its folder is removed.
    PrivateFolder folder;
    if (folder.Path().empty()) {
        engine::log::Error("Could not create a temporary folder to read {}", original.string());
        return std::nullopt;
    }
    // The write-ahead log holds the latest commits; the shared-memory index is rebuilt.
    const fs::path copy = folder.Path() / engine::platform::DataFolder::kPreferenceFileName;
    for (const char* suffix : {"", "-wal"}) {
        fs::path from = original;
        // Appends to the file name itself, where / would add a path component. SQLite looks for
        // the log under the database's name plus "-wal", so both copies must keep matching names.
        from += suffix;
        fs::path to = copy;
        to += suffix;
        // A missing log is normal, for instance after the database was closed cleanly. The main
        // file gets no such exception, so failing to copy it ends the inspection.
        if (suffix[0] != '\0' && !fs::exists(from, error)) {
            continue;
        }
        fs::copy_file(from, to, error);
        if (error) {
            engine::log::Error("Could not copy {}: {}", from.string(), error.message());
            return std::nullopt;
        }
    }

    std::unique_ptr<engine::platform::SqlitePreferenceStore> store =
        engine::platform::SqlitePreferenceStore::Open(copy);
    if (store == nullptr) {
        engine::log::Error("Could not open the preference store {}", original.string());
        return std::nullopt;
    }
    // A damaged database is moved aside on opening; here that only happened to the copy.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.Path(), error)) {
        // Can only be tested after opening, which is when the move happens. Without it, the report
        // would describe whatever store took the damaged one's place. The prefix match allows for
        // further characters after ".corrupt".
        if (entry.path().filename().string().starts_with(
                std::string(engine::platform::DataFolder::kPreferenceFileName) + ".corrupt")) {
            engine::log::Error("The preference store {} is damaged", original.string());
            return std::nullopt;
        }
    }
    SaveInspection inspection = InspectSaveSlots(*store, settings);
    // Built anew so that "store" comes first; added to the existing ordered report, it would land
    // at the end.
    Json report;
    report["store"] = ValidUtf8(original.string());
    for (auto& [key, value] : inspection.Report.items()) {
        report[key] = value;
    }
    inspection.Report = std::move(report);
    return inspection;
}

}  // namespace openmoto
