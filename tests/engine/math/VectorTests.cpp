/*
 * Checks the vector helpers at their limits as well as in ordinary use: steps that overshoot,
 * fractions outside 0 to 1, lengths near zero and a zero normal. Results that may carry rounding
 * go through ExpectNear, while EXPECT_EQ is kept for results that should come out exactly. The
 * tests are independent and need no scene or world.
 */
#include "engine/math/Vector.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace engine::math {
namespace {

constexpr float kTolerance = 1e-5f;

void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

TEST(VectorTest, MoveTowardsStepsArrivesAndBacksAway) {
    const Vec3 from(0, 0, 0);
    const Vec3 to(3, 0, 4);
    // The offset (3, 0, 4) is 5 long, so a step of 2.5 covers half of it. Steps of 5 or more must
    // land exactly on the target, and -5 moves one full length the opposite way.
    ExpectNear(MoveTowards(from, to, 2.5f), Vec3(1.5f, 0, 2));
    EXPECT_EQ(MoveTowards(from, to, 5.0f), to);
    EXPECT_EQ(MoveTowards(from, to, 100.0f), to);
    ExpectNear(MoveTowards(from, to, -5.0f), Vec3(-3, 0, -4));
    // At the target there is no direction to back away along.
    EXPECT_EQ(MoveTowards(to, to, -1.0f), to);

    EXPECT_EQ(MoveTowards(Vec2(0, 0), Vec2(0, 2), 1.0f), Vec2(0, 1));
    EXPECT_EQ(MoveTowards(Vec2(0, 0), Vec2(0, 2), 3.0f), Vec2(0, 2));
}

TEST(VectorTest, LerpClampsAndUnclampedExtrapolates) {
    const Vec3 a(0, 0, 0);
    const Vec3 b(2, 4, 6);
    ExpectNear(Lerp(a, b, 0.5f), Vec3(1, 2, 3));
    EXPECT_EQ(Lerp(a, b, 3.0f), b);
    EXPECT_EQ(Lerp(a, b, -3.0f), a);
    ExpectNear(LerpUnclamped(a, b, 1.5f), Vec3(3, 6, 9));
    EXPECT_EQ(Lerp(Vec2(0, 0), Vec2(2, 2), 2.0f), Vec2(2, 2));
}

TEST(VectorTest, AnglesAndDegenerateVectors) {
    EXPECT_NEAR(Angle(Vec3(1, 0, 0), Vec3(0, 0, 5)), 90.0f, 1e-4f);
    EXPECT_NEAR(Angle(Vec3(1, 0, 0), Vec3(-2, 0, 0)), 180.0f, 1e-4f);
    EXPECT_EQ(Angle(Vec3(0.0f), Vec3(1, 0, 0)), 0.0f);

    // Turning +Z toward +X about +Y is positive (yaw right).
    EXPECT_NEAR(SignedAngle(Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 1, 0)), 90.0f, 1e-4f);
    EXPECT_NEAR(SignedAngle(Vec3(0, 0, 1), Vec3(-1, 0, 0), Vec3(0, 1, 0)), -90.0f, 1e-4f);
}

TEST(VectorTest, NormalizedGivesZeroForTinyVectors) {
    ExpectNear(Normalized(Vec3(0, 3, 4)), Vec3(0, 0.6f, 0.8f));
    // A length of 1e-6 counts as zero, while 2e-5 below is still scaled to unit length, so the
    // cutoff has to stay between the two.
    EXPECT_EQ(Normalized(Vec3(1e-6f, 0, 0)), Vec3(0.0f));
    EXPECT_EQ(Normalized(Vec2(0, 1e-6f)), Vec2(0.0f));
    EXPECT_NEAR(glm::length(Normalized(Vec3(2e-5f, 0, 0))), 1.0f, kTolerance);
}

TEST(VectorTest, PlaneClampAndFlatHelpers) {
    // The normal is 5 long on purpose: callers need not normalize it. A zero normal defines no
    // plane and leaves the vector as it was.
    ExpectNear(ProjectOnPlane(Vec3(1, 2, 3), Vec3(0, 5, 0)), Vec3(1, 0, 3));
    EXPECT_EQ(ProjectOnPlane(Vec3(1, 2, 3), Vec3(0.0f)), Vec3(1, 2, 3));
    ExpectNear(ClampMagnitude(Vec3(0, 6, 8), 5.0f), Vec3(0, 3, 4));
    EXPECT_EQ(ClampMagnitude(Vec3(0, 1, 1), 5.0f), Vec3(0, 1, 1));
    EXPECT_EQ(GetVector2NoY(Vec3(1, 2, 3)), Vec2(1, 3));
    EXPECT_EQ(GetVector3CustomY(Vec2(1, 3), 7.0f), Vec3(1, 7, 3));
    EXPECT_FLOAT_EQ(Distance(Vec2(0, 0), Vec2(3, 4)), 5.0f);
    EXPECT_FLOAT_EQ(Distance(Vec3(1, 1, 1), Vec3(1, 4, 5)), 5.0f);
}

}  // namespace
}  // namespace engine::math
