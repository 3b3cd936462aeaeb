#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace engine::platform {

/// What a read of one key found: its value, no value of that type, or a store that could not
/// be read, which callers must not mistake for an absent value (a default written back over
/// an unreadable one would destroy it).
template <class T>
class PreferenceRead {
public:
    enum class Status { Found, Absent, Failed };

    static PreferenceRead Found(T value) { return PreferenceRead(Status::Found, std::move(value)); }
    static PreferenceRead Absent() { return PreferenceRead(Status::Absent, T{}); }
    /// `error` is the store's own reason, for the log.
    static PreferenceRead Failed(std::string error) {
        PreferenceRead read(Status::Failed, T{});
        read.mError = std::move(error);
        return read;
    }

    Status GetStatus() const { return mStatus; }
    bool IsFound() const { return mStatus == Status::Found; }
    bool IsAbsent() const { return mStatus == Status::Absent; }
    bool IsFailed() const { return mStatus == Status::Failed; }

    /// The stored value when found, else a value-initialised T.
    const T& Value() const& { return mValue; }
    T&& Value() && { return std::move(mValue); }
    /// Empty unless the read failed.
    const std::string& Error() const { return mError; }

private:
    PreferenceRead(Status status, T value) : mStatus(status), mValue(std::move(value)) {}

    Status mStatus;
    T mValue;
    std::string mError;
};

/// A persistent key-value store of strings, 32-bit integers and floats.
///
/// Keys are arbitrary UTF-8. Each key holds one value of one type: setting it with another
/// type replaces the old value, and a get with the wrong type finds nothing, which is a
/// normal outcome and not logged. A store that cannot be read logs the failure; the Get
/// calls then answer the default like for a missing key, the TryGet calls tell it apart.
/// Not thread-safe; use it from the game thread.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    PreferenceRead<std::string> TryGetString(std::string_view key) const {
        return LookupString(key);
    }
    PreferenceRead<int32_t> TryGetInt(std::string_view key) const { return LookupInt(key); }
    PreferenceRead<float> TryGetFloat(std::string_view key) const { return LookupFloat(key); }

    std::string GetString(std::string_view key, std::string_view defaultValue = "") const {
        PreferenceRead<std::string> read = LookupString(key);
        return read.IsFound() ? std::move(read).Value() : std::string(defaultValue);
    }
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const {
        PreferenceRead<int32_t> read = LookupInt(key);
        return read.IsFound() ? read.Value() : defaultValue;
    }
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const {
        PreferenceRead<float> read = LookupFloat(key);
        return read.IsFound() ? read.Value() : defaultValue;
    }

    /// True once the value is committed: a crash of the process after this returns keeps it.
    /// A failure is logged and leaves the previous value in place.
    virtual bool SetString(std::string_view key, std::string_view value) = 0;
    virtual bool SetInt(std::string_view key, int32_t value) = 0;
    virtual bool SetFloat(std::string_view key, float value) = 0;

    /// False, logged, also when the store cannot be read.
    virtual bool HasKey(std::string_view key) const = 0;
    /// True when the key is gone afterwards, including when it never existed.
    virtual bool DeleteKey(std::string_view key) = 0;
    virtual bool DeleteAll() = 0;
    /// Makes every committed change durable on disk, so that it survives a power cut too.
    virtual bool Flush() = 0;

protected:
    /// Absent when the key is missing or holds another type; Failed, logged, when the store
    /// could not be read.
    virtual PreferenceRead<std::string> LookupString(std::string_view key) const = 0;
    virtual PreferenceRead<int32_t> LookupInt(std::string_view key) const = 0;
    virtual PreferenceRead<float> LookupFloat(std::string_view key) const = 0;
};

}  // namespace engine::platform
