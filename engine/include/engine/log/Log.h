#pragma once

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The engine's log: three levels, written to stderr and, once opened, to a log file.
namespace engine::log {

enum class Level { Info, Warning, Error, Off };

void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);

template <class... A>
requires(sizeof...(A) > 0) void Info(fmt::format_string<A...> format, A&&... args) {
    Info(std::string_view(fmt::format(format, std::forward<A>(args)...)));
}

template <class... A>
requires(sizeof...(A) > 0) void Warning(fmt::format_string<A...> format, A&&... args) {
    Warning(std::string_view(fmt::format(format, std::forward<A>(args)...)));
}

template <class... A>
requires(sizeof...(A) > 0) void Error(fmt::format_string<A...> format, A&&... args) {
    Error(std::string_view(fmt::format(format, std::forward<A>(args)...)));
}

/// Also writes every later message to `path` (appending, parent folders created). Replaces a
/// previously opened file. On failure logs a warning and keeps the current outputs.
bool OpenFile(const std::filesystem::path& path);

/// Messages below `level` are not written to stderr; the file and captures still get them.
void SetStderrLevel(Level level);

/// Records every message logged while it is alive, whatever the stderr level. Captures may
/// nest; each one alive records. Meant for tests.
class Capture {
public:
    struct Entry {
        Level level;
        std::string message;
    };

    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const std::vector<Entry>& Entries() const { return mEntries; }
    bool Contains(Level level, std::string_view substring) const;
    void Clear() { mEntries.clear(); }

private:
    std::vector<Entry> mEntries;
};

}  // namespace engine::log
