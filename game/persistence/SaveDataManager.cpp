/*
 * Moves the player's records between memory and four preference-store slots, each holding one
 * encoded text. A load decodes each slot into its own member, falls back to a default where that
 * fails, and then grows the mode and vehicle lists to the catalogue's size. A save encodes one
 * member, writes it under the slot's key and reports whether the store took it. Two per-slot
 * arrays tie these paths together: loading marks a slot as held or as having kept copies, and
 * SaveSingle refuses a held slot and counts its successes until the copies can go.
 */
#include "game/persistence/SaveDataManager.h"

#include "engine/log/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "game/persistence/SlotCodec.h"

#include <algorithm>

#include <utility>

namespace openmoto {
namespace {

// Indexed by the enum's numeric value, so the order must follow SaveDataTypes. These are the
// stored keys themselves: with one renamed, existing data would no longer be found under it.
constexpr std::string_view kSlotKeys[] = {
    "SavedData_Modes",
    "SavedData_Settings",
    "SavedData_Analytics",
    "SavedData_VehicleData",
};

constexpr SaveDataManager::SaveDataTypes kSlotOrder[] = {
    SaveDataManager::SaveDataTypes::SavedData_Modes,
    SaveDataManager::SaveDataTypes::SavedData_Settings,
    SaveDataManager::SaveDataTypes::SavedData_Analytics,
    SaveDataManager::SaveDataTypes::SavedData_VehicleData,
};

// Does no range check. Callers use it as an array index, so the slot must already be known to be
// defined.
size_t Index(SaveDataManager::SaveDataTypes slot) {
    return static_cast<size_t>(slot);
}

// The enum has a fixed underlying type, so a cast can give it a value outside the four slots. The
// signed comparison turns away both -1 and 4.
bool IsDefined(SaveDataManager::SaveDataTypes slot) {
    auto value = static_cast<int32_t>(slot);
    return value >= 0 && value < 4;
}

// Looks at single code units, so a correctly paired surrogate is refused too: U+1F600 is stored as
// d83d de00, and both units fall in the range.
bool IsUsableKey(std::u16string_view key) {
    return !key.empty() && std::none_of(key.begin(), key.end(),
                                        [](char16_t c) { return c >= 0xd800 && c <= 0xdfff; });
}

}  // namespace

SaveDataManager* SaveDataManager::Instance = nullptr;

// The settings are copied first and then checked one by one, so a bad key does not discard a valid
// limit, or the reverse.
SaveDataManager::SaveDataManager(engine::platform::PreferenceStore& store,
                                 const SaveSettings& settings)
    : EncryptionKey(settings.EncryptionKey),
      IterationLimit(settings.IterationLimit),
      mStore(store) {
    SaveSettings defaults;
    if (!IsUsableKey(EncryptionKey)) {
        engine::log::Error(
            "Save encryption key is empty or holds a surrogate; using the "
            "default key");
        EncryptionKey = defaults.EncryptionKey;
    }
    if (IterationLimit < 1) {
        engine::log::Error("Save iteration limit {} is below 1; using {}", IterationLimit,
                           defaults.IterationLimit);
        IterationLimit = defaults.IterationLimit;
    }
}

SaveDataManager::~SaveDataManager() {
    // Destroying a manager that is not the published one must leave the pointer alone.
    if (Instance == this) {
        Instance = nullptr;
    }
}

std::string_view SaveDataManager::SlotKey(SaveDataTypes slot) {
    return IsDefined(slot) ? kSlotKeys[Index(slot)] : std::string_view();
}

// For the modes slot, number 1 gives "SavedData_Modes.corrupt" and number 2 gives
// "SavedData_Modes.corrupt.2".
std::string SaveDataManager::BackupKey(SaveDataTypes slot, int number) {
    std::string key = std::string(SlotKey(slot)) + ".corrupt";
    if (number > 1) {
        key += "." + std::to_string(number);
    }
    return key;
}

// The kind returned for a slot must be the one AssignRoot extracts for it, because std::get throws
// on a mismatch. It also tells the decoder which kind of graph to expect.
SaveRoot SaveDataManager::DefaultRoot(SaveDataTypes slot) {
    switch (slot) {
        case SaveDataTypes::SavedData_Settings:
            return SettingsStore(true, true, ControlMethods::Joystick);
        case SaveDataTypes::SavedData_Analytics:
            return AnalyticsStore();
        case SaveDataTypes::SavedData_VehicleData:
            return std::vector<VehicleStore>();
        case SaveDataTypes::SavedData_Modes:
        default:
            return std::vector<ModeStore>();
    }
}

std::string SaveDataManager::EncryptData(const SaveRoot& sessionData) const {
    return slot_codec::Encrypt(sessionData, EncryptionKey, IterationLimit);
}

DecodeResult<SaveRoot> SaveDataManager::DecryptString(std::string_view loadedRawData,
                                                      SaveRoot defaultReturnVal) const {
    return slot_codec::Decrypt(loadedRawData, std::move(defaultReturnVal), EncryptionKey,
                               IterationLimit);
}

// Takes the root by value so that its lists can be moved into the members. An undefined slot
// changes nothing.
void SaveDataManager::AssignRoot(SaveDataTypes slot, SaveRoot root) {
    switch (slot) {
        case SaveDataTypes::SavedData_Modes:
            PlayerModes = std::get<std::vector<ModeStore>>(std::move(root));
            break;
        case SaveDataTypes::SavedData_Settings:
            PlayerSettings = std::get<SettingsStore>(std::move(root));
            break;
        case SaveDataTypes::SavedData_Analytics:
            PlayerAnalytics = std::get<AnalyticsStore>(std::move(root));
            break;
        case SaveDataTypes::SavedData_VehicleData:
            PlayerVehicleData = std::get<std::vector<VehicleStore>>(std::move(root));
            break;
    }
}

// One bad slot makes the result false even when its text was safely copied, but the loop still
// goes on to the others. Holds set by an earlier load stay in force, since only DeleteSaveData
// clears them.
bool SaveDataManager::LoadData() {
    PlayerModes.clear();
    PlayerVehicleData.clear();
    bool allDecoded = true;
    for (SaveDataTypes slot : kSlotOrder) {
        engine::platform::PreferenceRead<std::string> read = mStore.TryGetString(SlotKey(slot));
        if (read.IsFailed()) {
            // Taken for absent, the slot's defaults would be saved over the player's text.
            allDecoded = false;
            mHeld[Index(slot)] = true;
            engine::log::Error(
                "Save slot {} could not be read from the preference store ({}); it starts "
                "from its defaults and will not be saved until the game restarts",
                SlotKey(slot), read.Error());
            AssignRoot(slot, DefaultRoot(slot));
            continue;
        }
        const std::string& text = read.Value();
        // An absent slot comes this way too, as only a failed read branches off above.
        DecodeResult<SaveRoot> root = DecryptString(text, DefaultRoot(slot));
        if (root) {
            AssignRoot(slot, std::move(root).Value());
        } else {
            // Stopping here would leave the later slots at their defaults, and the next save
            // would overwrite the player's good data with them.
            allDecoded = false;
            KeepDamagedText(slot, text);
            AssignRoot(slot, DefaultRoot(slot));
        }

        int& saves = mSavesSinceBackup[Index(slot)];
        // Copies are filled from number 1 upwards, so looking for the first is enough. A count
        // already running is not restarted by a repeated load.
        if (saves < 0 && mStore.HasKey(BackupKey(slot, 1))) {
            saves = 0;  // left by an earlier run that did not save this slot twice
        }
    }
    // Has to follow the loop, because AssignRoot replaces the whole lists and would discard
    // entries added earlier.
    TopUp();
    return allDecoded;
}

// Tries the numbers in turn until it finds the same text or a free key. If ".corrupt" holds a
// different text and ".corrupt.2" is absent, the text goes to ".corrupt.2". When all nine hold
// other texts, the loop runs out and the slot is held.
void SaveDataManager::KeepDamagedText(SaveDataTypes slot, const std::string& text) {
    std::string_view key = SlotKey(slot);
    for (int number = 1; number <= kMaxBackups; ++number) {
        std::string backup = BackupKey(slot, number);
        engine::platform::PreferenceRead<std::string> kept = mStore.TryGetString(backup);
        if (kept.IsFailed()) {
            break;  // an unread copy could be overwritten
        }
        if (kept.IsFound()) {
            // A run that ends without saving leaves the damaged text in its slot, so the next load
            // meets it again. This match keeps it from using up another number.
            if (kept.Value() == text) {
                engine::log::Warning(
                    "Save slot {} could not be loaded and starts from its "
                    "defaults; its text is already kept as {}",
                    key, backup);
                mSavesSinceBackup[Index(slot)] = 0;
                return;
            }
            continue;  // an older damaged text that is still kept
        }
        if (mStore.SetString(backup, text)) {
            engine::log::Warning(
                "Save slot {} could not be loaded and starts from its "
                "defaults; its text is kept as {}",
                key, backup);
            mSavesSinceBackup[Index(slot)] = 0;
            return;
        }
        break;
    }
    // Without a copy the damaged text must stay where it is, so this run never writes it.
    mHeld[Index(slot)] = true;
    engine::log::Error(
        "Save slot {} could not be loaded and could not be kept aside; it "
        "starts from its defaults and will not be saved until the game restarts",
        key);
}

// With copies present the count starts at 0: the first save makes it 1 and returns, the second
// makes it 2, deletes the copies and sets -1.
void SaveDataManager::OnSlotStored(SaveDataTypes slot) {
    int& saves = mSavesSinceBackup[Index(slot)];
    // The sign is tested before the increment; otherwise -1 would become 0, which means that
    // copies exist.
    if (saves < 0 || ++saves < kSavesBeforeBackupsDropped) {
        return;
    }
    for (int number = 1; number <= kMaxBackups; ++number) {
        mStore.DeleteKey(BackupKey(slot, number));
    }
    saves = -1;
    engine::log::Info("Save slot {} saved again; dropped the copies of its damaged text",
                      SlotKey(slot));
}

void SaveDataManager::TopUp() {
    // Without a catalogue the shape is empty, so none of the loops below adds anything.
    const CatalogueShape shape = Catalogue ? Catalogue() : CatalogueShape{};
    const size_t modeCount = shape.MissionsPerMode.size();

    while (PlayerModes.size() < modeCount) {
        PlayerModes.emplace_back();
    }
    while (PlayerVehicleData.size() < shape.VehicleCount) {
        PlayerVehicleData.emplace_back();
    }
    // Stored entries beyond the catalogue are kept as they are.
    for (size_t mode = 0; mode < std::min(PlayerModes.size(), modeCount); ++mode) {
        // The loop bound keeps the index inside MissionsPerMode when more modes are stored than
        // the catalogue lists. With 8 missions stored and 10 in the catalogue, two blank ones are
        // appended.
        std::vector<MissionStore>& stored = PlayerModes[mode].Missions;
        while (stored.size() < shape.MissionsPerMode[mode]) {
            stored.emplace_back(false, 0, 0, 0, 0);
        }
    }
}

// Encodes, checks the hold, writes and then counts. A failure at any step returns before the
// count, so a failed save never brings the copies closer to deletion.
bool SaveDataManager::SaveSingle(SaveDataTypes selectedSave) {
    std::string text;
    switch (selectedSave) {
        case SaveDataTypes::SavedData_Modes:
            text = slot_codec::Encrypt(PlayerModes, EncryptionKey, IterationLimit);
            break;
        case SaveDataTypes::SavedData_Settings:
            text = slot_codec::Encrypt(PlayerSettings, EncryptionKey, IterationLimit);
            break;
        case SaveDataTypes::SavedData_Analytics:
            text = slot_codec::Encrypt(PlayerAnalytics, EncryptionKey, IterationLimit);
            break;
        case SaveDataTypes::SavedData_VehicleData:
            text = slot_codec::Encrypt(PlayerVehicleData, EncryptionKey, IterationLimit);
            break;
        default:
            engine::log::Warning("Save slot {} does not exist; nothing saved",
                                 static_cast<int32_t>(selectedSave));
            return false;
    }
    // Empty text is the encoder's sign of failure. Stored, it would load as the slot's default and
    // the player's records would be gone.
    if (text.empty()) {
        return false;
    }
    if (mHeld[Index(selectedSave)]) {
        engine::log::Error(
            "Save slot {} is not saved: its stored text could not be read or kept aside",
            SlotKey(selectedSave));
        return false;
    }
    if (!SaveEncryptedString(selectedSave, text)) {
        return false;
    }
    OnSlotStored(selectedSave);
    return true;
}

bool SaveDataManager::SaveData() {
    bool allStored = true;
    for (SaveDataTypes slot : kSlotOrder) {
        // SaveSingle stands left of the && so that it runs for every slot; the other way round,
        // the first failure would skip the rest.
        allStored = SaveSingle(slot) && allStored;
    }
    return allStored;
}

// Expects text that is already encoded and stores it unchanged. It leaves the backup count alone;
// SaveSingle advances that after success.
bool SaveDataManager::SaveEncryptedString(SaveDataTypes keyName, std::string_view data) {
    std::string_view key = SlotKey(keyName);
    if (key.empty()) {
        engine::log::Warning("Save slot {} does not exist; nothing saved",
                             static_cast<int32_t>(keyName));
        return false;
    }
    if (!mStore.SetString(key, data)) {
        engine::log::Error("Save data could not be written to {}", key);
        return false;
    }
    return true;
}

void SaveDataManager::DeleteSaveData() {
    engine::log::Info("Clearing all saved data!");
    if (!mStore.DeleteAll()) {
        // Nothing was lost: the load below reads back what is still stored.
        engine::log::Error("Saved data could not be cleared");
    }
    // Both resets must come before the load, which sets them afresh from what the store still
    // holds. If clearing failed and a damaged slot cannot be copied, the load holds it again and
    // the save below skips it.
    mSavesSinceBackup.fill(-1);
    mHeld.fill(false);
    LoadData();
    SaveData();
}

}  // namespace openmoto
