/*
 * Turns single words of a scenario script into typed values. Two strict readers, one for integers
 * and one for finite numbers, do the parsing, and the factories wrap them or a direct text test in
 * a closure together with the wording for usage lines. A closure writes to its one field of the
 * ScenarioValue only when it accepts the word; otherwise it returns a message quoting the word. An
 * empty message therefore means success.
 */
#include "game/scenario/ScenarioValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace openmoto {

ScenarioWhole ReadScenarioWhole(std::string_view word, int64_t minimum, int64_t maximum) {
    // from_chars takes a leading '-' but not a '+'.
    std::string_view digits = word;
    // Strips one plus sign by hand. Without the inner test "+-5" would be read as -5, since
    // from_chars accepts the minus that is left.
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
        if (digits.starts_with('-')) {
            return {};
        }
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole word has to be used up, so "12a", "1.5" and a lone "+" are not whole numbers. On
    // overflow from_chars still moves past all the digits, so testing this before the error code
    // makes an overlong number with a trailing letter NotWhole and not OutOfRange.
    if (digits.empty() || end != digits.data() + digits.size()) {
        return {};
    }
    if (error == std::errc::result_out_of_range) {
        return {ScenarioWhole::Status::OutOfRange, 0};
    }
    if (error != std::errc()) {
        return {};
    }
    if (value < minimum || value > maximum) {
        return {ScenarioWhole::Status::OutOfRange, value};
    }
    return {ScenarioWhole::Status::Ok, value};
}

std::optional<double> ReadScenarioNumber(std::string_view word) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars reads "inf" and "nan" as valid doubles, hence the isfinite test. A leading '+' is
    // refused here, unlike in ReadScenarioWhole.
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

ScenarioValueType ScenarioValueType::Bool() {
    return {"true|false", [](std::string_view word, ScenarioValue& out) -> std::string {
                if (word == "true" || word == "false") {
                    out.Flag = word == "true";
                    return {};
                }
                return "'" + std::string(word) + "' is not true or false";
            }};
}

ScenarioValueType ScenarioValueType::Number() {
    return {"number", [](std::string_view word, ScenarioValue& out) -> std::string {
                const std::optional<double> number = ReadScenarioNumber(word);
                if (!number) {
                    return "'" + std::string(word) + "' is not a number";
                }
                // Tested as a double before narrowing: 1e39 is a finite double but too large for a
                // float, and converting it would be undefined.
                if (std::fabs(*number) > std::numeric_limits<float>::max()) {
                    return "'" + std::string(word) + "' is out of range for a number";
                }
                out.Number = static_cast<float>(*number);
                return {};
            }};
}

ScenarioValueType ScenarioValueType::Whole(int64_t minimum, int64_t maximum) {
    return {"whole number",
            [minimum, maximum](std::string_view word, ScenarioValue& out) -> std::string {
                const ScenarioWhole whole = ReadScenarioWhole(word, minimum, maximum);
                switch (whole.Result) {
                    case ScenarioWhole::Status::Ok:
                        out.Whole = whole.Value;
                        return {};
                    case ScenarioWhole::Status::OutOfRange:
                        return "'" + std::string(word) + "' is out of range (" +
                               std::to_string(minimum) + " to " + std::to_string(maximum) + ")";
                    case ScenarioWhole::Status::NotWhole:
                        break;
                }
                return "'" + std::string(word) + "' is not a whole number";
            }};
}

ScenarioValueType ScenarioValueType::Text() {
    return {"\"text\"", [](std::string_view word, ScenarioValue& out) -> std::string {
                out.Text = word;
                return {};
            }};
}

ScenarioValueType ScenarioValueType::Callback() {
    return {"callback-name|-", [](std::string_view word, ScenarioValue& out) -> std::string {
                out.Text = word == "-" ? std::string() : std::string(word);
                return {};
            }};
}

}  // namespace openmoto
