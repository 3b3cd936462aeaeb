/*
 * Turns numbers, dates and times into text. Fixed-decimal output starts from the exact decimal
 * digits of the binary value, rounds them in decimal first to the digits the type can carry and
 * then to the requested decimals, and writes zeros wherever no digit is stored. The float and
 * double overloads share that path and differ only in the digit limits they pass. Each function
 * works on its arguments alone, so calls need no particular order.
 */
#include "engine/math/Format.h"

#include <algorithm>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace engine::math {
namespace {

constexpr int kFloatSignificantDigits = 7;
constexpr int kDoubleSignificantDigits = 15;
constexpr int kMaxDecimals = 99;
// Enough digits to print any float (113) or double (767) exactly, so the rounding below sees
// the true value and not an already rounded one.
constexpr int kExactFloatPrecision = 112;
constexpr int kExactDoublePrecision = 767;

// A decimal number 0.d1 d2 d3 ... x 10^scale, digits without trailing zeros.
struct DecimalDigits {
    std::string digits;
    int scale = 0;
    bool negative = false;
};

// Keeps `count` leading digits and rounds half away from zero on the next one. The value
// becomes zero (and loses its sign) when nothing is left.
void RoundDigits(DecimalDigits& number, int count) {
    std::string& d = number.digits;
    // A negative count means the value lies wholly below the last kept place: 0.004 has scale -2,
    // so one decimal gives a count of -1.
    if (count < 0 || d.empty()) {
        d.clear();
    } else if (static_cast<size_t>(count) < d.size()) {
        const bool up = d[static_cast<size_t>(count)] >= '5';
        d.resize(static_cast<size_t>(count));
        if (up) {
            // A carry turns trailing nines into zeros, which are not stored, so they are popped.
            // Keeping two digits of 0.999 pops everything and leaves digit 1 with scale 1, which
            // is 1.
            while (!d.empty() && d.back() == '9') {
                d.pop_back();
            }
            if (d.empty()) {
                d.push_back('1');  // d is empty here
                ++number.scale;
            } else {
                ++d.back();
            }
        }
    }
    while (!d.empty() && d.back() == '0') {
        d.pop_back();
    }
    if (d.empty()) {
        number.scale = 0;
        number.negative = false;
    }
}

// Prints the magnitude in scientific form and splits it into digits and exponent. 12.5 prints as
// 1.25 with padding zeros and e+01, so the digits start 125 and the scale is 2. The padding zeros
// stay until RoundDigits strips them.
DecimalDigits ExactDigits(double value, int exactPrecision) {
    DecimalDigits number;
    number.negative = std::signbit(value);
    // At precision 767 the text takes at most 774 characters: one digit, the point, 767 digits and
    // an exponent such as e+308.
    std::array<char, 800> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                      std::chars_format::scientific, exactPrecision);
    const std::string_view text(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
    const size_t exponentAt = text.find('e');
    for (char c : text.substr(0, exponentAt)) {
        if (c >= '0' && c <= '9') {
            number.digits.push_back(c);
        }
    }
    int exponent = 0;
    const std::string_view exponentText = text.substr(exponentAt + 1);
    // from_chars accepts a minus sign but not a plus, so the plus is skipped.
    const char* exponentBegin = exponentText.data() + (exponentText.front() == '+' ? 1 : 0);
    std::from_chars(exponentBegin, exponentText.data() + exponentText.size(), exponent);
    number.scale = exponent + 1;
    if (number.digits.find_first_not_of('0') == std::string::npos) {
        number.digits.clear();
    }
    return number;
}

std::string FormatFixedDigits(double value, int significantDigits, int exactPrecision,
                              int decimals) {
    // NaN and infinities must leave here, because to_chars writes them without the exponent that
    // ExactDigits parses.
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Infinity" : "Infinity";
    }
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    DecimalDigits number = ExactDigits(value, exactPrecision);
    RoundDigits(number, significantDigits);
    // Works on the already rounded digits. The double 1.005 is stored slightly below that value;
    // 15 digits restore 1.005, and two decimals then give 1.01.
    RoundDigits(number, number.scale + decimals);

    std::string text;
    if (number.negative) {
        text.push_back('-');
    }
    // Positions outside the stored digits read as zero. 0.05 has scale -1, so its first decimal is
    // index -1 and its second is the 5.
    const auto digitAt = [&number](int index) {
        return index >= 0 && static_cast<size_t>(index) < number.digits.size()
                   ? number.digits[static_cast<size_t>(index)]
                   : '0';
    };
    if (number.scale <= 0) {
        text.push_back('0');
    } else {
        for (int i = 0; i < number.scale; ++i) {
            text.push_back(digitAt(i));
        }
    }
    if (decimals > 0) {
        text.push_back('.');
        for (int i = 0; i < decimals; ++i) {
            text.push_back(digitAt(number.scale + i));
        }
    }
    return text;
}

}  // namespace

std::string FormatFixed(float value, int decimals) {
    return FormatFixedDigits(value, kFloatSignificantDigits, kExactFloatPrecision, decimals);
}

std::string FormatFixed(double value, int decimals) {
    return FormatFixedDigits(value, kDoubleSignificantDigits, kExactDoublePrecision, decimals);
}

std::string FormatDate(const std::tm& date) {
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // 64-bit so that tm_year near INT_MAX cannot overflow.
    int64_t year = int64_t{date.tm_year} + 1900;
    int64_t month = date.tm_mon;
    // Division truncates toward zero, so a negative remainder needs the extra step below. Month 14
    // becomes March of the next year, and month -1 becomes December of the year before.
    year += month / 12;
    month %= 12;
    if (month < 0) {
        month += 12;
        --year;
    }
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%s %02d %04lld",
                  kMonths[static_cast<size_t>(month)], date.tm_mday, static_cast<long long>(year));
    return buffer.data();
}

std::string FormatTime(const std::tm& time) {
    // The fields are printed as given, without carrying; even three full-width negative ints fit
    // in the buffer.
    std::array<char, 48> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%02d:%02d:%02d", time.tm_hour, time.tm_min,
                  time.tm_sec);
    return buffer.data();
}

std::string FormatInt(int value) {
    return std::to_string(value);
}

}  // namespace engine::math
