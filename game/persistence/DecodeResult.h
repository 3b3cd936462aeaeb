#pragma once

#include <optional>
#include <string>
#include <utility>

namespace openmoto {

/// A decoded value, or the reason why the input could not be decoded.
template <class T>
class DecodeResult {
public:
    DecodeResult(T value) : mValue(std::move(value)) {}

    static DecodeResult Failure(std::string reason) {
        DecodeResult result;
        result.mError = std::move(reason);
        return result;
    }

    bool HasValue() const { return mValue.has_value(); }
    explicit operator bool() const { return HasValue(); }

    T& Value() & { return *mValue; }
    const T& Value() const& { return *mValue; }
    T&& Value() && { return std::move(*mValue); }

    /// Empty when there is a value.
    const std::string& Error() const { return mError; }

private:
    DecodeResult() = default;

    std::optional<T> mValue;
    std::string mError;
};

}  // namespace openmoto
