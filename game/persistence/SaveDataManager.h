#pragma once

#include "game/persistence/DecodeResult.h"
#include "game/persistence/SaveRecords.h"
#include "game/persistence/SaveSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::platform {
class PreferenceStore;
}

namespace openmoto {

/// Holds the player's saved records and keeps each of the four slots as text in the
/// preference store: the record graph serialised, Base64-encoded, scrambled and URL-escaped.
///
/// A slot that cannot be decoded on load is copied to "<slot key>.corrupt" (".corrupt.2" ...
/// when an older, different copy is still kept) and starts from its default record; the
/// copies are deleted once the slot has since been saved successfully twice in one run. When
/// not even a copy can be written, or the store cannot read the slot at all, the slot starts
/// from its default and is not saved again in that run, so its stored text is never lost.
/// Main thread only; the store must outlive the manager.
class SaveDataManager {
public:
    /// The slots; the preference key of each is its name exactly.
    enum class SaveDataTypes : int32_t {
        SavedData_Modes = 0,
        SavedData_Settings = 1,
        SavedData_Analytics = 2,
        SavedData_VehicleData = 3,
    };

    /// The game's one save manager, published by its owner; cleared when that one is
    /// destroyed.
    static SaveDataManager* Instance;

    /// What the records are topped up to: the missions of each mode and the vehicles of the
    /// roster, as the catalogues hold them when a load runs.
    struct CatalogueShape {
        std::vector<size_t> MissionsPerMode;
        size_t VehicleCount = 0;
    };

    /// Starts from the construction defaults; call LoadData() to read the store. Invalid
    /// settings are logged and replaced by the defaults.
    explicit SaveDataManager(engine::platform::PreferenceStore& store,
                             const SaveSettings& settings = {});
    ~SaveDataManager();
    SaveDataManager(const SaveDataManager&) = delete;
    SaveDataManager& operator=(const SaveDataManager&) = delete;

    /// One entry per mission mode (index = mode id).
    std::vector<ModeStore> PlayerModes;
    SettingsStore PlayerSettings{true, true, ControlMethods::Joystick};
    AnalyticsStore PlayerAnalytics;
    /// One entry per vehicle of the roster (index = vehicle id).
    std::vector<VehicleStore> PlayerVehicleData;

    /// Key of the scramble, UTF-16 code units; non-empty, no surrogates.
    std::u16string EncryptionKey;
    /// Target number of scrambled characters per slot text; at least 1.
    int32_t IterationLimit;
    /// Asked on every load, so the manager needs no catalogue of its own; unset, nothing is
    /// topped up.
    std::function<CatalogueShape()> Catalogue;

    /// Reads the four slots, then tops the records up to the mission and vehicle catalogues.
    /// A slot that fails to decode is kept aside and starts from its default, one the store
    /// cannot read starts from its default too, and the others still load. True when every
    /// slot was absent or decoded.
    bool LoadData();

    /// Writes one slot; an undefined slot value writes nothing. True when the slot was stored.
    bool SaveSingle(SaveDataTypes selectedSave);
    /// Writes Modes, Settings, Analytics and VehicleData in that order. True when all four
    /// were stored.
    bool SaveData();
    /// Stores `data` under the slot's key. True once the store has it.
    bool SaveEncryptedString(SaveDataTypes keyName, std::string_view data);

    /// The stored text of a record graph; empty on failure.
    std::string EncryptData(const SaveRoot& sessionData) const;
    /// The record graph of a stored text, of the same kind as `defaultReturnVal`, which is
    /// returned for an empty text. A text that cannot be decoded is logged and gives a failure.
    DecodeResult<SaveRoot> DecryptString(std::string_view loadedRawData,
                                         SaveRoot defaultReturnVal) const;

    /// Erases the whole preference store (every key, not only the slots), then loads the
    /// defaults and stores them.
    void DeleteSaveData();

    /// The slot's preference key, or empty for an undefined slot value.
    static std::string_view SlotKey(SaveDataTypes slot);
    /// Key of a kept copy of the slot's damaged text: "<key>.corrupt" for number 1, else
    /// "<key>.corrupt.<number>".
    static std::string BackupKey(SaveDataTypes slot, int number);
    /// Copies of one slot's damaged text are numbered 1 to this.
    static constexpr int kMaxBackups = 9;

private:
    static constexpr int kSlotCount = 4;
    /// Successful saves of a slot after which its backups are no longer needed.
    static constexpr int kSavesBeforeBackupsDropped = 2;

    static SaveRoot DefaultRoot(SaveDataTypes slot);

    void AssignRoot(SaveDataTypes slot, SaveRoot root);
    void KeepDamagedText(SaveDataTypes slot, const std::string& text);
    void OnSlotStored(SaveDataTypes slot);
    void TopUp();

    engine::platform::PreferenceStore& mStore;
    /// Per slot: successful saves since load while backups exist, or -1 with no backup.
    std::array<int, kSlotCount> mSavesSinceBackup{-1, -1, -1, -1};
    /// Per slot: the stored text could not be read, or was damaged and could not be kept
    /// aside, so the slot must not be overwritten in this run.
    std::array<bool, kSlotCount> mHeld{};
};

}  // namespace openmoto
