#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace engine::test {

/// While alive, the default SQLite file system of the process: the real one, except that
/// every file read fails with an I/O error while SetFailing(true) is in force, as a disk
/// going bad under an open database would. Databases opened through it must be closed
/// before it goes.
class FailingReadsVfs {
public:
    FailingReadsVfs() : mReal(sqlite3_vfs_find(nullptr)) {
        mVfs = *mReal;
        mVfs.pNext = nullptr;
        mVfs.zName = "openmoto-failing-reads";
        mVfs.pAppData = this;
        mVfs.szOsFile = static_cast<int>(sizeof(File)) + mReal->szOsFile;
        mVfs.xOpen = &Open;
        sqlite3_vfs_register(&mVfs, 1);
    }
    ~FailingReadsVfs() {
        sqlite3_vfs_unregister(&mVfs);
        sqlite3_vfs_register(mReal, 1);
    }
    FailingReadsVfs(const FailingReadsVfs&) = delete;
    FailingReadsVfs& operator=(const FailingReadsVfs&) = delete;

    void SetFailing(bool failing) { mFailing = failing; }

    /// Commits a change to `database` through a connection of its own, so every other
    /// connection drops its cached pages and has to read the file again.
    bool ChangeFromOutside(const std::filesystem::path& database) const {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, mReal->zName);
        if (rc == SQLITE_OK) {
            rc = sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(++mChanges)).c_str(),
                              nullptr, nullptr, nullptr);
        }
        sqlite3_close_v2(db);
        return rc == SQLITE_OK;
    }

private:
    // Followed in memory by the real file system's own file object.
    struct File {
        sqlite3_file base;
        FailingReadsVfs* owner;
        sqlite3_file* real;
    };

    static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags) {
        auto* self = static_cast<FailingReadsVfs*>(vfs->pAppData);
        auto* wrapper = reinterpret_cast<File*>(file);
        wrapper->owner = self;
        wrapper->real =
            reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(File));
        int rc = self->mReal->xOpen(self->mReal, name, wrapper->real, flags, outFlags);
        wrapper->base.pMethods = wrapper->real->pMethods != nullptr ? &kMethods : nullptr;
        return rc;
    }

    static int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
        if (reinterpret_cast<File*>(file)->owner->mFailing) {
            return SQLITE_IOERR_READ;
        }
        return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
    }
    static int Close(sqlite3_file* file) { return Real(file)->pMethods->xClose(Real(file)); }
    static int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
        return Real(file)->pMethods->xWrite(Real(file), data, amount, offset);
    }
    static int Truncate(sqlite3_file* file, sqlite3_int64 size) {
        return Real(file)->pMethods->xTruncate(Real(file), size);
    }
    static int Sync(sqlite3_file* file, int flags) {
        return Real(file)->pMethods->xSync(Real(file), flags);
    }
    static int FileSize(sqlite3_file* file, sqlite3_int64* size) {
        return Real(file)->pMethods->xFileSize(Real(file), size);
    }
    static int Lock(sqlite3_file* file, int level) {
        return Real(file)->pMethods->xLock(Real(file), level);
    }
    static int Unlock(sqlite3_file* file, int level) {
        return Real(file)->pMethods->xUnlock(Real(file), level);
    }
    static int CheckReservedLock(sqlite3_file* file, int* result) {
        return Real(file)->pMethods->xCheckReservedLock(Real(file), result);
    }
    static int FileControl(sqlite3_file* file, int op, void* argument) {
        return Real(file)->pMethods->xFileControl(Real(file), op, argument);
    }
    static int SectorSize(sqlite3_file* file) {
        return Real(file)->pMethods->xSectorSize(Real(file));
    }
    static int DeviceCharacteristics(sqlite3_file* file) {
        return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
    }
    static int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
        return Real(file)->pMethods->xShmMap(Real(file), region, size, extend, out);
    }
    static int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
        return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
    }
    static void ShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
    static int ShmUnmap(sqlite3_file* file, int deleteFlag) {
        return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
    }

    // Version 2: shared memory for the write-ahead log, but no memory-mapped reads, which
    // would bypass Read.
    static constexpr sqlite3_io_methods kMethods = {
        2,
        &Close,
        &Read,
        &Write,
        &Truncate,
        &Sync,
        &FileSize,
        &Lock,
        &Unlock,
        &CheckReservedLock,
        &FileControl,
        &SectorSize,
        &DeviceCharacteristics,
        &ShmMap,
        &ShmLock,
        &ShmBarrier,
        &ShmUnmap,
        nullptr,
        nullptr,
    };

    sqlite3_vfs* mReal;
    sqlite3_vfs mVfs{};
    bool mFailing = false;
    mutable int mChanges = 0;
};

}  // namespace engine::test
