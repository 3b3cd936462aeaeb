#pragma once

#include "engine/platform/PreferenceStore.h"

#include <filesystem>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::platform {

/// A preference store in one SQLite database file.
///
/// Every change is its own committed transaction, so killing the process right after a Set
/// returns loses nothing; Flush() additionally makes changes survive a power cut.
class SqlitePreferenceStore : public PreferenceStore {
public:
    /// Opens or creates `file` (and its folder). A damaged file is moved aside to
    /// `<file>.corrupt-<UTC time>` (its -wal/-shm companions likewise) with an error logged,
    /// and a fresh store is started. Returns nullptr, logged, when the file cannot be used
    /// at all, e.g. no permission or locked by another process.
    static std::unique_ptr<SqlitePreferenceStore> Open(const std::filesystem::path& file);

    /// Flushes and closes the database.
    ~SqlitePreferenceStore() override;
    SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
    SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

    bool SetString(std::string_view key, std::string_view value) override;
    bool SetInt(std::string_view key, int32_t value) override;
    bool SetFloat(std::string_view key, float value) override;
    bool HasKey(std::string_view key) const override;
    bool DeleteKey(std::string_view key) override;
    bool DeleteAll() override;
    bool Flush() override;

    const std::filesystem::path& File() const { return mFile; }

protected:
    PreferenceRead<std::string> LookupString(std::string_view key) const override;
    PreferenceRead<int32_t> LookupInt(std::string_view key) const override;
    PreferenceRead<float> LookupFloat(std::string_view key) const override;

private:
    /// Stored in the table's type column; the numbers are part of the file format.
    enum class ValueType : int { Int = 1, Float = 2, String = 3 };

    SqlitePreferenceStore(std::filesystem::path file, sqlite3* db);

    /// The SQLite result code of the first statement that failed to compile.
    int Prepare();
    enum class RowLookup { Found, Absent, Failed };
    /// Leaves mSelect stepped onto the key's row when it holds `type`; the caller resets it.
    /// A failure is logged and its reason left in `error`.
    RowLookup FindRow(std::string_view key, ValueType type, std::string& error) const;
    bool Upsert(std::string_view key, ValueType type, int64_t intValue, std::string_view text);
    bool Run(sqlite3_stmt* statement, std::string_view action, std::string_view key);

    std::filesystem::path mFile;
    sqlite3* mDb = nullptr;
    sqlite3_stmt* mSelect = nullptr;
    sqlite3_stmt* mHas = nullptr;
    sqlite3_stmt* mUpsert = nullptr;
    sqlite3_stmt* mDelete = nullptr;
    sqlite3_stmt* mDeleteAll = nullptr;
};

}  // namespace engine::platform
