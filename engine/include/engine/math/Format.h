#pragma once

#include <ctime>
#include <string>

namespace engine::math {

/// Fixed-point text with `decimals` digits after the point ("F0", "F1", "F2"...), as the game's
/// texts always showed it: the float is first rounded to 7 significant digits, then rounded half
/// away from zero at the requested decimals, so 1.005f gives "1.01" and 0.125f "0.13". Digits
/// beyond the 7th print as zeros. No thousands separators; the point is always '.'. A negative
/// value that rounds to zero prints without its sign ("0", "0.00"). NaN and infinities print as
/// "NaN", "Infinity" and "-Infinity". decimals is clamped to [0, 99].
std::string FormatFixed(float value, int decimals);

/// FormatFixed for doubles, which are first rounded to 15 significant digits.
std::string FormatFixed(double value, int decimals);

/// "MMM dd yyyy" with English month abbreviations whatever the system locale: "Mar 05 2024".
/// A month outside 0..11 carries into the year, as mktime would; other fields print as given.
std::string FormatDate(const std::tm& date);

/// "HH:mm:ss" on the 24-hour clock: "07:04:09".
std::string FormatTime(const std::tm& time);

/// Plain decimal integer: "-42".
std::string FormatInt(int value);

}  // namespace engine::math
