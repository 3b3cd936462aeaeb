/*
 * Keeps preferences in an in-memory map whose entries each hold one typed value. Setters pass
 * through Store and typed reads through Lookup, and nothing here touches a disk, so setters and
 * deletions always report success.
 */
#include "engine/platform/MemoryPreferenceStore.h"

#include <utility>

namespace engine::platform {

// No conversion between types: after SetInt("a", 3), LookupFloat("a") is Absent although
// HasKey("a") is true.
template <class T>
PreferenceRead<T> MemoryPreferenceStore::Lookup(std::string_view key) const {
    auto it = mValues.find(key);
    if (it == mValues.end()) {
        return PreferenceRead<T>::Absent();
    }
    const T* value = std::get_if<T>(&it->second);
    return value != nullptr ? PreferenceRead<T>::Found(*value) : PreferenceRead<T>::Absent();
}

// Overwriting replaces the type along with the value. Looking up first means a key string is built
// only for a new entry.
void MemoryPreferenceStore::Store(std::string_view key, Value value) {
    auto it = mValues.find(key);
    if (it == mValues.end()) {
        mValues.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
}

PreferenceRead<std::string> MemoryPreferenceStore::LookupString(std::string_view key) const {
    return Lookup<std::string>(key);
}

PreferenceRead<int32_t> MemoryPreferenceStore::LookupInt(std::string_view key) const {
    return Lookup<int32_t>(key);
}

PreferenceRead<float> MemoryPreferenceStore::LookupFloat(std::string_view key) const {
    return Lookup<float>(key);
}

bool MemoryPreferenceStore::SetString(std::string_view key, std::string_view value) {
    Store(key, std::string(value));
    return true;
}

bool MemoryPreferenceStore::SetInt(std::string_view key, int32_t value) {
    Store(key, value);
    return true;
}

bool MemoryPreferenceStore::SetFloat(std::string_view key, float value) {
    Store(key, value);
    return true;
}

bool MemoryPreferenceStore::HasKey(std::string_view key) const {
    return mValues.contains(key);
}

// Deleting an unknown key also returns true, since the key is absent afterwards either way.
bool MemoryPreferenceStore::DeleteKey(std::string_view key) {
    auto it = mValues.find(key);
    if (it != mValues.end()) {
        mValues.erase(it);
    }
    return true;
}

bool MemoryPreferenceStore::DeleteAll() {
    mValues.clear();
    return true;
}

}  // namespace engine::platform
