/*
 * Checks the random generator against known output and then the ranges and shapes built on it.
 * Each test seeds its own Random, so the draws are the same on every run and even the statistical
 * checks are repeatable.
 */
#include "engine/math/Random.h"

#include <glm/geometric.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace engine {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Gt;

TEST(RandomTest, MatchesTheGeneratorsPublishedOutput) {
    // PCG32 seeded with 42 on stream 54, as printed by its reference implementation's demo.
    Random random(42);
    std::array<uint32_t, 6> values{};
    for (uint32_t& value : values) {
        value = random.NextUInt();
    }
    EXPECT_THAT(values, ElementsAre(0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu,
                                    0xcbed606eu));
}

TEST(RandomTest, SeedRestartsTheSequence) {
    Random a(7);
    // Each draw advances the state, so after reseeding the same calls must be made in the same
    // order to give the same values.
    const float first = a.Value();
    const int second = a.Range(0, 1000);
    a.Seed(7);
    EXPECT_EQ(a.Value(), first);
    EXPECT_EQ(a.Range(0, 1000), second);

    Random b(8);
    EXPECT_NE(b.NextUInt(), Random(7).NextUInt());
}

TEST(RandomTest, IntRangeExcludesTheUpperBoundAndReachesEveryValue) {
    Random random(1);
    std::array<int, 5> hits{};
    for (int i = 0; i < 5000; ++i) {
        const int value = random.Range(-2, 3);
        ASSERT_GE(value, -2);
        ASSERT_LT(value, 3);
        // Shifts the values -2 to 2 onto the indices 0 to 4.
        ++hits[static_cast<size_t>(value + 2)];
    }
    // An even spread gives 5000 / 5 = 1000 hits each, so 800 leaves room for chance.
    EXPECT_THAT(hits, Each(Gt(800)));

    // An empty or reversed range returns its first argument.
    EXPECT_EQ(random.Range(5, 5), 5);
    EXPECT_EQ(random.Range(5, 1), 5);
    for (int i = 0; i < 100; ++i) {
        // This span is 2^32 - 1, too wide for an int, so a signed subtraction would overflow.
        const int wide =
            random.Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        EXPECT_LT(wide, std::numeric_limits<int>::max());
    }
}

TEST(RandomTest, FloatRangeStaysBetweenItsEndsInEitherOrder) {
    Random random(2);
    for (int i = 0; i < 2000; ++i) {
        const float value = random.Value();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
        const float pitch = random.Range(0.9f, 1.1f);
        ASSERT_GE(pitch, 0.9f);
        ASSERT_LE(pitch, 1.1f);
        const float reversed = random.Range(5.0f, 1.0f);
        ASSERT_GE(reversed, 1.0f);
        ASSERT_LE(reversed, 5.0f);
    }
    EXPECT_EQ(random.Range(3.0f, 3.0f), 3.0f);
}

TEST(RandomTest, PointsLieInsideTheUnitShapes) {
    Random random(3);
    for (int i = 0; i < 1000; ++i) {
        const Vec3 p = random.InsideUnitSphere();
        // The squared length is at most 1 exactly when the length is, which saves a square root.
        ASSERT_LE(glm::dot(p, p), 1.0f);
        const Vec2 q = random.InsideUnitCircle();
        ASSERT_LE(glm::dot(q, q), 1.0f);
    }
}

}  // namespace
}  // namespace engine
