// SaveDataManager against a preference store: load with top-up, slot writes, deletion and
// recovery from a damaged slot.

#include "../../engine/platform/FailingReadsVfs.h"
#include "../../engine/platform/TempDir.h"
#include "SavePrinters.h"

#include "engine/log/Log.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "engine/platform/SqlitePreferenceStore.h"
#include "game/persistence/SaveDataManager.h"
#include "game/persistence/SlotText.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace openmoto {
namespace {

using engine::log::Capture;
using engine::log::Level;
using Slot = SaveDataManager::SaveDataTypes;

// Runs the save manager against in-memory, failing and SQLite stores and checks three places: its
// public records, the raw slot texts and the log. Many cases follow one path: a first manager
// loads, receives distinctive progress and saves, then a second manager on the same store loads,
// so equality proves that the values went through the stored text. The damage cases change a slot
// between those two steps and then follow the backup copies through later saves. The list here
// fixes the order in which the loops visit the slots.
constexpr Slot kSlots[] = {Slot::SavedData_Modes, Slot::SavedData_Settings,
                           Slot::SavedData_Analytics, Slot::SavedData_VehicleData};

/// Small catalogues: two modes of 3 and 2 missions, three vehicles.
class SaveDataManagerTest : public ::testing::Test {
protected:
    // Being static, it can be assigned directly to a manager's Catalogue member. LoadData tops the
    // lists up to these sizes, so an empty store ends with 2 modes and 3 vehicles in memory.
    static SaveDataManager::CatalogueShape Catalogue() { return {{3, 2}, 3}; }

    // Progress in every slot, different from the defaults.
    static void Play(SaveDataManager& save) {
        // The indexes are not checked here, so call this only after LoadData with the catalogue
        // set: mission 1, mode 1 and vehicle 2 exist only once the lists have been topped up.
        save.PlayerModes[0].Missions[1].StarRating = 3;
        save.PlayerModes[0].Missions[1].TotalPasses = 2;
        save.PlayerModes[1].LastViewedPage = 1;
        save.PlayerSettings.SoundEnabled = false;
        save.PlayerSettings.ControlMethod = ControlMethods::Tilt;
        save.PlayerAnalytics.TotalBikeSelectViews = 4;
        save.PlayerAnalytics.HasSelectedControls = true;
        // Index 2 is the last of the three vehicles. 31.75 has an exact float value, so later
        // comparisons need no tolerance.
        save.PlayerVehicleData[2] = {31.75f, 1700000000};
    }

    // Reads the slot's raw text past the manager, so a test can see what is in the store without
    // loading it.
    std::string Stored(Slot slot) { return mStore.GetString(SaveDataManager::SlotKey(slot)); }

    // GoogleTest builds a new fixture for each test, so the store starts empty. Several managers
    // sharing it within one test stand for successive runs of the game.
    engine::platform::MemoryPreferenceStore mStore;
};

TEST_F(SaveDataManagerTest, FirstStartYieldsTheDefaultsToppedUpToTheCatalogues) {
    SaveDataManager save(mStore);
    save.Catalogue = Catalogue;
    // Absent slots are a normal first start, not damage, hence the true result.
    EXPECT_TRUE(save.LoadData());

    EXPECT_EQ(save.PlayerSettings, SettingsStore(true, true, ControlMethods::Joystick));
    EXPECT_EQ(save.PlayerAnalytics, AnalyticsStore());
    // Checked on its own because the comparison above uses a default-constructed record and would
    // pass whatever that default is.
    EXPECT_EQ(save.PlayerAnalytics.TotalLevelsUnlocked, 1);
    // The size checks are fatal because the lines after them index into the lists.
    ASSERT_EQ(save.PlayerModes.size(), 2u);
    ASSERT_EQ(save.PlayerModes[0].Missions.size(), 3u);
    ASSERT_EQ(save.PlayerModes[1].Missions.size(), 2u);
    for (const ModeStore& mode : save.PlayerModes) {
        EXPECT_EQ(mode.LastViewedPage, 0);
        for (const MissionStore& mission : mode.Missions) {
            EXPECT_EQ(mission, MissionStore(false, 0, 0, 0, 0));
        }
    }
    ASSERT_EQ(save.PlayerVehicleData.size(), 3u);
    for (const VehicleStore& vehicle : save.PlayerVehicleData) {
        // The extra parentheses are needed: the preprocessor would otherwise split the macro
        // argument at the comma inside the braces.
        EXPECT_EQ(vehicle, (VehicleStore{0.0f, -1}));
    }
    // Topping up happens in memory alone, and a slot gets its key only when it is saved.
    for (Slot slot : kSlots) {
        EXPECT_FALSE(mStore.HasKey(SaveDataManager::SlotKey(slot))) << "loading writes nothing";
    }
}

TEST_F(SaveDataManagerTest, WithoutCataloguesNothingIsToppedUp) {
    SaveDataManager save(mStore);
    save.LoadData();
    EXPECT_TRUE(save.PlayerModes.empty());
    EXPECT_TRUE(save.PlayerVehicleData.empty());
}

// One load covers both directions. One stored mode with one mission grows to 2 modes of 3 and 2
// missions, while 5 stored vehicles stay 5 against a catalogue of 3.
TEST_F(SaveDataManagerTest, ShorterStoredListsGainFreshRecordsAndLongerOnesKeepTheirs) {
    SaveDataManager writer(mStore);
    writer.Catalogue = Catalogue;
    // The writer does not call LoadData, so no top-up has run and its lists hold exactly what is
    // put in here.
    writer.PlayerModes.resize(1);
    writer.PlayerModes[0].Missions.emplace_back(false, 1, 2, 3, 2);
    writer.PlayerModes[0].LastViewedPage = 1;
    for (int i = 0; i < 5; ++i) {
        writer.PlayerVehicleData.push_back({float(i), i});
    }
    ASSERT_TRUE(writer.SaveData());

    SaveDataManager save(mStore);
    save.Catalogue = Catalogue;
    ASSERT_TRUE(save.LoadData());
    ASSERT_EQ(save.PlayerModes.size(), 2u);
    EXPECT_EQ(save.PlayerModes[0].LastViewedPage, 1);
    ASSERT_EQ(save.PlayerModes[0].Missions.size(), 3u);
    EXPECT_EQ(save.PlayerModes[0].Missions[0], MissionStore(false, 1, 2, 3, 2));
    // Mission 0 kept its stored values and mission 2 is fresh, which shows that new records are
    // appended behind the stored ones.
    EXPECT_EQ(save.PlayerModes[0].Missions[2], MissionStore(false, 0, 0, 0, 0));
    EXPECT_EQ(save.PlayerModes[1].Missions.size(), 2u);
    ASSERT_EQ(save.PlayerVehicleData.size(), 5u) << "entries beyond the roster are kept";
    EXPECT_EQ(save.PlayerVehicleData[4], (VehicleStore{4.0f, 4}));

    // A mode's stored missions beyond its catalogue are kept too.
    save.Catalogue = [] { return SaveDataManager::CatalogueShape{{1, 2}, 3}; };
    // The list held 3 missions after the load, so this adds one record of nines. The new catalogue
    // asks for a single mission in this mode, yet all 4 must survive.
    save.PlayerModes[0].Missions.resize(4, MissionStore(true, 9, 9, 9, 3));
    ASSERT_TRUE(save.SaveSingle(Slot::SavedData_Modes));
    // The same manager loads a second time, so the expected size of 4 also rules out loaded
    // records being appended to those already in memory.
    ASSERT_TRUE(save.LoadData());
    EXPECT_EQ(save.PlayerModes[0].Missions.size(), 4u);
}

TEST_F(SaveDataManagerTest, SavedRecordsLoadBackEqual) {
    SaveDataManager first(mStore);
    first.Catalogue = Catalogue;
    first.LoadData();
    Play(first);
    ASSERT_TRUE(first.SaveData());

    SaveDataManager second(mStore);
    second.Catalogue = Catalogue;
    ASSERT_TRUE(second.LoadData());
    EXPECT_EQ(second.PlayerModes, first.PlayerModes);
    EXPECT_EQ(second.PlayerSettings, first.PlayerSettings);
    EXPECT_EQ(second.PlayerAnalytics, first.PlayerAnalytics);
    EXPECT_EQ(second.PlayerVehicleData, first.PlayerVehicleData);
}

TEST_F(SaveDataManagerTest, TheWholeBufferIsEncodedInTheStoredText) {
    SaveDataManager save(mStore);
    save.Catalogue = Catalogue;
    save.LoadData();
    ASSERT_TRUE(save.SaveSingle(Slot::SavedData_Settings));

    // Reading goes through the writing steps backwards: undo the URL escaping, undo the
    // scrambling, then decode Base64.
    DecodeResult<std::u16string> text = slot_text::UrlUnescape(Stored(Slot::SavedData_Settings));
    ASSERT_TRUE(text);
    // Scramble works in place and undoes itself when run again with the same key and limit, so
    // both must come from the manager that wrote the slot.
    slot_text::Scramble(text.Value(), save.EncryptionKey, save.IterationLimit);
    DecodeResult<std::vector<uint8_t>> bytes = slot_text::Base64Decode(text.Value());
    ASSERT_TRUE(bytes);
    // The record is shorter than the buffer. Getting all 256 bytes back, with the last one at
    // index 255 still zero, shows that the unused tail is stored as well.
    ASSERT_EQ(bytes.Value().size(), 256u) << "the settings record fits the first capacity";
    EXPECT_EQ(bytes.Value()[0], 0x00) << "serialisation header";
    EXPECT_EQ(bytes.Value()[255], 0x00) << "zero tail";
}

TEST_F(SaveDataManagerTest, SaveSingleWritesOnlyItsSlot) {
    for (Slot slot : kSlots) {
        // A new store for each slot, since keys written in an earlier round would make the check
        // below fail.
        engine::platform::MemoryPreferenceStore store;
        SaveDataManager one(store);
        one.Catalogue = Catalogue;
        ASSERT_TRUE(one.SaveSingle(slot));
        for (Slot other : kSlots) {
            // Compares two booleans: the key must exist for the requested slot and be missing for
            // the other three.
            EXPECT_EQ(store.HasKey(SaveDataManager::SlotKey(other)), other == slot);
        }
    }
}

TEST_F(SaveDataManagerTest, SaveSingleWithAnUndefinedSlotWritesNothing) {
    SaveDataManager save(mStore);
    save.Catalogue = Catalogue;
    save.LoadData();
    Capture log;
    // The cast yields enumeration values without an enumerator. The manager therefore has to check
    // the value itself before it writes anything.
    for (int32_t value : {-1, 4, 99}) {
        EXPECT_FALSE(save.SaveSingle(static_cast<Slot>(value)));
        EXPECT_FALSE(save.SaveEncryptedString(static_cast<Slot>(value), "text"));
    }
    for (Slot slot : kSlots) {
        EXPECT_FALSE(mStore.HasKey(SaveDataManager::SlotKey(slot)));
    }
    EXPECT_TRUE(log.Contains(Level::Warning, "does not exist"));
}

TEST_F(SaveDataManagerTest, SaveEncryptedStringStoresTheTextUnderTheSlotName) {
    SaveDataManager save(mStore);
    save.Catalogue = Catalogue;
    ASSERT_TRUE(save.SaveEncryptedString(Slot::SavedData_Analytics, "abc"));
    // The text comes back unchanged, so this method does no encoding of its own and callers must
    // pass text that is already encoded. The key is spelled out to pin the stored name.
    EXPECT_EQ(mStore.GetString("SavedData_Analytics"), "abc");
}

TEST_F(SaveDataManagerTest, DeleteSaveDataClearsEveryKeyAndStoresTheDefaults) {
    SaveDataManager save(mStore);
    save.Catalogue = Catalogue;
    save.LoadData();
    Play(save);
    ASSERT_TRUE(save.SaveData());
    // Three keys outside the save slots, one for each value type, show that deletion empties the
    // whole store and not just the four slots.
    mStore.SetInt("CameraAngle", 2);
    mStore.SetFloat("DriveDistance", 12.5f);
    mStore.SetString("IASAdvertData", "{}");

    Capture log;
    save.DeleteSaveData();
    EXPECT_TRUE(log.Contains(Level::Info, "Clearing all saved data!"));
    EXPECT_FALSE(mStore.HasKey("CameraAngle"));
    EXPECT_FALSE(mStore.HasKey("DriveDistance"));
    EXPECT_FALSE(mStore.HasKey("IASAdvertData"));

    EXPECT_EQ(save.PlayerSettings, SettingsStore(true, true, ControlMethods::Joystick));
    // This is the mission Play changed. Indexing it also relies on DeleteSaveData having topped
    // the lists up again.
    EXPECT_EQ(save.PlayerModes[0].Missions[1], MissionStore(false, 0, 0, 0, 0));
    EXPECT_EQ(save.PlayerVehicleData.size(), 3u);

    SaveDataManager reloaded(mStore);
    reloaded.Catalogue = Catalogue;
    ASSERT_TRUE(reloaded.LoadData());
    EXPECT_EQ(reloaded.PlayerModes, save.PlayerModes) << "the defaults were stored again";
    EXPECT_EQ(reloaded.PlayerAnalytics, AnalyticsStore());
    // Equal records alone would not prove that the defaults were written, because absent slots
    // load as the same defaults. The keys settle it.
    for (Slot slot : kSlots) {
        EXPECT_TRUE(mStore.HasKey(SaveDataManager::SlotKey(slot)));
    }
}

TEST_F(SaveDataManagerTest, InvalidSettingsFallBackToTheDefaults) {
    // The capture must exist before the manager, since both messages are logged by the
    // constructor.
    Capture log;
    SaveDataManager save(mStore, SaveSettings{u"", 0});
    save.Catalogue = Catalogue;
    EXPECT_EQ(save.EncryptionKey, SaveSettings().EncryptionKey);
    // A literal here pins the default limit, whereas the key is only compared with whatever a
    // default SaveSettings holds.
    EXPECT_EQ(save.IterationLimit, 500);
    EXPECT_TRUE(log.Contains(Level::Error, "encryption key"));
    EXPECT_TRUE(log.Contains(Level::Error, "iteration limit"));
}

TEST_F(SaveDataManagerTest, AnotherKeyCannotReadTheSlots) {
    SaveDataManager writer(mStore);
    writer.Catalogue = Catalogue;
    writer.LoadData();
    Play(writer);
    writer.SaveData();

    // The limit equals the writer's default of 500, so the key is the only difference between the
    // two managers.
    SaveDataManager other(mStore, SaveSettings{u"another key", 500});
    other.Catalogue = Catalogue;
    Capture log;
    EXPECT_FALSE(other.LoadData());
    EXPECT_TRUE(log.Contains(Level::Error, "Load data serialization failed! Reason: "));
}

// ---- A damaged slot ----

struct DamageCase {
    // Becomes the suffix of the generated test name, so it must be unique and limited to
    // characters GoogleTest accepts in names.
    std::string Name;
    // The slot whose text is replaced, which can differ from the slot Make takes its text from.
    Slot Damaged;
    /// The damaged text, made from the good texts of all four slots.
    std::string (*Make)(const std::map<Slot, std::string>& good);
    // GoogleTest finds this by argument-dependent lookup and prints the name; without it a failure
    // would show the raw bytes of the case.
    friend void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.Name; }
};

class DamagedSlotTest : public SaveDataManagerTest,
                        public ::testing::WithParamInterface<DamageCase> {};

// Saves full progress, swaps one slot's text, loads with a new manager, then checks the log, the
// copy, the untouched slot and all four records before the two saves that drop the copy.
TEST_P(DamagedSlotTest, IsKeptAsideAndStartsFromDefaultsWhileTheOthersLoad) {
    const DamageCase& c = GetParam();
    SaveDataManager first(mStore);
    first.Catalogue = Catalogue;
    first.LoadData();
    Play(first);
    ASSERT_TRUE(first.SaveData());
    std::map<Slot, std::string> good;
    for (Slot slot : kSlots) {
        // Collected before any damage is done, because some cases build the bad text from another
        // slot's good one.
        good[slot] = Stored(slot);
    }
    const std::string damaged = c.Make(good);
    mStore.SetString(SaveDataManager::SlotKey(c.Damaged), damaged);
    const std::string backupKey = std::string(SaveDataManager::SlotKey(c.Damaged)) + ".corrupt";

    SaveDataManager save(mStore);
    save.Catalogue = Catalogue;
    Capture log;
    EXPECT_FALSE(save.LoadData());
    EXPECT_TRUE(log.Contains(Level::Error, "Load data serialization failed! Reason: "));
    EXPECT_TRUE(log.Contains(Level::Warning, backupKey));
    EXPECT_EQ(mStore.GetString(backupKey), damaged);
    EXPECT_EQ(Stored(c.Damaged), damaged) << "loading does not overwrite the slot";

    // The damaged slot holds its defaults, topped up; the others what was saved.
    engine::platform::MemoryPreferenceStore empty;
    // A manager on an empty store supplies the expected defaults. Bare empty lists would not do,
    // since a damaged slot is topped up to 2 modes or 3 vehicles as well.
    SaveDataManager fresh(empty);
    fresh.Catalogue = Catalogue;
    fresh.LoadData();
    // Generic parameters let one lambda compare four different record types. Only the damaged slot
    // is measured against the defaults, the rest against what was played.
    auto expect = [&](Slot slot, const auto& actual, const auto& played, const auto& initial) {
        if (slot == c.Damaged) {
            EXPECT_EQ(actual, initial);
        } else {
            EXPECT_EQ(actual, played);
        }
    };
    expect(Slot::SavedData_Modes, save.PlayerModes, first.PlayerModes, fresh.PlayerModes);
    expect(Slot::SavedData_Settings, save.PlayerSettings, first.PlayerSettings,
           fresh.PlayerSettings);
    expect(Slot::SavedData_Analytics, save.PlayerAnalytics, first.PlayerAnalytics,
           fresh.PlayerAnalytics);
    expect(Slot::SavedData_VehicleData, save.PlayerVehicleData, first.PlayerVehicleData,
           fresh.PlayerVehicleData);

    // The copy stays until the slot has been saved twice.
    ASSERT_TRUE(save.SaveSingle(c.Damaged));
    // This first save has replaced the damaged text in the slot, so the copy is now the only place
    // that still holds it.
    EXPECT_EQ(mStore.GetString(backupKey), damaged);
    // SaveData writes this slot along with the others and so counts as its second save.
    ASSERT_TRUE(save.SaveData());
    EXPECT_FALSE(mStore.HasKey(backupKey));
    EXPECT_TRUE(log.Contains(Level::Info, "dropped the copies"));
}

// The cases fail at different depths: cut text, a percent sign followed by characters that are not
// hexadecimal, and finally sound text from another slot, which decodes properly and can be refused
// only by its record type. The lambdas capture nothing because Make is a plain function pointer.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedSlotTest,
    ::testing::Values(
        DamageCase{"TruncatedModes", Slot::SavedData_Modes,
                   [](const auto& good) {
                       const std::string& text = good.at(Slot::SavedData_Modes);
                       return text.substr(0, text.size() / 2);
                   }},
        DamageCase{"TruncatedSettings", Slot::SavedData_Settings,
                   [](const auto& good) {
                       const std::string& text = good.at(Slot::SavedData_Settings);
                       // Only the end is missing, so the start of the text is intact. The slot
                       // must still count as damaged as a whole instead of being read in part.
                       return text.substr(0, text.size() - 7);
                   }},
        DamageCase{"Garbage", Slot::SavedData_Analytics,
                   [](const auto&) { return std::string("not a save %zz"); }},
        DamageCase{"NotBase64", Slot::SavedData_VehicleData,
                   [](const auto&) { return std::string("hello+world"); }},
        DamageCase{"ValidStreamOfTheWrongType", Slot::SavedData_Modes,
                   [](const auto& good) { return good.at(Slot::SavedData_VehicleData); }},
        DamageCase{"SettingsInTheAnalyticsSlot", Slot::SavedData_Analytics,
                   [](const auto& good) { return good.at(Slot::SavedData_Settings); }}),
    [](const auto& param) { return param.param.Name; });

TEST_F(SaveDataManagerTest, AnOlderDifferentCopyIsNotOverwritten) {
    mStore.SetString("SavedData_Settings", "first damage");
    // A temporary manager that lives for this statement alone; its load makes the first copy.
    SaveDataManager(mStore).LoadData();
    mStore.SetString("SavedData_Settings", "second damage");

    SaveDataManager save(mStore);
    save.Catalogue = Catalogue;
    save.LoadData();
    EXPECT_EQ(mStore.GetString("SavedData_Settings.corrupt"), "first damage");
    // The first name is taken by different text, so the copy goes to a numbered key instead of
    // replacing the older one.
    EXPECT_EQ(mStore.GetString("SavedData_Settings.corrupt.2"), "second damage");

    // The same damage found again is not copied twice.
    SaveDataManager again(mStore);
    again.Catalogue = Catalogue;
    // The slot still holds "second damage", which equals the copy under .2 and not the one under
    // the first name, so the search for an existing copy must look at the numbered ones too.
    again.LoadData();
    EXPECT_FALSE(mStore.HasKey("SavedData_Settings.corrupt.3"));

    again.SaveSingle(Slot::SavedData_Settings);
    // The second save removes every copy of the slot, not just the newest.
    again.SaveSingle(Slot::SavedData_Settings);
    EXPECT_FALSE(mStore.HasKey("SavedData_Settings.corrupt"));
    EXPECT_FALSE(mStore.HasKey("SavedData_Settings.corrupt.2"));
}

TEST_F(SaveDataManagerTest, CopiesLeftByAnEarlierRunNeedTwoSavesInThisOne) {
    mStore.SetString("SavedData_Modes", "damaged");
    {
        SaveDataManager run(mStore);
        run.Catalogue = Catalogue;
        run.LoadData();
        run.SaveSingle(Slot::SavedData_Modes);  // one save, then the game quits
    }
    SaveDataManager save(mStore);
    save.Catalogue = Catalogue;
    // The earlier run's single save repaired the slot, so this load succeeds although the copy is
    // still there.
    ASSERT_TRUE(save.LoadData());
    save.SaveSingle(Slot::SavedData_Modes);
    // Two saves have now happened in total, but only one in this run. The count starts again with
    // each manager, so the copy goes at the third save overall.
    EXPECT_TRUE(mStore.HasKey("SavedData_Modes.corrupt"));
    save.SaveSingle(Slot::SavedData_Modes);
    EXPECT_FALSE(mStore.HasKey("SavedData_Modes.corrupt"));
}

// A store that cannot read the keys it is told to, as a disk going bad would.
class FailingReadsStore : public engine::platform::MemoryPreferenceStore {
public:
    // Keys whose reads fail, changeable between steps of a test. The transparent comparator allows
    // a lookup by string_view without building a string.
    std::set<std::string, std::less<>> Unreadable;

protected:
    // Only reading is overridden. A failed read is a result of its own, distinct from an absent
    // key, and the manager has to treat the two differently.
    engine::platform::PreferenceRead<std::string> LookupString(
        std::string_view key) const override {
        if (Unreadable.contains(key)) {
            return engine::platform::PreferenceRead<std::string>::Failed("disk I/O error");
        }
        return MemoryPreferenceStore::LookupString(key);
    }
};

TEST_F(SaveDataManagerTest, ASlotTheStoreCannotReadIsNeitherResetNorOverwritten) {
    FailingReadsStore store;
    {
        SaveDataManager first(store);
        first.Catalogue = Catalogue;
        first.LoadData();
        Play(first);
        ASSERT_TRUE(first.SaveData());
    }
    // Taken while the slot can still be read, for the comparison after the refused saves.
    const std::string settings = store.GetString("SavedData_Settings");
    store.Unreadable = {"SavedData_Settings"};

    SaveDataManager save(store);
    save.Catalogue = Catalogue;
    Capture log;
    EXPECT_FALSE(save.LoadData());
    EXPECT_TRUE(log.Contains(Level::Error, "SavedData_Settings could not be read"));
    EXPECT_TRUE(log.Contains(Level::Error, "disk I/O error"));
    EXPECT_EQ(save.PlayerSettings, SettingsStore(true, true, ControlMethods::Joystick));
    EXPECT_EQ(save.PlayerAnalytics.TotalBikeSelectViews, 4) << "the other slots still load";
    EXPECT_EQ(save.PlayerModes[0].Missions[1].StarRating, 3);

    // The load never learnt what the slot holds, so memory has mere defaults. Writing them would
    // destroy the stored Tilt setting.
    EXPECT_FALSE(save.SaveSingle(Slot::SavedData_Settings));
    EXPECT_FALSE(save.SaveData());
    // The block applies to the unreadable slot alone; the failed SaveData above does not stop
    // other slots from being saved.
    EXPECT_TRUE(save.SaveSingle(Slot::SavedData_Analytics));
    // Reading must work again before the stored text can be compared.
    store.Unreadable.clear();
    EXPECT_EQ(store.GetString("SavedData_Settings"), settings);
    EXPECT_FALSE(store.HasKey("SavedData_Settings.corrupt")) << "there was no text to copy";

    // The next run that can read the slot finds the player's settings again.
    SaveDataManager next(store);
    EXPECT_TRUE(next.LoadData());
    EXPECT_EQ(next.PlayerSettings.ControlMethod, ControlMethods::Tilt);
}

TEST_F(SaveDataManagerTest, ReadsFailingOnARealStoreDoNotLoseTheSlots) {
    // SQLite ties a connection to its VFS when it opens, so this object comes before the store.
    // Locals are destroyed in reverse order, so the store closes before the folder and the VFS go.
    engine::test::FailingReadsVfs vfs;
    engine::test::TempDir temp;
    const std::filesystem::path file = temp.Path() / "prefs.sqlite";
    auto store = engine::platform::SqlitePreferenceStore::Open(file);
    ASSERT_NE(store, nullptr);
    std::vector<std::string> stored;
    {
        SaveDataManager first(*store);
        first.Catalogue = Catalogue;
        first.LoadData();
        Play(first);
        ASSERT_TRUE(first.SaveData());
        for (Slot slot : kSlots) {
            stored.push_back(store->GetString(SaveDataManager::SlotKey(slot)));
        }
    }
    // SQLite can answer from its page cache while the file is unchanged. Without a change made
    // elsewhere, the load below might never reach the failing reads.
    ASSERT_TRUE(vfs.ChangeFromOutside(file));

    SaveDataManager save(*store);
    save.Catalogue = Catalogue;
    {
        Capture log;
        vfs.SetFailing(true);
        EXPECT_FALSE(save.LoadData());
        // Reads are restored before any save, so a later refusal cannot be blamed on the disk.
        vfs.SetFailing(false);
        EXPECT_TRUE(log.Contains(Level::Error, "SavedData_VehicleData could not be read"));
    }
    // Nothing was read, yet index 2 exists because the defaults were topped up to three vehicles.
    EXPECT_EQ(save.PlayerVehicleData[2], (VehicleStore{0.0f, -1}));

    // The disk works again, but this run never learnt what the slots hold.
    Capture log;
    EXPECT_FALSE(save.SaveData());
    for (size_t i = 0; i < std::size(kSlots); ++i) {
        // The saved texts were collected in kSlots order, so the same index names the same slot.
        EXPECT_EQ(store->GetString(SaveDataManager::SlotKey(kSlots[i])), stored[i]);
    }
}

// A store that refuses to keep copies of damaged slots.
class NoBackupStore : public engine::platform::MemoryPreferenceStore {
public:
    bool SetString(std::string_view key, std::string_view value) override {
        // Matches numbered copies as well, since their keys contain the same part. Slot keys do
        // not and are stored as usual.
        if (key.find(".corrupt") != std::string_view::npos) {
            return false;
        }
        return MemoryPreferenceStore::SetString(key, value);
    }
};

TEST_F(SaveDataManagerTest, ASlotThatCannotBeKeptAsideIsNeverOverwritten) {
    NoBackupStore store;
    store.SetString("SavedData_Analytics", "damaged");
    SaveDataManager save(store);
    save.Catalogue = Catalogue;
    Capture log;
    save.LoadData();
    EXPECT_TRUE(log.Contains(Level::Error, "could not be kept aside"));

    // With no copy made, the slot holds the only remaining damaged text, so the manager refuses to
    // write over it.
    EXPECT_FALSE(save.SaveSingle(Slot::SavedData_Analytics));
    // The result is false because of one slot, but SaveData carries on with the others.
    EXPECT_FALSE(save.SaveData());
    EXPECT_EQ(store.GetString("SavedData_Analytics"), "damaged");
    EXPECT_TRUE(store.HasKey("SavedData_Settings")) << "the other slots are still saved";
}

// A store whose writes fail.
class ReadOnlyStore : public engine::platform::MemoryPreferenceStore {
public:
    // Reports failure and stores nothing, while reads work normally.
    bool SetString(std::string_view, std::string_view) override { return false; }
};

TEST_F(SaveDataManagerTest, AFailedWriteIsReported) {
    ReadOnlyStore store;
    SaveDataManager save(store);
    save.Catalogue = Catalogue;
    // Loading from the empty store succeeds and leaves no slot blocked, so the false result below
    // comes from the write itself.
    save.LoadData();
    Capture log;
    EXPECT_FALSE(save.SaveSingle(Slot::SavedData_Modes));
    EXPECT_TRUE(log.Contains(Level::Error, "could not be written to SavedData_Modes"));
}

}  // namespace
}  // namespace openmoto
