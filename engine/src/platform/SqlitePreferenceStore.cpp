#include "engine/platform/SqlitePreferenceStore.h"

#include "engine/log/Log.h"

#include <sqlite3.h>

#include <bit>
#include <ctime>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

namespace engine::platform {
namespace {

// Marks the file as ours ("OMPF"), so a database another program left at the same path is
// recognised and moved aside instead of being written into.
constexpr int32_t kApplicationId = 0x4f4d5046;

std::string InitialiseSql() {
    return "BEGIN IMMEDIATE;"
           "CREATE TABLE IF NOT EXISTS preferences ("
           "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
           "PRAGMA application_id = " +
           std::to_string(kApplicationId) + ";COMMIT";
}

enum class Outcome { Opened, Damaged, Failed };

struct Attempt {
    Outcome outcome = Outcome::Failed;
    sqlite3* db = nullptr;
    std::string reason;
};

bool IsDamage(int resultCode) {
    int primary = resultCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void Close(sqlite3* db, bool checkpoint) {
    if (db == nullptr) {
        return;
    }
    if (!checkpoint) {
        // A damaged file is kept exactly as found, so closing must not fold its WAL into it.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    sqlite3_close_v2(db);
}

// Runs every statement of `sql` to completion; `firstRow` receives the first column of the
// first row the first statement returns.
int Execute(sqlite3* db, const std::string& sql, std::string* firstRow = nullptr) {
    const char* next = sql.c_str();
    bool first = true;
    while (*next != '\0') {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db, next, -1, &statement, &next);
        if (rc != SQLITE_OK) {
            return rc;
        }
        if (statement == nullptr) {
            // Only white space or a comment was left.
            continue;
        }
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            if (first && firstRow != nullptr) {
                const unsigned char* text = sqlite3_column_text(statement, 0);
                *firstRow = text != nullptr ? reinterpret_cast<const char*>(text) : "";
            }
            first = false;
        }
        first = false;
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) {
            return rc;
        }
    }
    return SQLITE_OK;
}

Attempt OpenAndCheck(const std::filesystem::path& file) {
    Attempt attempt;
    int rc = sqlite3_open_v2(file.c_str(), &attempt.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    auto fail = [&](int code, std::string reason) {
        attempt.outcome = IsDamage(code) ? Outcome::Damaged : Outcome::Failed;
        attempt.reason = std::move(reason);
        return attempt;
    };
    if (rc != SQLITE_OK) {
        std::string message = attempt.db != nullptr ? sqlite3_errmsg(attempt.db) : "out of memory";
        return fail(rc, message);
    }
    sqlite3_extended_result_codes(attempt.db, 1);
    // Another copy of the game may hold a write lock for a moment.
    sqlite3_busy_timeout(attempt.db, 2000);

    // The check runs before anything is written, so a damaged file is moved aside untouched.
    std::string check;
    rc = Execute(attempt.db, "PRAGMA quick_check", &check);
    if (rc != SQLITE_OK) {
        return fail(rc, sqlite3_errmsg(attempt.db));
    }
    if (check != "ok") {
        attempt.outcome = Outcome::Damaged;
        attempt.reason = "integrity check: " + check;
        return attempt;
    }

    // Still read-only: a database some other program left at our path must not be touched,
    // not even by the switch to WAL, which rewrites the file header. One statement, so a copy
    // of the game creating the store right now is seen either before or after, never half.
    std::string usable;
    rc =
        Execute(attempt.db,
                "SELECT (SELECT application_id FROM pragma_application_id) = " +
                    std::to_string(kApplicationId) + " OR (SELECT count(*) FROM sqlite_master) = 0",
                &usable);
    if (rc != SQLITE_OK) {
        return fail(rc, sqlite3_errmsg(attempt.db));
    }
    if (usable != "1") {
        attempt.outcome = Outcome::Damaged;
        attempt.reason = "it holds another program's tables";
        return attempt;
    }

    // WAL with synchronous=NORMAL commits without an fsync yet never loses a commit when the
    // process dies; only a power cut can, until the next checkpoint.
    std::string journalMode;
    rc = Execute(attempt.db, "PRAGMA journal_mode=WAL", &journalMode);
    if (rc == SQLITE_OK) {
        rc = Execute(attempt.db, "PRAGMA synchronous=NORMAL");
    }
    if (rc == SQLITE_OK) {
        // Idempotent, so two copies of the game starting together cannot trip over each other.
        rc = Execute(attempt.db, InitialiseSql());
    }
    if (rc != SQLITE_OK) {
        std::string message = sqlite3_errmsg(attempt.db);
        Execute(attempt.db, "ROLLBACK");
        return fail(rc, message);
    }
    if (journalMode != "wal") {
        log::Warning("Preference store {} runs in journal mode \"{}\"; writes will be slower",
                     file.string(), journalMode);
    }
    attempt.outcome = Outcome::Opened;
    return attempt;
}

std::string UtcTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
    return buffer;
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, std::string_view suffix) {
    std::filesystem::path result = file;
    result += suffix;
    return result;
}

bool AnyExists(const std::filesystem::path& base) {
    std::error_code error;
    return std::filesystem::exists(base, error) ||
           std::filesystem::exists(WithSuffix(base, "-wal"), error) ||
           std::filesystem::exists(WithSuffix(base, "-shm"), error);
}

// Moves the database and its companions to `<file>.corrupt-<time>` so nothing is lost.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file) {
    std::filesystem::path aside = WithSuffix(file, ".corrupt-" + UtcTimestamp());
    for (int n = 1; AnyExists(aside); ++n) {
        aside = WithSuffix(file, ".corrupt-" + UtcTimestamp() + "-" + std::to_string(n));
    }

    std::error_code error;
    const std::filesystem::path wal = WithSuffix(file, "-wal");
    const std::filesystem::path asideWal = WithSuffix(aside, "-wal");
    // The WAL goes first: left beside a fresh database it would be replayed into it.
    bool walMoved = false;
    if (std::filesystem::exists(wal, error)) {
        std::filesystem::rename(wal, asideWal, error);
        if (error) {
            log::Error("Could not move damaged preference log {} to {}: {}", wal.string(),
                       asideWal.string(), error.message());
            return std::nullopt;
        }
        walMoved = true;
    }
    std::filesystem::rename(file, aside, error);
    if (error) {
        log::Error("Could not move damaged preference store {} to {}: {}", file.string(),
                   aside.string(), error.message());
        if (walMoved) {
            std::error_code ignored;
            std::filesystem::rename(asideWal, wal, ignored);
        }
        return std::nullopt;
    }
    const std::filesystem::path shm = WithSuffix(file, "-shm");
    if (std::filesystem::exists(shm, error)) {
        // Only an index of the WAL, rebuilt on demand; moved along to keep the set together.
        std::filesystem::rename(shm, WithSuffix(aside, "-shm"), error);
        if (error) {
            log::Warning("Could not move {} aside: {}", shm.string(), error.message());
        }
    }
    return aside;
}

int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // A null pointer would bind SQL NULL, and an empty key or value must stay a string.
    const char* data = text.data() != nullptr ? text.data() : "";
    return sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

struct ResetOnExit {
    sqlite3_stmt* statement;
    ~ResetOnExit() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

}  // namespace

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::Open(
    const std::filesystem::path& file) {
    std::error_code error;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) {
            log::Error("Could not create the folder of preference store {}: {}", file.string(),
                       error.message());
            return nullptr;
        }
    }

    for (int round = 0; round < 2; ++round) {
        Attempt attempt = OpenAndCheck(file);
        std::unique_ptr<SqlitePreferenceStore> store;
        if (attempt.outcome == Outcome::Opened) {
            store.reset(new SqlitePreferenceStore(file, attempt.db));
            int rc = store->Prepare();
            if (rc == SQLITE_OK) {
                return store;
            }
            attempt.reason = sqlite3_errmsg(attempt.db);
            // A readable database whose table does not fit is someone else's file.
            attempt.outcome =
                (IsDamage(rc) || (rc & 0xff) == SQLITE_ERROR) ? Outcome::Damaged : Outcome::Failed;
            store->mDb = nullptr;
            store.reset();
        }
        Close(attempt.db, attempt.outcome != Outcome::Damaged);

        if (attempt.outcome == Outcome::Failed || round > 0) {
            log::Error("Could not open preference store {}: {}", file.string(), attempt.reason);
            return nullptr;
        }
        std::optional<std::filesystem::path> aside = MoveAside(file);
        if (!aside) {
            return nullptr;
        }
        log::Error(
            "Preference store {} is damaged or not ours ({}); moved it to {} and starting a fresh "
            "one",
            file.string(), attempt.reason, aside->string());
    }
    return nullptr;
}

SqlitePreferenceStore::SqlitePreferenceStore(std::filesystem::path file, sqlite3* db)
    : mFile(std::move(file)), mDb(db) {}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    if (mDb == nullptr) {
        return;
    }
    Flush();
    for (sqlite3_stmt* statement : {mSelect, mHas, mUpsert, mDelete, mDeleteAll}) {
        sqlite3_finalize(statement);
    }
    Close(mDb, true);
}

int SqlitePreferenceStore::Prepare() {
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&mSelect, "SELECT type, value FROM preferences WHERE key = ?1"},
        {&mHas, "SELECT 1 FROM preferences WHERE key = ?1"},
        {&mUpsert,
         "INSERT INTO preferences (key, type, value) VALUES (?1, ?2, ?3) "
         "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&mDelete, "DELETE FROM preferences WHERE key = ?1"},
        {&mDeleteAll, "DELETE FROM preferences"},
    };
    for (const auto& [statement, sql] : statements) {
        int rc = sqlite3_prepare_v3(mDb, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
        if (rc != SQLITE_OK) {
            for (const auto& [prepared, unused] : statements) {
                sqlite3_finalize(*prepared);
                *prepared = nullptr;
            }
            return rc;
        }
    }
    return SQLITE_OK;
}

SqlitePreferenceStore::RowLookup SqlitePreferenceStore::FindRow(std::string_view key,
                                                                ValueType type,
                                                                std::string& error) const {
    BindText(mSelect, 1, key);
    int rc = sqlite3_step(mSelect);
    if (rc == SQLITE_ROW) {
        return sqlite3_column_int(mSelect, 0) == static_cast<int>(type) ? RowLookup::Found
                                                                        : RowLookup::Absent;
    }
    if (rc == SQLITE_DONE) {
        return RowLookup::Absent;
    }
    error = sqlite3_errmsg(mDb);
    log::Error("Could not read \"{}\" from preference store {}: {}", key, mFile.string(), error);
    return RowLookup::Failed;
}

PreferenceRead<std::string> SqlitePreferenceStore::LookupString(std::string_view key) const {
    ResetOnExit reset{mSelect};
    std::string error;
    switch (FindRow(key, ValueType::String, error)) {
        case RowLookup::Failed:
            return PreferenceRead<std::string>::Failed(std::move(error));
        case RowLookup::Absent:
            return PreferenceRead<std::string>::Absent();
        case RowLookup::Found:
            break;
    }
    const unsigned char* text = sqlite3_column_text(mSelect, 1);
    size_t size = static_cast<size_t>(sqlite3_column_bytes(mSelect, 1));
    if (text == nullptr && sqlite3_errcode(mDb) == SQLITE_NOMEM) {
        // The row is there but its text could not be fetched; an empty answer would pass
        // for a stored empty string.
        error = sqlite3_errmsg(mDb);
        log::Error("Could not read \"{}\" from preference store {}: {}", key, mFile.string(),
                   error);
        return PreferenceRead<std::string>::Failed(std::move(error));
    }
    return PreferenceRead<std::string>::Found(
        text != nullptr ? std::string(reinterpret_cast<const char*>(text), size) : std::string());
}

PreferenceRead<int32_t> SqlitePreferenceStore::LookupInt(std::string_view key) const {
    ResetOnExit reset{mSelect};
    std::string error;
    switch (FindRow(key, ValueType::Int, error)) {
        case RowLookup::Failed:
            return PreferenceRead<int32_t>::Failed(std::move(error));
        case RowLookup::Absent:
            return PreferenceRead<int32_t>::Absent();
        case RowLookup::Found:
            break;
    }
    int64_t value = sqlite3_column_int64(mSelect, 1);
    if (value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        log::Warning("Preference \"{}\" in {} holds {}, outside the integer range; ignoring it",
                     key, mFile.string(), value);
        return PreferenceRead<int32_t>::Absent();
    }
    return PreferenceRead<int32_t>::Found(static_cast<int32_t>(value));
}

PreferenceRead<float> SqlitePreferenceStore::LookupFloat(std::string_view key) const {
    ResetOnExit reset{mSelect};
    std::string error;
    switch (FindRow(key, ValueType::Float, error)) {
        case RowLookup::Failed:
            return PreferenceRead<float>::Failed(std::move(error));
        case RowLookup::Absent:
            return PreferenceRead<float>::Absent();
        case RowLookup::Found:
            break;
    }
    int64_t bits = sqlite3_column_int64(mSelect, 1);
    if (bits < 0 || bits > std::numeric_limits<uint32_t>::max()) {
        log::Warning("Preference \"{}\" in {} holds {}, not a float; ignoring it", key,
                     mFile.string(), bits);
        return PreferenceRead<float>::Absent();
    }
    return PreferenceRead<float>::Found(std::bit_cast<float>(static_cast<uint32_t>(bits)));
}

bool SqlitePreferenceStore::Upsert(std::string_view key, ValueType type, int64_t intValue,
                                   std::string_view text) {
    BindText(mUpsert, 1, key);
    sqlite3_bind_int(mUpsert, 2, static_cast<int>(type));
    if (type == ValueType::String) {
        BindText(mUpsert, 3, text);
    } else {
        sqlite3_bind_int64(mUpsert, 3, intValue);
    }
    return Run(mUpsert, "write", key);
}

bool SqlitePreferenceStore::SetString(std::string_view key, std::string_view value) {
    return Upsert(key, ValueType::String, 0, value);
}

bool SqlitePreferenceStore::SetInt(std::string_view key, int32_t value) {
    return Upsert(key, ValueType::Int, value, {});
}

bool SqlitePreferenceStore::SetFloat(std::string_view key, float value) {
    // Kept as the bit pattern: SQLite stores a NaN as NULL, and reads must give back exactly
    // what was written.
    return Upsert(key, ValueType::Float, std::bit_cast<uint32_t>(value), {});
}

bool SqlitePreferenceStore::HasKey(std::string_view key) const {
    ResetOnExit reset{mHas};
    BindText(mHas, 1, key);
    int rc = sqlite3_step(mHas);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        log::Error("Could not read \"{}\" from preference store {}: {}", key, mFile.string(),
                   sqlite3_errmsg(mDb));
    }
    return rc == SQLITE_ROW;
}

bool SqlitePreferenceStore::DeleteKey(std::string_view key) {
    BindText(mDelete, 1, key);
    return Run(mDelete, "delete", key);
}

bool SqlitePreferenceStore::DeleteAll() {
    return Run(mDeleteAll, "delete", "every key");
}

bool SqlitePreferenceStore::Run(sqlite3_stmt* statement, std::string_view action,
                                std::string_view key) {
    ResetOnExit reset{statement};
    // Outside an explicit transaction each statement commits on its own before step returns.
    int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE) {
        log::Error("Could not {} \"{}\" in preference store {}: {}", action, key, mFile.string(),
                   sqlite3_errmsg(mDb));
        return false;
    }
    return true;
}

bool SqlitePreferenceStore::Flush() {
    int logFrames = 0;
    int checkpointed = 0;
    int rc = sqlite3_wal_checkpoint_v2(mDb, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames,
                                       &checkpointed);
    if (rc != SQLITE_OK) {
        log::Error("Could not flush preference store {}: {}", mFile.string(), sqlite3_errmsg(mDb));
        return false;
    }
    return true;
}

}  // namespace engine::platform
