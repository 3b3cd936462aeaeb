#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace engine::platform {

/// A persistent key-value store of strings, 32-bit integers and floats.
///
/// Keys are arbitrary UTF-8. Each key holds one value of one type: setting it with another
/// type replaces the old value, and a get with the wrong type returns the default, which is
/// a normal outcome and not logged. Not thread-safe; use it from the game thread.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    std::string GetString(std::string_view key, std::string_view defaultValue = "") const {
        std::optional<std::string> value = LookupString(key);
        return value ? std::move(*value) : std::string(defaultValue);
    }
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const {
        return LookupInt(key).value_or(defaultValue);
    }
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const {
        return LookupFloat(key).value_or(defaultValue);
    }

    /// True once the value is committed: a crash of the process after this returns keeps it.
    /// A failure is logged and leaves the previous value in place.
    virtual bool SetString(std::string_view key, std::string_view value) = 0;
    virtual bool SetInt(std::string_view key, int32_t value) = 0;
    virtual bool SetFloat(std::string_view key, float value) = 0;

    virtual bool HasKey(std::string_view key) const = 0;
    /// True when the key is gone afterwards, including when it never existed.
    virtual bool DeleteKey(std::string_view key) = 0;
    virtual bool DeleteAll() = 0;
    /// Makes every committed change durable on disk, so that it survives a power cut too.
    virtual bool Flush() = 0;

protected:
    /// nullopt when the key is missing or holds another type.
    virtual std::optional<std::string> LookupString(std::string_view key) const = 0;
    virtual std::optional<int32_t> LookupInt(std::string_view key) const = 0;
    virtual std::optional<float> LookupFloat(std::string_view key) const = 0;
};

}  // namespace engine::platform
