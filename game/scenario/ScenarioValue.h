#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace openmoto {

/// A word of a script read as a `call` argument or a `set` value, when the script is checked.
struct ScenarioValue {
    bool Flag = false;
    float Number = 0.0f;
    /// A whole number, or the enum value of a choice.
    int64_t Whole = 0;
    /// Text as written; a callback's name ("" for none).
    std::string Text;
};

/// How one argument or field value is written and read: true|false, a number, a whole number
/// in a range, text, a callback name, or one of a subsystem's names (a screen, a sound).
class ScenarioValueType {
public:
    /// Reads a word into `out`; returns what is wrong ("'maybe' is not true or false"), or
    /// empty.
    using Reader = std::function<std::string(std::string_view word, ScenarioValue& out)>;

    ScenarioValueType(std::string usage, Reader read)
        : mUsage(std::move(usage)), mRead(std::move(read)) {}

    /// How a usage line shows the value: "true|false", "number", "screen".
    const std::string& Usage() const { return mUsage; }
    std::string Read(std::string_view word, ScenarioValue& out) const { return mRead(word, out); }

    static ScenarioValueType Bool();
    /// Any finite single-precision number.
    static ScenarioValueType Number();
    /// Digits with an optional sign, from `minimum` to `maximum`.
    static ScenarioValueType Whole(int64_t minimum, int64_t maximum);
    static ScenarioValueType Text();
    /// A name of the script's choosing, or "-" for none (read as "").
    static ScenarioValueType Callback();
    /// One of the names `parse` knows, stored in Whole. `description` completes "'x' is not
    /// ..." ("a screen (Menu, Pause ...)").
    template <class Enum>
    static ScenarioValueType Choice(std::string usage, std::string description,
                                    std::function<std::optional<Enum>(std::string_view)> parse) {
        return {std::move(usage),
                [description = std::move(description), parse = std::move(parse)](
                    std::string_view word, ScenarioValue& out) -> std::string {
                    if (const std::optional<Enum> value = parse(word)) {
                        out.Whole = static_cast<int64_t>(*value);
                        return {};
                    }
                    return "'" + std::string(word) + "' is not " + description;
                }};
    }

private:
    std::string mUsage;
    Reader mRead;
};

/// What reading a whole number gave.
struct ScenarioWhole {
    enum class Status { Ok, NotWhole, OutOfRange };
    Status Result = Status::NotWhole;
    int64_t Value = 0;
};

/// Reads digits with an optional sign as an integer (never through a float, which would lose
/// digits), in [minimum, maximum].
ScenarioWhole ReadScenarioWhole(std::string_view word, int64_t minimum, int64_t maximum);

/// Reads a finite number ("1", "-0.5", "2e3").
std::optional<double> ReadScenarioNumber(std::string_view word);

}  // namespace openmoto
