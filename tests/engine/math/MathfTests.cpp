/*
 * Pins down the edge behaviour of the scalar helpers: rounding, conversion to int, angle wrapping,
 * stepping towards a target and approximate comparison. Most groups are a table of cases fed to
 * one parameterised test, and several fixtures share a case type while reading its fields
 * differently. Angles are in degrees. EXPECT_EQ is used where the exact value matters, and
 * EXPECT_FLOAT_EQ where a few units in the last place may differ.
 */
#include "engine/math/Mathf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace engine::math {
namespace {

// The expected value is also cast to int by the test, so it has to lie within the range of int.
struct RoundCase {
    float value;
    float expected;
};

void PrintTo(const RoundCase& c, std::ostream* out) {
    *out << c.value;
}

class RoundTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundTest, HalvesGoToEven) {
    const RoundCase& c = GetParam();
    // Negative and positive zero compare equal, so -0.5 may round to either.
    EXPECT_EQ(Round(c.value), c.expected) << c.value;
    EXPECT_EQ(RoundToInt(c.value), static_cast<int>(c.expected)) << c.value;
}

// Between 2^22 and 2^23 neighbouring floats are 0.5 apart, so 4194304.5 is stored exactly. It goes
// down to the even 4194304, while 4194305.5 goes up to 4194306.
INSTANTIATE_TEST_SUITE_P(
    Mathf, RoundTest,
    ::testing::Values(RoundCase{0.5f, 0.0f}, RoundCase{1.5f, 2.0f}, RoundCase{2.5f, 2.0f},
                      RoundCase{3.5f, 4.0f}, RoundCase{-0.5f, 0.0f}, RoundCase{-1.5f, -2.0f},
                      RoundCase{-2.5f, -2.0f}, RoundCase{-3.5f, -4.0f},
                      // One step either side of a half is not a half.
                      RoundCase{std::nextafter(2.5f, 0.0f), 2.0f},
                      RoundCase{std::nextafter(2.5f, 3.0f), 3.0f},
                      RoundCase{std::nextafter(-2.5f, 0.0f), -2.0f},
                      RoundCase{std::nextafter(0.5f, 0.0f), 0.0f},
                      // The largest floats that still have a half.
                      RoundCase{4194304.5f, 4194304.0f}, RoundCase{4194305.5f, 4194306.0f},
                      RoundCase{-1e-30f, 0.0f}, RoundCase{16777216.0f, 16777216.0f}));

// Casting a float outside the range of int is undefined behaviour in C++, so the limits have to be
// applied before the cast.
TEST(MathfTest, IntConversionsSaturateInsteadOfOverflowing) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    EXPECT_EQ(RoundToInt(3e9f), kMax);
    EXPECT_EQ(RoundToInt(-3e9f), kMin);
    // The lowest int is a power of two and exact as a float, so this is a value in range and not a
    // saturated one. The highest int has no exact float; the nearest is 2147483648, already one
    // too large.
    EXPECT_EQ(RoundToInt(-2147483648.0f), kMin);
    EXPECT_EQ(RoundToInt(inf), kMax);
    // NaN compares false with both limits, so it needs a result of its own: 0.
    EXPECT_EQ(RoundToInt(nan), 0);
    // Floor goes towards minus infinity, where a plain cast would cut -0.5 to 0.
    EXPECT_EQ(FloorToInt(-0.5f), -1);
    EXPECT_EQ(FloorToInt(nan), 0);
    EXPECT_EQ(CeilToInt(0.1f), 1);
    EXPECT_EQ(CeilToInt(-inf), kMin);
}

// Two inputs and a result: a value and its length for Repeat, a start and an end angle for
// DeltaAngle.
struct AngleCase {
    float a;
    float b;
    float expected;
};

void PrintTo(const AngleCase& c, std::ostream* out) {
    *out << c.a << ", " << c.b;
}

class RepeatTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(RepeatTest, WrapsIntoLength) {
    const AngleCase& c = GetParam();
    // For -725 in 360, floor(-725 / 360) is -3, and -725 + 3 * 360 gives 355.
    EXPECT_FLOAT_EQ(Repeat(c.a, c.b), c.expected) << c.a << " in " << c.b;
}

INSTANTIATE_TEST_SUITE_P(
    Mathf, RepeatTest,
    ::testing::Values(AngleCase{370.0f, 360.0f, 10.0f}, AngleCase{-10.0f, 360.0f, 350.0f},
                      AngleCase{360.0f, 360.0f, 0.0f}, AngleCase{-360.0f, 360.0f, 0.0f},
                      AngleCase{720.5f, 360.0f, 0.5f}, AngleCase{-725.0f, 360.0f, 355.0f},
                      AngleCase{2.5f, 1.0f, 0.5f},
                      // t - floor(t / L) * L rounds to L itself for a tiny negative t; the
                      // clamp keeps it inside [0, L] instead of wrapping it to 0.
                      AngleCase{-1e-6f, 360.0f, 360.0f}));

class DeltaAngleTest : public ::testing::TestWithParam<AngleCase> {};

// The result is the signed turn from a to b. From 10 to 350 the raw difference is 340, which is
// more than a half turn, so 360 comes off and leaves -20.
TEST_P(DeltaAngleTest, TakesTheShorterWayAround) {
    const AngleCase& c = GetParam();
    EXPECT_FLOAT_EQ(DeltaAngle(c.a, c.b), c.expected) << c.a << " to " << c.b;
}

INSTANTIATE_TEST_SUITE_P(
    Mathf, DeltaAngleTest,
    ::testing::Values(AngleCase{10.0f, 350.0f, -20.0f}, AngleCase{350.0f, 10.0f, 20.0f},
                      AngleCase{0.0f, 181.0f, -179.0f}, AngleCase{0.0f, 179.0f, 179.0f},
                      // A half turn is always +180, whichever way it is asked.
                      AngleCase{0.0f, 180.0f, 180.0f}, AngleCase{180.0f, 0.0f, 180.0f},
                      AngleCase{0.0f, -180.0f, 180.0f}, AngleCase{0.0f, 540.0f, 180.0f},
                      AngleCase{-720.0f, 30.0f, 30.0f}, AngleCase{45.0f, 45.0f, 0.0f}));

// The amount is a fraction of the way for LerpAngle, but the largest step for MoveTowards and
// MoveTowardsAngle.
struct StepCase {
    float current;
    float target;
    float amount;
    float expected;
};

void PrintTo(const StepCase& c, std::ostream* out) {
    *out << c.current << " to " << c.target << " by " << c.amount;
}

class LerpAngleTest : public ::testing::TestWithParam<StepCase> {};

// From 350 to 10 the shorter turn is +20, so half way is 350 + 10 = 360 and the end is 370,
// neither folded back into one turn. The fraction is clamped: 2 gives the target and -1 the start.
TEST_P(LerpAngleTest, InterpolatesAlongTheShorterArcWithoutWrapping) {
    const StepCase& c = GetParam();
    EXPECT_FLOAT_EQ(LerpAngle(c.current, c.target, c.amount), c.expected)
        << c.current << " to " << c.target << " by " << c.amount;
}

INSTANTIATE_TEST_SUITE_P(Mathf, LerpAngleTest,
                         ::testing::Values(StepCase{350.0f, 10.0f, 0.5f, 360.0f},
                                           StepCase{10.0f, 350.0f, 0.5f, 0.0f},
                                           StepCase{350.0f, 10.0f, 1.0f, 370.0f},
                                           StepCase{0.0f, 90.0f, 2.0f, 90.0f},
                                           StepCase{0.0f, 90.0f, -1.0f, 0.0f},
                                           StepCase{-170.0f, 170.0f, 0.25f, -175.0f}));

class MoveTowardsAngleTest : public ::testing::TestWithParam<StepCase> {};

// The step is compared with the shorter turn, not with the plain difference. From 350 to 10 that
// turn is 20: a step of 5 gives 355, while a step of 30 returns the target. From 0 to 720 the turn
// is 0, so a step of 1 already returns 720.
TEST_P(MoveTowardsAngleTest, StepsAlongTheShorterArcAndStopsAtTarget) {
    const StepCase& c = GetParam();
    EXPECT_FLOAT_EQ(MoveTowardsAngle(c.current, c.target, c.amount), c.expected)
        << c.current << " to " << c.target << " by " << c.amount;
}

INSTANTIATE_TEST_SUITE_P(Mathf, MoveTowardsAngleTest,
                         ::testing::Values(StepCase{350.0f, 10.0f, 5.0f, 355.0f},
                                           // Arriving gives the target exactly as asked, not 370.
                                           StepCase{350.0f, 10.0f, 30.0f, 10.0f},
                                           StepCase{10.0f, 350.0f, 5.0f, 5.0f},
                                           StepCase{0.0f, 180.0f, 90.0f, 90.0f},
                                           StepCase{0.0f, 720.0f, 1.0f, 720.0f},
                                           StepCase{20.0f, 20.0f, 0.0f, 20.0f},
                                           // Exactly one step away still steps through MoveTowards.
                                           StepCase{0.0f, 10.0f, 10.0f, 10.0f},
                                           // A negative step turns away from the target.
                                           StepCase{0.0f, 90.0f, -10.0f, -10.0f}));

class MoveTowardsTest : public ::testing::TestWithParam<StepCase> {};

// The limit applies only to steps towards the target. A step of -3 from 0 to 10 is smaller than
// the distance, so it is taken in full and ends at -3, further away.
TEST_P(MoveTowardsTest, StepsByAtMostTheAmount) {
    const StepCase& c = GetParam();
    EXPECT_FLOAT_EQ(MoveTowards(c.current, c.target, c.amount), c.expected)
        << c.current << " to " << c.target << " by " << c.amount;
}

INSTANTIATE_TEST_SUITE_P(Mathf, MoveTowardsTest,
                         ::testing::Values(StepCase{0.0f, 10.0f, 3.0f, 3.0f},
                                           StepCase{0.0f, 10.0f, 20.0f, 10.0f},
                                           StepCase{10.0f, 0.0f, 3.0f, 7.0f},
                                           StepCase{0.0f, 10.0f, -3.0f, -3.0f},
                                           // Sign(0) is +1, so a negative step at the target
                                           // moves down.
                                           StepCase{5.0f, 5.0f, -1.0f, 4.0f}));

TEST(MathfTest, LerpAndInverseLerpClamp) {
    EXPECT_FLOAT_EQ(Lerp(0.0f, 10.0f, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(Lerp(0.0f, 10.0f, 1.5f), 10.0f);
    EXPECT_FLOAT_EQ(Lerp(0.0f, 10.0f, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(LerpUnclamped(0.0f, 10.0f, 1.5f), 15.0f);

    EXPECT_FLOAT_EQ(InverseLerp(0.0f, 10.0f, 5.0f), 0.5f);
    // Reversed ends work because both differences change sign: (2 - 10) / (0 - 10) = 0.8.
    EXPECT_FLOAT_EQ(InverseLerp(10.0f, 0.0f, 2.0f), 0.8f);
    EXPECT_FLOAT_EQ(InverseLerp(0.0f, 10.0f, -5.0f), 0.0f);
    EXPECT_FLOAT_EQ(InverseLerp(0.0f, 10.0f, 15.0f), 1.0f);
    // Equal ends would divide by zero, so the answer is fixed at 0, even for a value beyond them.
    EXPECT_EQ(InverseLerp(5.0f, 5.0f, 7.0f), 0.0f);
}

TEST(MathfTest, ApproximatelyIsRelativeWithATinyAbsoluteFloor) {
    // The sum lands on the very next float after 1, about 1.00000012.
    EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Approximately(1.0f, 1.00001f));
    // The allowed difference grows with the values: near a million 0.5 still passes and 2 does
    // not, though 0.5 would be far too much near 1.
    EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(Approximately(1e6f, 1e6f + 2.0f));
    // Next to zero a relative tolerance shrinks to almost nothing, so the absolute floor decides.
    // It admits the smallest denormal but not 1e-40.
    EXPECT_TRUE(Approximately(0.0f, std::numeric_limits<float>::denorm_min()));
    EXPECT_FALSE(Approximately(0.0f, 1e-40f));
    EXPECT_FALSE(Approximately(0.0f, std::numeric_limits<float>::quiet_NaN()));
}

struct FixCase {
    float degrees;
    float expected;
};

void PrintTo(const FixCase& c, std::ostream* out) {
    *out << c.degrees;
}

class FixDegreesTest : public ::testing::TestWithParam<FixCase> {};

// The range leaves out -180 and includes 180, so both half turns read as +180 and 181 becomes
// -179. Results are compared exactly, and the inputs are chosen to allow that: 3600.25 is ten full
// turns plus 0.25, with no rounding.
TEST_P(FixDegreesTest, NormalisesIntoHalfOpenHalfTurn) {
    const FixCase& c = GetParam();
    const float result = FixDegrees(c.degrees);
    EXPECT_EQ(result, c.expected) << c.degrees;
    // EXPECT_EQ cannot tell -0 from 0, so the sign bit is checked separately.
    if (c.expected == 0.0f) {
        EXPECT_FALSE(std::signbit(result)) << c.degrees << " gave -0";
    }
}

INSTANTIATE_TEST_SUITE_P(Mathf, FixDegreesTest,
                         ::testing::Values(FixCase{0.0f, 0.0f}, FixCase{180.0f, 180.0f},
                                           FixCase{-180.0f, 180.0f}, FixCase{540.0f, 180.0f},
                                           FixCase{-540.0f, 180.0f}, FixCase{181.0f, -179.0f},
                                           FixCase{-181.0f, 179.0f}, FixCase{359.0f, -1.0f},
                                           FixCase{360.0f, 0.0f}, FixCase{-360.0f, 0.0f},
                                           FixCase{720.0f, 0.0f}, FixCase{-0.0f, 0.0f},
                                           FixCase{3600.25f, 0.25f},
                                           // Rounds to 360 on the way and must still land on 0.
                                           FixCase{-1e-6f, 0.0f},
                                           // Bad input must not hang the frame.
                                           FixCase{std::numeric_limits<float>::infinity(), 0.0f},
                                           FixCase{std::numeric_limits<float>::quiet_NaN(), 0.0f}));

TEST(MathfTest, ClampAllowsReversedBoundsLikeTheEngine) {
    EXPECT_EQ(Clamp(5.0f, 0.0f, 10.0f), 5.0f);
    EXPECT_EQ(Clamp(-1.0f, 0.0f, 10.0f), 0.0f);
    EXPECT_EQ(Clamp(11.0f, 0.0f, 10.0f), 10.0f);
    // lo is tested first: anything below it gives lo, even when hi is smaller.
    EXPECT_EQ(Clamp(5.0f, 10.0f, 0.0f), 10.0f);
    // 15 is not below lo, so hi decides and gives 0. With reversed bounds the result is one of the
    // two bounds, whatever the value.
    EXPECT_EQ(Clamp(15.0f, 10.0f, 0.0f), 0.0f);
    EXPECT_EQ(Clamp(7, 0, 3), 3);
    // Zero counts as positive, and MoveTowards shows the effect when it stands on its target.
    EXPECT_EQ(Sign(0.0f), 1.0f);
    EXPECT_EQ(Sign(-0.1f), -1.0f);
}

}  // namespace
}  // namespace engine::math
