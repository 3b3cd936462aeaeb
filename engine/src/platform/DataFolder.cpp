/*
 * Reads, writes and deletes whole files directly inside one root folder. Each operation that takes
 * a name first passes it through CheckName, which logs and refuses names that could lead outside
 * the root. Writing goes through a temporary file that is synced and then renamed over the target,
 * so a failed write leaves the earlier content in place. Results come back as bool or optional,
 * with the cause in the log.
 */
#include "engine/platform/DataFolder.h"

#include "engine/log/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace engine::platform {
namespace {

constexpr size_t kMaxNameBytes = 255;
// Fixed length so a 255-byte target name still leaves room; the leading dot keeps a
// half-written file out of casual listings.
constexpr char kTempPattern[] = ".openmoto-write-XXXXXX";

std::string ErrnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Names come from outside data, so they are printed with control bytes escaped.
std::string Printable(std::string_view name) {
    std::string out;
    // Unsigned, so UTF-8 bytes from 0x80 up do not turn negative and fall under the 0x20 test;
    // they are printed as they are.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '\\' || c == '"') {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// An empty result means the name is accepted. Every reason is a string literal, so the returned
// view stays valid after the call.
std::string_view RejectionReason(std::string_view name) {
    if (name.empty()) {
        return "empty";
    }
    if (name.size() > kMaxNameBytes) {
        return "longer than 255 bytes";
    }
    if (name == ".") {
        return "names the folder itself";
    }
    // Refuses two dots anywhere, not just as a whole name, so "a..b" is rejected too.
    if (name.find("..") != std::string_view::npos) {
        return "contains \"..\"";
    }
    for (unsigned char c : name) {
        if (c == '/' || c == '\\') {
            return "contains a path separator";
        }
        if (c < 0x20 || c == 0x7f) {
            return "contains a control character";
        }
    }
    return {};
}

// A signal can interrupt open before it finishes, hence the loop. On failure the result is
// negative and errno is left for the caller to report.
int OpenRetrying(const char* path, int flags) {
    int fd;
    do {
        fd = ::open(path, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// write may accept only part of the data: if 60 of 100 bytes are taken, the next pass offers the
// remaining 40. An empty span succeeds without any call, which leaves an empty file.
bool WriteFully(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    return true;
}

// Makes a completed rename survive a power cut.
bool SyncFolder(const std::filesystem::path& folder) {
    int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Some file systems cannot sync a directory; they have nothing further to make durable.
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    // close may overwrite errno, and WriteAllBytes reports it after this returns false.
    int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

}  // namespace

// A failure is only logged and the object still exists; later operations then report their own
// errors.
DataFolder::DataFolder(std::filesystem::path root) : mRoot(std::move(root)) {
    std::error_code error;
    std::filesystem::create_directories(mRoot, error);
    if (error) {
        log::Error("Could not create data folder {}: {}", mRoot.string(), error.message());
    }
}

std::filesystem::path DataFolder::DefaultRoot() {
    // Relative values are ignored, as the XDG base directory rules ask.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return std::filesystem::path(dataHome) / "openmoto";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        // Used when HOME is unset or empty. The entry lives in storage owned by the C library, so
        // its text is copied into a path before this function returns.
        const passwd* entry = ::getpwuid(::getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0') {
        log::Warning("Neither XDG_DATA_HOME nor HOME is set; keeping data in ./openmoto");
        // This path is relative, so the data's location depends on the working directory.
        return "openmoto";
    }
    return std::filesystem::path(home) / ".local" / "share" / "openmoto";
}

bool DataFolder::IsValidName(std::string_view relativeName) {
    return RejectionReason(relativeName).empty();
}

bool DataFolder::CheckName(std::string_view relativeName) const {
    std::string_view reason = RejectionReason(relativeName);
    if (reason.empty()) {
        return true;
    }
    log::Error("Rejected data file name \"{}\" in {}: {}", Printable(relativeName), mRoot.string(),
               reason);
    return false;
}

// A rejected name gives an empty path, which callers must test for before using it.
std::filesystem::path DataFolder::PathOf(std::string_view relativeName) const {
    if (!CheckName(relativeName)) {
        return {};
    }
    return mRoot / relativeName;
}

// False covers a rejected name, a missing file, a failed stat and anything that is not a regular
// file, such as a folder. Symbolic links are followed.
bool DataFolder::Exists(std::string_view relativeName) const {
    if (!CheckName(relativeName)) {
        return false;
    }
    struct stat info {};
    return ::stat((mRoot / relativeName).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// An existing empty file gives an empty vector, whereas nullopt means nothing could be read.
std::optional<std::vector<uint8_t>> DataFolder::ReadAllBytes(std::string_view relativeName) const {
    if (!CheckName(relativeName)) {
        return std::nullopt;
    }
    const std::filesystem::path path = mRoot / relativeName;
    int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is an ordinary answer and is not logged; other open errors are.
        if (errno != ENOENT) {
            log::Error("Could not open {}: {}", path.string(), ErrnoText(errno));
        }
        return std::nullopt;
    }

    std::optional<std::vector<uint8_t>> result;
    struct stat info {};
    // Inspecting the open descriptor instead of the path ensures that the file checked is the one
    // read below.
    if (::fstat(fd, &info) != 0) {
        log::Error("Could not inspect {}: {}", path.string(), ErrnoText(errno));
    } else if (!S_ISREG(info.st_mode)) {
        log::Error("Could not read {}: not a regular file", path.string());
    } else {
        std::vector<uint8_t> bytes;
        // The size is only a hint to save reallocations; the loop reads until end of file, even if
        // the file has grown or shrunk.
        bytes.reserve(static_cast<size_t>(info.st_size));
        uint8_t buffer[64 * 1024];
        for (;;) {
            ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                log::Error("Could not read {}: {}", path.string(), ErrnoText(errno));
                break;
            }
            if (count == 0) {
                // The result is set only at end of file, so an error midway discards the partial
                // bytes instead of returning them.
                result = std::move(bytes);
                break;
            }
            bytes.insert(bytes.end(), buffer, buffer + count);
        }
    }
    ::close(fd);
    return result;
}

bool DataFolder::WriteAllBytes(std::string_view relativeName, std::span<const uint8_t> bytes) {
    if (!CheckName(relativeName)) {
        return false;
    }
    const std::filesystem::path target = mRoot / relativeName;

    // The temporary file sits in the same folder as the target because rename cannot cross file
    // systems. mkostemp writes the generated name into this string, which is why the retry below
    // rebuilds it from the pattern.
    std::string temp = (mRoot / kTempPattern).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // The folder may have been removed while the game ran.
        std::error_code ignored;
        std::filesystem::create_directories(mRoot, ignored);
        temp = (mRoot / kTempPattern).string();
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
    }
    if (fd < 0) {
        log::Error("Could not write {}: cannot create a temporary file: {}", target.string(),
                   ErrnoText(errno));
        return false;
    }

    const char* step = nullptr;
    if (!WriteFully(fd, bytes)) {
        step = "write";
    } else if (::fsync(fd) != 0) {
        step = "sync";
    }
    // Saved before close can change it. The descriptor is closed even after a failed step, and the
    // first failure is the one reported.
    int error = errno;
    if (::close(fd) != 0 && step == nullptr) {
        step = "close";
        error = errno;
    }
    // Renaming comes after the sync, so the target's name never points at data that has not been
    // flushed. The replacement is atomic: a reader opens either the old file or the complete new
    // one.
    if (step == nullptr && ::rename(temp.c_str(), target.c_str()) != 0) {
        step = "rename";
        error = errno;
    }
    if (step != nullptr) {
        ::unlink(temp.c_str());
        log::Error("Could not write {} ({} failed: {}); the previous content is kept",
                   target.string(), step, ErrnoText(error));
        return false;
    }
    // The rename has already happened here, so false means the new content is in place but might
    // not survive a power cut.
    if (!SyncFolder(mRoot)) {
        log::Error("Wrote {} but could not sync its folder: {}", target.string(), ErrnoText(errno));
        return false;
    }
    return true;
}

bool DataFolder::Delete(std::string_view relativeName) {
    if (!CheckName(relativeName)) {
        return false;
    }
    const std::filesystem::path path = mRoot / relativeName;
    // A file that is already gone counts as deleted, so repeating the call succeeds.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        log::Error("Could not delete {}: {}", path.string(), ErrnoText(errno));
        return false;
    }
    return true;
}

}  // namespace engine::platform
