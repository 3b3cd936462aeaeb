/*
 * Keeps preferences in an in-memory map of variants, so a key holds one value of one type at a
 * time. The inherited Get and TryGet calls reach it through the Lookup overrides.
 */
#pragma once

#include "engine/platform/PreferenceStore.h"

#include <map>
#include <string>
#include <variant>

namespace engine::platform {

/// A preference store that lives only as long as the object; for tests and headless runs.
class MemoryPreferenceStore : public PreferenceStore {
public:
    bool SetString(std::string_view key, std::string_view value) override;
    bool SetInt(std::string_view key, int32_t value) override;
    bool SetFloat(std::string_view key, float value) override;
    bool HasKey(std::string_view key) const override;
    bool DeleteKey(std::string_view key) override;
    bool DeleteAll() override;
    // Succeeds at once because there is no disk copy to bring up to date.
    bool Flush() override { return true; }

protected:
    PreferenceRead<std::string> LookupString(std::string_view key) const override;
    PreferenceRead<int32_t> LookupInt(std::string_view key) const override;
    PreferenceRead<float> LookupFloat(std::string_view key) const override;

private:
    using Value = std::variant<std::string, int32_t, float>;

    template <class T>
    PreferenceRead<T> Lookup(std::string_view key) const;
    void Store(std::string_view key, Value value);

    // The transparent std::less<> allows finding a string_view key without building a std::string.
    std::map<std::string, Value, std::less<>> mValues;
};

}  // namespace engine::platform
