/*
 * Compares formatted numbers, dates and times with exact strings. Numbers are rounded twice: first
 * to a fixed count of significant digits, seven for float and fifteen for double, then to the
 * requested decimals with halves going away from zero. Dates and times are built field by field
 * through MakeTm, so no clock or time zone takes part.
 */
#include "engine/math/Format.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace engine::math {
namespace {

struct FixedCase {
    float value;
    int decimals;
    const char* expected;
};

void PrintTo(const FixedCase& c, std::ostream* out) {
    *out << c.value << " F" << c.decimals;
}

class FormatFixedTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTest, RoundsToSevenDigitsThenHalfAwayFromZero) {
    const FixedCase& c = GetParam();
    // 1.005f is stored slightly below 1.005. Seven digits make it 1.005000, a true half, which
    // then goes up to 1.01; rounding the stored value directly would give 1.00.
    EXPECT_EQ(FormatFixed(c.value, c.decimals), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Format, FormatFixedTest,
    ::testing::Values(
        FixedCase{0.0f, 0, "0"}, FixedCase{0.0f, 2, "0.00"}, FixedCase{60.0f, 0, "60"},
        FixedCase{3.14159f, 0, "3"}, FixedCase{123.456f, 2, "123.46"},
        FixedCase{1.0f / 3.0f, 2, "0.33"}, FixedCase{2.0f / 3.0f, 1, "0.7"},
        // Halves go away from zero, unlike Round().
        FixedCase{0.5f, 0, "1"}, FixedCase{1.5f, 0, "2"}, FixedCase{2.5f, 0, "3"},
        FixedCase{-0.5f, 0, "-1"}, FixedCase{-2.5f, 0, "-3"}, FixedCase{1.25f, 1, "1.3"},
        FixedCase{-1.25f, 1, "-1.3"}, FixedCase{0.125f, 2, "0.13"},
        // Just below a half as stored, but a half once cut to seven digits.
        FixedCase{1.005f, 2, "1.01"}, FixedCase{0.35f, 1, "0.4"}, FixedCase{2.675f, 2, "2.68"},
        // Just above a half as stored, but not a half once cut to seven digits.
        FixedCase{12345.675f, 2, "12345.67"},
        // Carries through every digit.
        FixedCase{99.995f, 2, "100.00"}, FixedCase{9.95f, 1, "10.0"}, FixedCase{-9.95f, 1, "-10.0"},
        // Digits past the seventh print as zeros.
        FixedCase{16777216.0f, 0, "16777220"}, FixedCase{1234567.89f, 2, "1234568.00"},
        FixedCase{1e10f, 0, "10000000000"},
        // A negative value that rounds to zero loses its sign.
        FixedCase{-0.4f, 0, "0"}, FixedCase{-0.004f, 2, "0.00"}, FixedCase{-0.0f, 1, "0.0"},
        FixedCase{1e-8f, 2, "0.00"}, FixedCase{std::numeric_limits<float>::quiet_NaN(), 2, "NaN"},
        FixedCase{std::numeric_limits<float>::infinity(), 0, "Infinity"},
        FixedCase{-std::numeric_limits<float>::infinity(), 1, "-Infinity"}));

TEST(FormatTest, DoublesRoundToFifteenDigitsFirst) {
    EXPECT_EQ(FormatFixed(1.005, 2), "1.01");
    EXPECT_EQ(FormatFixed(2.675, 2), "2.68");
    EXPECT_EQ(FormatFixed(-0.125, 2), "-0.13");
    // Eight digits fit within fifteen, so this stays exact, while the same value as a float prints
    // as 16777220.
    EXPECT_EQ(FormatFixed(16777216.0, 0), "16777216");
    // The sum is stored as about 0.30000000000000004. The first rounding removes the trailing 4
    // and zeros fill the remaining places.
    EXPECT_EQ(FormatFixed(0.1 + 0.2, 17), "0.30000000000000000");
}

// std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2. The
// weekday and day of the year stay 0, so the result suits only formats that do not print them.
std::tm MakeTm(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return tm;
}

TEST(FormatTest, DatesUseEnglishMonthsAndPaddedFields) {
    EXPECT_EQ(FormatDate(MakeTm(2024, 3, 5)), "Mar 05 2024");
    EXPECT_EQ(FormatDate(MakeTm(1999, 12, 31)), "Dec 31 1999");
    EXPECT_EQ(FormatDate(MakeTm(2016, 1, 1)), "Jan 01 2016");
    // The year is padded to four digits, although tm_year is negative here (-901).
    EXPECT_EQ(FormatDate(MakeTm(999, 9, 9)), "Sep 09 0999");
}

TEST(FormatTest, TimesUseTheTwentyFourHourClock) {
    EXPECT_EQ(FormatTime(MakeTm(2024, 3, 5, 7, 4, 9)), "07:04:09");
    EXPECT_EQ(FormatTime(MakeTm(2024, 3, 5, 23, 59, 59)), "23:59:59");
    EXPECT_EQ(FormatTime(MakeTm(2024, 3, 5, 0, 0, 0)), "00:00:00");
    EXPECT_EQ(FormatInt(-42), "-42");
}

}  // namespace
}  // namespace engine::math
