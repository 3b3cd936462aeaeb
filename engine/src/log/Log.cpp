/*
 * Sends log lines to stderr, to an optional file and to live Capture objects. Info, Warning and
 * Error meet in Write, which takes the one lock, copies the message into each registered capture
 * and hands it to the spdlog logger, whose sinks then apply their own levels. OpenFile and
 * SetStderrLevel change those sinks under the same lock, and a Capture stays registered for its
 * lifetime.
 */
#include "engine/log/Log.h"

#include <algorithm>
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <exception>
#include <memory>
#include <mutex>

namespace engine::log {
namespace {

spdlog::level::level_enum ToSpdlog(Level level) {
    switch (level) {
        case Level::Info:
            return spdlog::level::info;
        case Level::Warning:
            return spdlog::level::warn;
        case Level::Error:
            return spdlog::level::err;
        case Level::Off:
            break;
    }
    // Reached by Off, and by a value outside the enum.
    return spdlog::level::off;
}

// One lock guards the sinks and the capture list, so the sinks themselves can be the
// single-threaded kind and a file can be swapped while another thread logs.
struct State {
    std::mutex mutex;
    std::shared_ptr<spdlog::sinks::stderr_sink_st> stderrSink;
    // Null until OpenFile first succeeds; kept so that the next file can find and remove this
    // sink.
    std::shared_ptr<spdlog::sinks::basic_file_sink_st> fileSink;
    std::unique_ptr<spdlog::logger> logger;
    // Borrowed pointers to each Capture's mEntries, which must keep its address until the
    // destructor takes it out.
    std::vector<std::vector<Capture::Entry>*> captures;

    State() {
        stderrSink = std::make_shared<spdlog::sinks::stderr_sink_st>();
        stderrSink->set_pattern("[%H:%M:%S.%e] [%l] %v");
        logger = std::make_unique<spdlog::logger>("openmoto", stderrSink);
        logger->set_level(spdlog::level::info);
        // A crash must not swallow the lines that explain it.
        logger->flush_on(spdlog::level::info);
    }
};

// Built on first use and never destroyed, so objects torn down at exit may still log.
State& GetState() {
    static State* state = new State();
    return *state;
}

void Write(Level level, std::string_view message) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    // Captures are filled before the sinks filter by level, so they also hold lines that
    // SetStderrLevel hides.
    for (std::vector<Capture::Entry>* entries : state.captures) {
        entries->push_back({level, std::string(message)});
    }
    // Passed as finished text, so braces in the message are not taken for a format.
    state.logger->log(ToSpdlog(level), message);
}

}  // namespace

void Info(std::string_view message) {
    Write(Level::Info, message);
}
void Warning(std::string_view message) {
    Write(Level::Warning, message);
}
void Error(std::string_view message) {
    Write(Level::Error, message);
}

bool OpenFile(const std::filesystem::path& path) {
    std::shared_ptr<spdlog::sinks::basic_file_sink_st> sink;
    std::string failure;
    try {
        // The false means append, so lines already in the file are kept.
        sink = std::make_shared<spdlog::sinks::basic_file_sink_st>(path.string(), false);
        sink->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!sink) {
        // Called before the lock is taken: Warning locks the same non-recursive mutex and would
        // hang. An earlier log file, if there is one, stays in use.
        Warning("Could not open log file {}: {}", path.string(), failure);
        return false;
    }

    State& state = GetState();
    std::lock_guard lock(state.mutex);
    auto& sinks = state.logger->sinks();
    if (state.fileSink) {
        sinks.erase(std::remove(sinks.begin(), sinks.end(), state.fileSink), sinks.end());
    }
    state.fileSink = sink;
    sinks.push_back(sink);
    return true;
}

void SetStderrLevel(Level level) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    state.stderrSink->set_level(ToSpdlog(level));
}

Capture::Capture() {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    state.captures.push_back(&mEntries);
}

Capture::~Capture() {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    auto& captures = state.captures;
    captures.erase(std::remove(captures.begin(), captures.end(), &mEntries), captures.end());
}

bool Capture::Contains(Level level, std::string_view substring) const {
    return std::any_of(mEntries.begin(), mEntries.end(), [&](const Entry& entry) {
        return entry.level == level && entry.message.find(substring) != std::string::npos;
    });
}

}  // namespace engine::log
