/*
 * Tests what matters for a store kept in a file: values surviving a reopen or a killed process,
 * damaged or foreign files, an unusable path and failing reads. The fixture supplies a path in a
 * fresh temp folder; tests open the store there, close it by destroying it, and reopen it to see
 * what reached the disk. Captured log entries and a search for copies set aside show how Open
 * treated the file it found. The damage tests run one body over several functions, each preparing
 * a different bad file.
 */
#include "FailingReadsVfs.h"
#include "TempDir.h"

#include "engine/log/Log.h"
#include "engine/platform/SqlitePreferenceStore.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace engine::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// A file that cannot be opened reads as an empty string, so a caller that needs the file to exist
// must check for that.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Compares file contents without printing them: they are binary and can be large.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    // The overload with both end iterators stops at the end of the shorter string. For "abc"
    // against "ab" the report says sizes 3 and 2, first difference at byte 2.
    const auto mismatch =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure()
           << "sizes " << actual.size() << " and " << expected.size()
           << ", first difference at byte " << (mismatch.first - actual.begin());
}

// For preferences.db this finds names starting with "preferences.db.corrupt-". SQLite's -wal and
// -shm companions are left out, so one database moved aside counts once even if they moved with
// it. The folder must exist, because directory_iterator throws otherwise.
std::vector<std::filesystem::path> CorruptCopies(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> found;
    const std::string prefix = file.filename().string() + ".corrupt-";
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && !name.ends_with("-wal") && !name.ends_with("-shm")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

class SqlitePreferenceStoreTest : public ::testing::Test {
protected:
    // ASSERT_NE cannot be used in a function that returns a value, so a null store is only
    // recorded as a failure here and callers must still check the result before using it.
    std::unique_ptr<SqlitePreferenceStore> Open() {
        auto store = SqlitePreferenceStore::Open(mFile);
        EXPECT_NE(store, nullptr);
        return store;
    }

    test::TempDir mTemp;
    // Initialised from mTemp, so it has to stay below it. The prefs folder is not created here:
    // Open has to make it, and tests that place a file there first create it themselves.
    std::filesystem::path mFile = mTemp.Path() / "prefs" / "preferences.db";
};

TEST_F(SqlitePreferenceStoreTest, ValuesSurviveReopen) {
    const std::string longText(100 * 1024, 'L');
    {
        auto store = Open();
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->SetInt("DriveDistance", 1234));
        ASSERT_TRUE(store->SetFloat("CameraAngle", -37.5f));
        ASSERT_TRUE(store->SetString("SavedData_Modes", longText));
        ASSERT_TRUE(store->SetString("名前", "ライダー ✓"));
        ASSERT_TRUE(store->SetString("empty", ""));
        ASSERT_TRUE(store->SetInt("retyped", 9));
        ASSERT_TRUE(store->SetString("retyped", "now text"));
        ASSERT_TRUE(store->SetInt("deleted", 1));
        ASSERT_TRUE(store->DeleteKey("deleted"));
    }
    auto store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("DriveDistance"), 1234);
    EXPECT_EQ(store->GetFloat("CameraAngle"), -37.5f);
    EXPECT_EQ(store->GetString("SavedData_Modes"), longText);
    EXPECT_EQ(store->GetString("名前"), "ライダー ✓");
    EXPECT_TRUE(store->HasKey("empty"));
    EXPECT_EQ(store->GetString("empty", "default"), "");
    EXPECT_EQ(store->GetString("retyped"), "now text");
    EXPECT_EQ(store->GetInt("retyped", -1), -1);
    EXPECT_FALSE(store->HasKey("deleted"));

    ASSERT_TRUE(store->DeleteAll());
    // The old store has to be destroyed first. With the assignment alone, Open would run while the
    // previous store still had the file open.
    store.reset();
    store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->HasKey("DriveDistance"));
    EXPECT_FALSE(store->HasKey("SavedData_Modes"));
}

// Number and letter both follow from the value, so a text mixed from two writes matches neither.
// For 27 the result is "27:" followed by 12288 times 'b', since 27 % 26 is 1.
std::string CrashText(int32_t value) {
    // Several pages long, so a kill can land in the middle of writing it.
    return std::to_string(value) + ":" +
           std::string(12 * 1024, static_cast<char>('a' + value % 26));
}

// The child writes values until it is killed, acknowledging each committed pair on `ackFd`.
[[noreturn]] void WriteUntilKilled(const std::filesystem::path& file, int ackFd, int32_t first) {
    log::SetStderrLevel(log::Level::Off);
    auto store = SqlitePreferenceStore::Open(file);
    if (!store) {
        // _exit ends the forked child without running exit handlers or flushing stdio buffers
        // copied from the test process. The codes 2, 3 and 4 tell a failed open, a failed store
        // write and a failed acknowledgement apart.
        _exit(2);
    }
    for (int32_t value = first;; ++value) {
        if (!store->SetInt("counter", value) || !store->SetString("text", CrashText(value))) {
            _exit(3);
        }
        const char ack = 1;
        // Sent only after both writes have reported success, so each byte the parent reads stands
        // for a complete pair.
        if (write(ackFd, &ack, 1) != 1) {
            _exit(4);
        }
    }
}

TEST_F(SqlitePreferenceStoreTest, AcknowledgedWritesSurviveSigkill) {
    for (int32_t round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Each round starts at its own thousand and waits for 1 to 4 acknowledgements. Round 6
        // starts at 6000 and waits for 3, so 6002 is the last value known to be stored.
        const int32_t first = round * 1000;
        const int acks = 1 + round % 4;

        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            WriteUntilKilled(mFile, pipeFds[1], first);
        }
        // The parent must give up its copy of the write end. Otherwise read would never report end
        // of file if the child died early, and the loop below would hang.
        close(pipeFds[1]);
        int received = 0;
        while (received < acks) {
            char ack;
            ssize_t count = read(pipeFds[0], &ack, 1);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            // Zero means the child has closed its end by exiting; the count is checked after the
            // child has been reaped, so the failure message can include its status.
            if (count != 1) {
                break;
            }
            ++received;
        }
        kill(child, SIGKILL);
        int status = 0;
        // Waiting here makes sure the child is gone, and its file locks with it, before the parent
        // opens the same database.
        waitpid(child, &status, 0);
        close(pipeFds[0]);
        ASSERT_EQ(received, acks) << "child exited early with status " << status;
        ASSERT_TRUE(WIFSIGNALED(status));

        const int32_t lastAcknowledged = first + acks - 1;
        log::Capture capture;
        auto store = Open();
        ASSERT_NE(store, nullptr);
        const int32_t counter = store->GetInt("counter", -1);
        const std::string text = store->GetString("text");
        // The kill may fall between the two writes of the next pair.
        EXPECT_GE(counter, lastAcknowledged);
        // The child does not wait for the parent to read, so it may be several pairs ahead when
        // killed. The counter is written before the text, so a counter of 6004 may stand beside
        // the text for 6003, but not beside an older one.
        EXPECT_TRUE(text == CrashText(counter) || text == CrashText(counter - 1));
        EXPECT_FALSE(capture.Contains(log::Level::Error, ""));
        EXPECT_TRUE(CorruptCopies(mFile).empty());
    }
}

struct DamageCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const DamageCase& damageCase, std::ostream* out) {
    *out << damageCase.name;
}

class SqliteDamagedFileTest : public SqlitePreferenceStoreTest,
                              public ::testing::WithParamInterface<DamageCase> {};

TEST_P(SqliteDamagedFileTest, IsMovedAsideAndFreshStoreStarts) {
    std::filesystem::create_directories(mFile.parent_path());
    GetParam().damage(mFile);
    const std::string original = ReadFile(mFile);
    // An ASSERT that fails inside a damage function returns only from that function. This check
    // stops the test if no file contents were produced.
    ASSERT_FALSE(original.empty());

    log::Capture capture;
    auto store = Open();
    ASSERT_NE(store, nullptr);

    const std::vector<std::filesystem::path> copies = CorruptCopies(mFile);
    ASSERT_THAT(copies, SizeIs(1));
    EXPECT_TRUE(SameBytes(ReadFile(copies[0]), original));
    EXPECT_THAT(copies[0].filename().string(), HasSubstr(".corrupt-"));
    // Exactly one entry is expected, and it must name both the original path and the copy, so that
    // the old data can be found from the log.
    ASSERT_THAT(capture.Entries(), SizeIs(1));
    EXPECT_EQ(capture.Entries()[0].level, log::Level::Error);
    EXPECT_THAT(capture.Entries()[0].message, HasSubstr(mFile.string()));
    EXPECT_THAT(capture.Entries()[0].message, HasSubstr(copies[0].string()));

    EXPECT_FALSE(store->HasKey("SavedData_Modes"));
    ASSERT_TRUE(store->SetString("SavedData_Modes", "fresh"));
    store.reset();
    store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetString("SavedData_Modes"), "fresh");
    // Still one copy: the replacement is accepted on the second open and not moved aside in turn.
    EXPECT_THAT(CorruptCopies(mFile), SizeIs(1));
}

void RandomBytes(const std::filesystem::path& file) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string bytes(8192, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    WriteFile(file, bytes);
}

void TruncatedDatabase(const std::filesystem::path& file) {
    {
        auto store = SqlitePreferenceStore::Open(file);
        ASSERT_NE(store, nullptr);
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(store->SetString("key" + std::to_string(i), std::string(2000, 'v')));
        }
    }
    // The store is destroyed by the end of the block above, so the file is measured and cut with
    // no connection open. The 200 values of 2000 characters make it large enough that halving it
    // removes stored content.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
}

void ForeignDatabase(const std::filesystem::path& file) {
    // Another program's database that happens to use our table name.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // EXPECT lets the function carry on after a failure, so the connection is still closed.
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE preferences (name TEXT, data BLOB);"
                           "INSERT INTO preferences VALUES ('theirs', x'00ff');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// A sound SQLite file without a preferences table. It is moved aside like a damaged one, so the
// store does not add its own table to somebody else's database.
void OtherProgramsDatabase(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE scores (player TEXT, points INTEGER);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(Damage, SqliteDamagedFileTest,
                         ::testing::Values(DamageCase{"RandomBytes", RandomBytes},
                                           DamageCase{"TruncatedDatabase", TruncatedDatabase},
                                           DamageCase{"ForeignDatabase", ForeignDatabase},
                                           DamageCase{"OtherProgramsDatabase",
                                                      OtherProgramsDatabase}),
                         [](const ::testing::TestParamInfo<DamageCase>& param) {
                             // Becomes the last part of the test's name, where GoogleTest accepts
                             // only letters, digits and underscores, and has to be unique within
                             // the suite.
                             return std::string(param.param.name);
                         });

TEST_F(SqlitePreferenceStoreTest, EmptyFileBecomesTheStore) {
    std::filesystem::create_directories(mFile.parent_path());
    WriteFile(mFile, "");
    log::Capture capture;

    auto store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->SetInt("DriveDistance", 3));
    // Unlike the damaged files, this one is used where it is: no copy is set aside and no error is
    // logged.
    EXPECT_THAT(CorruptCopies(mFile), IsEmpty());
    EXPECT_FALSE(capture.Contains(log::Level::Error, ""));
}

TEST_F(SqlitePreferenceStoreTest, UnusablePathFailsWithoutMovingAnything) {
    // Makes a folder at the very path of the database, which SQLite cannot open as a file.
    std::filesystem::create_directories(mFile);
    log::Capture capture;

    // Calls the store's own Open because the fixture's helper would record the expected null as a
    // failure.
    EXPECT_EQ(SqlitePreferenceStore::Open(mFile), nullptr);
    EXPECT_TRUE(capture.Contains(log::Level::Error, mFile.string()));
    EXPECT_TRUE(std::filesystem::is_directory(mFile));
    EXPECT_THAT(CorruptCopies(mFile), IsEmpty());
}

TEST(SqliteUnreadableStore, ReadFailuresAreToldApartFromMissingKeys) {
    // Exists before the store is opened and, being declared first, is destroyed after it.
    test::FailingReadsVfs vfs;
    test::TempDir temp;
    const std::filesystem::path file = temp.Path() / "prefs.db";
    auto store = SqlitePreferenceStore::Open(file);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->SetString("SavedData_Modes", "progress"));
    ASSERT_TRUE(store->SetInt("CameraAngle", 2));
    ASSERT_TRUE(store->SetFloat("DriveDistance", 1.5f));
    // SQLite can answer from pages it has cached while the file is unchanged. A change from
    // outside makes it read the file again, so the failing reads are reached.
    ASSERT_TRUE(vfs.ChangeFromOutside(file));

    vfs.SetFailing(true);
    log::Capture capture;
    PreferenceRead<std::string> text = store->TryGetString("SavedData_Modes");
    EXPECT_TRUE(text.IsFailed());
    EXPECT_THAT(text.Error(), Not(IsEmpty()));
    EXPECT_TRUE(store->TryGetString("absent").IsFailed()) << "not even absence is known";
    EXPECT_TRUE(store->TryGetInt("CameraAngle").IsFailed());
    EXPECT_TRUE(store->TryGetFloat("DriveDistance").IsFailed());
    // The simple getters answer their default, as for a missing key, and say why in the log.
    EXPECT_EQ(store->GetString("SavedData_Modes", "default"), "default");
    EXPECT_EQ(store->GetInt("CameraAngle", 7), 7);
    EXPECT_TRUE(capture.Contains(log::Level::Error, "Could not read \"SavedData_Modes\""));

    vfs.SetFailing(false);
    // The same store object recovers once reads work again, without being reopened, and "absent"
    // can now be reported as absent.
    text = store->TryGetString("SavedData_Modes");
    ASSERT_TRUE(text.IsFound());
    EXPECT_EQ(text.Value(), "progress");
    EXPECT_EQ(store->TryGetInt("CameraAngle").Value(), 2);
    EXPECT_TRUE(store->TryGetString("absent").IsAbsent());
}

}  // namespace
}  // namespace engine::platform
