// The read-only report of a data folder's save slots behind openmoto-save.

#include "TestBytes.h"

#include "engine/log/Log.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "engine/platform/SqlitePreferenceStore.h"
#include "game/persistence/SaveDataManager.h"
#include "game/persistence/SaveInspector.h"
#include "game/persistence/SlotText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace openmoto {
namespace {

namespace fs = std::filesystem;
using Slot = SaveDataManager::SaveDataTypes;

// Checks that save slots can be reported as JSON from an in-memory store, from a data folder on
// disk and through the command line tool. The tests fill slots with SaveDataManager, plain bad
// text or a hand-built stream, run the inspection and compare each slot's status, records or
// error. Snapshots of the folder taken before and after show that inspecting leaves the files as
// they were. The class here owns a fresh directory for one test and removes it at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "openmoto-test-XXXXXX").string();
        // mkdtemp writes the generated name over the X characters, so it needs a mutable buffer.
        // If it fails, the path stays empty.
        if (mkdtemp(pattern.data()) != nullptr) {
            mPath = pattern;
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        // The overload with an error code does not report failures by throwing, which matters in a
        // destructor.
        fs::remove_all(mPath, ignored);
    }
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

// Every file of a folder with its content.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    // Keyed by file name, so two snapshots compare equal whatever order the directory is listed
    // in.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        files[entry.path().filename().string()] = content.str();
    }
    return files;
}

TEST(SaveInspectorTest, ReportsStoredAbsentAndDamagedSlots) {
    engine::platform::MemoryPreferenceStore store;
    SaveDataManager save(store);
    // There is no load and no catalogue, so record 0 in the report is exactly the one added here.
    // Settings are left unsaved on purpose to appear as absent.
    save.PlayerModes.resize(1);
    save.PlayerModes[0].Missions.emplace_back(true, 1, 2, 3, 3);
    save.PlayerVehicleData.push_back({2.5f, -1});
    ASSERT_TRUE(save.SaveSingle(Slot::SavedData_Modes));
    ASSERT_TRUE(save.SaveSingle(Slot::SavedData_VehicleData));
    store.SetString("SavedData_Analytics", "garbage");
    store.SetString("SavedData_Analytics.corrupt", "older garbage");

    SaveInspection inspection = InspectSaveSlots(store, SaveSettings());
    // Bound as const so that looking up a key cannot insert it. In return, each key used below
    // must exist.
    const nlohmann::ordered_json& slots = inspection.Report["slots"];
    EXPECT_TRUE(inspection.AnyDamaged);
    EXPECT_EQ(slots["SavedData_Modes"]["status"], "stored");
    EXPECT_EQ(slots["SavedData_Modes"]["records"][0]["Missions"][0]["StarRating"], 3);
    EXPECT_EQ(slots["SavedData_Settings"]["status"], "absent");
    // An absent slot still lists records, namely the defaults.
    EXPECT_EQ(slots["SavedData_Settings"]["records"]["ControlMethod"], "Joystick");
    EXPECT_EQ(slots["SavedData_Analytics"]["status"], "damaged");
    EXPECT_FALSE(slots["SavedData_Analytics"]["error"].get<std::string>().empty());
    EXPECT_EQ(slots["SavedData_VehicleData"]["records"][0]["MilesDriven"], 2.5);
    EXPECT_EQ(inspection.Report["backups"],
              nlohmann::ordered_json({"SavedData_Analytics.corrupt"}));
    // The damaged text is reported but neither repaired nor replaced.
    EXPECT_EQ(store.GetString("SavedData_Analytics"), "garbage");
}

// A stored slot text whose stream names a vehicle member with bytes that are not UTF-8.
std::string SlotWithInvalidUtf8InAMemberName() {
    test::Bytes b;
    b.U8(0x00).I32(1).I32(-1).I32(1).I32(0);
    b.U8(0x0c).I32(2).Str("OpenMoto, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    // The byte 0xff cannot occur in UTF-8. Here it sits inside the Base64 data, so the slot text
    // itself remains ordinary characters.
    b.U8(0x05).I32(1).Str("VehicleStore").I32(2).Str("Miles\xff\xff").Str("UnlockTimestamp");
    b.U8(0).U8(0).U8(11).U8(8).I32(2).F32(1.0f).I32(0).U8(0x0b);
    SaveSettings settings;
    // Base64 output is plain ASCII, so the conversion to UTF-16 cannot fail and its value is taken
    // unchecked. Scrambling and escaping must follow in this order, because reading undoes them
    // from the outside in.
    std::u16string text = slot_text::Utf8ToUtf16(slot_text::Base64Encode(b.Get())).Value();
    slot_text::Scramble(text, settings.EncryptionKey, settings.IterationLimit);
    return slot_text::UrlEscape(text);
}

TEST(SaveInspectorTest, ADamagedSlotsReasonIsValidUtf8) {
    engine::platform::MemoryPreferenceStore store;
    store.SetString("SavedData_VehicleData", SlotWithInvalidUtf8InAMemberName());

    engine::log::Capture log;
    SaveInspection inspection = InspectSaveSlots(store, SaveSettings());
    EXPECT_TRUE(inspection.AnyDamaged);
    const nlohmann::ordered_json& slot = inspection.Report["slots"]["SavedData_VehicleData"];
    EXPECT_EQ(slot["status"], "damaged");
    // The sequence ef bf bd is U+FFFD in UTF-8. It appears twice, once for each of the two bad
    // bytes.
    EXPECT_NE(slot["error"].get<std::string>().find("\"Miles\xef\xbf\xbd\xef\xbf\xbd\""),
              std::string::npos)
        << "each bad byte shows as U+FFFD";
    // With its default settings dump throws on invalid UTF-8, so an uncleaned reason would lose
    // the whole report.
    EXPECT_NO_THROW(inspection.Report.dump(2));
}

// The tool itself, run on a data folder whose store has that slot and a store path that is
// not UTF-8 either: the report is printed and the damage told by the exit status.
TEST(SaveInspectorTest, SaveToolPrintsADamagedSlotAndExitsWithTwo) {
    TempFolder root;
    const fs::path folder = root.Path() / "data\xfe";
    {
        // The surrounding block closes the store before the tool opens it.
        auto store = engine::platform::SqlitePreferenceStore::Open(
            folder / engine::platform::DataFolder::kPreferenceFileName);
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->SetString("SavedData_VehicleData", SlotWithInvalidUtf8InAMemberName()));
    }
    // The quotes keep the shell from splitting the paths, which therefore must not contain a
    // single quote themselves. Error output is dropped so that only the report reaches the pipe.
    const std::string command = std::string("'") + OPENMOTO_SAVE_TOOL + "' --data-dir '" +
                                folder.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    // Reads until the tool closes its end. Draining the pipe before pclose keeps the tool from
    // blocking on a full one.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    const int status = pclose(pipe);
    // The exit status has a meaning only if the process ended normally, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 2);
    // The last argument turns exceptions off. Bad output gives a discarded value, and the test can
    // then print what the tool wrote.
    nlohmann::ordered_json report = nlohmann::ordered_json::parse(output, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << output;
    EXPECT_EQ(report["slots"]["SavedData_VehicleData"]["status"], "damaged");
    EXPECT_EQ(report["slots"]["SavedData_Modes"]["status"], "absent");
}

TEST(SaveInspectorTest, ReadsADataFolderWithoutChangingIt) {
    TempFolder folder;
    fs::path file = folder.Path() / engine::platform::DataFolder::kPreferenceFileName;
    std::unique_ptr<engine::platform::SqlitePreferenceStore> store =
        engine::platform::SqlitePreferenceStore::Open(file);
    ASSERT_NE(store, nullptr);
    SaveDataManager save(*store);
    save.PlayerSettings.ControlMethod = ControlMethods::Tilt;
    ASSERT_TRUE(save.SaveData());

    // Once while the game still holds the store open (recent commits only in its log),
    // once after it closed it.
    for (int pass = 0; pass < 2; ++pass) {
        // Taken anew in each pass, because closing the store may itself change the files when
        // SQLite folds its log into the database.
        std::map<std::string, std::string> before = Snapshot(folder.Path());
        std::optional<SaveInspection> inspection = InspectDataFolder(folder.Path(), {});
        ASSERT_TRUE(inspection.has_value());
        EXPECT_FALSE(inspection->AnyDamaged);
        EXPECT_EQ(inspection->Report["slots"]["SavedData_Settings"]["records"]["ControlMethod"],
                  "Tilt");
        EXPECT_EQ(inspection->Report["store"], file.string());
        EXPECT_EQ(Snapshot(folder.Path()), before) << "pass " << pass;
        // Closes the store after the first pass and does nothing after the second. The manager
        // above refers to this store and must not be used from here on.
        store.reset();
    }
}

TEST(SaveInspectorTest, AMissingOrDamagedStoreIsReportedAndLeftAsItIs) {
    TempFolder folder;
    engine::log::Capture log;
    // No store file means no report at all, as opposed to a report full of absent slots.
    EXPECT_FALSE(InspectDataFolder(folder.Path(), {}).has_value());
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "No preference store"));
    EXPECT_TRUE(Snapshot(folder.Path()).empty()) << "nothing created";

    {
        std::ofstream garbage(folder.Path() / engine::platform::DataFolder::kPreferenceFileName,
                              std::ios::binary);
        // 4096 bytes without the SQLite header. The block ends here so that the stream is flushed
        // before the snapshot.
        garbage << std::string(4096, 'x');
    }
    std::map<std::string, std::string> before = Snapshot(folder.Path());
    EXPECT_FALSE(InspectDataFolder(folder.Path(), {}).has_value());
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "is damaged"));
    EXPECT_EQ(Snapshot(folder.Path()), before);
}

TEST(SaveInspectorTest, JsonNamesEveryFieldInDeclaredOrder) {
    nlohmann::ordered_json analytics = SaveRootToJson(AnalyticsStore());
    ASSERT_EQ(analytics.size(), 17u);
    // ordered_json keeps insertion order, whereas the plain json type would sort the keys.
    // Checking the first and last names catches a sorted object.
    EXPECT_EQ(analytics.begin().key(), "TotalPlays");
    EXPECT_EQ((--analytics.end()).key(), "HasBeenNotifiedAboutMissions");
    EXPECT_EQ(analytics["TotalLevelsUnlocked"], 1);
    EXPECT_EQ(
        SaveRootToJson(SettingsStore(true, false, static_cast<ControlMethods>(5)))["ControlMethod"],
        5);
}

}  // namespace
}  // namespace openmoto
