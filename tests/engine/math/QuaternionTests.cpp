/*
 * Checks how rotations are built, read back, combined and interpolated, mostly by what they do and
 * not by their components. Near compares vectors and SameRotation compares turns, since q and -q
 * rotate alike. Euler is first checked against axes worked out by hand and then serves as the
 * yardstick for most later tests, so a fault in it shows up in many places. Angles are in degrees.
 */
#include "engine/log/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace engine::math {
namespace {

const Vec3 kRight(1.0f, 0.0f, 0.0f);
const Vec3 kUp(0.0f, 1.0f, 0.0f);
const Vec3 kForward(0.0f, 0.0f, 1.0f);
// Suits vectors of about unit length. Angles read back in degrees are larger numbers and get 1e-3
// instead.
constexpr float kTolerance = 1e-5f;

::testing::AssertionResult Near(Vec3 actual, Vec3 expected, float tolerance = kTolerance) {
    const Vec3 d = actual - expected;
    // A NaN component fails these comparisons, so it is reported as a mismatch and cannot slip
    // through.
    if (std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance && std::fabs(d.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

// The same rotation, whatever the sign of the quaternion.
::testing::AssertionResult SameRotation(Quat a, Quat b) {
    const float angle = Angle(a, b);
    // The small allowance absorbs float error in the angle, and a NaN angle counts as a
    // difference.
    if (angle < 0.01f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "rotations differ by " << angle << " degrees";
}

// One set of angles, where it must send the three axes, and the angles expected on reading it
// back.
struct EulerCase {
    // Used as the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    Vec3 euler;
    Vec3 right;
    Vec3 up;
    Vec3 forward;
    // Can differ from euler, because many angle triples give one rotation: a yaw of -90 reads back
    // as 270, and 450 as 90.
    Vec3 readBack;
};

void PrintTo(const EulerCase& c, std::ostream* out) {
    *out << c.name;
}

class EulerTest : public ::testing::TestWithParam<EulerCase> {};

// The order of turns shows in RollThenYaw: roll takes +X to +Y, which yaw leaves alone, and takes
// +Y to -X, which yaw then carries to +Z. Applying yaw first would give other axes.
TEST_P(EulerTest, TurnsAxesAndReadsBackInFullTurn) {
    const EulerCase& c = GetParam();
    const Quat q = Euler(c.euler);

    EXPECT_TRUE(Near(q * kRight, c.right)) << "right";
    EXPECT_TRUE(Near(q * kUp, c.up)) << "up";
    EXPECT_TRUE(Near(q * kForward, c.forward)) << "forward";
    EXPECT_TRUE(Near(EulerAngles(q), c.readBack, 1e-3f)) << "read back";
}

// Axes turned by hand: X turns +Y toward +Z, Y turns +Z toward +X, Z turns +X toward +Y, and
// z is applied first, then x, then y.
INSTANTIATE_TEST_SUITE_P(
    Quaternion, EulerTest,
    ::testing::Values(
        EulerCase{"Identity", {0, 0, 0}, kRight, kUp, kForward, {0, 0, 0}},
        EulerCase{"YawRight", {0, 90, 0}, {0, 0, -1}, kUp, {1, 0, 0}, {0, 90, 0}},
        EulerCase{
            "YawLeftReadsAsFullTurnMinus", {0, -90, 0}, {0, 0, 1}, kUp, {-1, 0, 0}, {0, 270, 0}},
        EulerCase{"YawBeyondFullTurn", {0, 450, 0}, {0, 0, -1}, kUp, {1, 0, 0}, {0, 90, 0}},
        EulerCase{"PitchDown", {90, 0, 0}, kRight, {0, 0, 1}, {0, -1, 0}, {90, 0, 0}},
        EulerCase{"PitchUpReadsAbove270", {-90, 0, 0}, kRight, {0, 0, -1}, {0, 1, 0}, {270, 0, 0}},
        EulerCase{"SmallPitchUp",
                  {-10, 0, 0},
                  kRight,
                  {0, std::cos(10 * kDeg2Rad), -std::sin(10 * kDeg2Rad)},
                  {0, std::sin(10 * kDeg2Rad), std::cos(10 * kDeg2Rad)},
                  {350, 0, 0}},
        EulerCase{"Roll", {0, 0, 90}, {0, 1, 0}, {-1, 0, 0}, kForward, {0, 0, 90}},
        EulerCase{"PitchThenYaw", {90, 90, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {90, 90, 0}},
        EulerCase{"RollThenYaw", {0, 90, 90}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 90, 90}},
        // Looking straight down, roll and yaw turn about the same axis: it all reads as yaw.
        EulerCase{"RollThenPitchHitsThePole",
                  {90, 0, 90},
                  {0, 0, 1},
                  {-1, 0, 0},
                  {0, -1, 0},
                  {90, 270, 0}},
        // Pitch beyond the vertical reads as the same rotation with yaw and roll flipped.
        EulerCase{"PitchOverTheTop", {180, 0, 0}, kRight, {0, -1, 0}, {0, 0, -1}, {0, 180, 180}}),
    [](const ::testing::TestParamInfo<EulerCase>& param) { return std::string(param.param.name); });

TEST(QuaternionTest, EulerComponentsFollowTheEngineLayout) {
    const Quat q = Euler(90.0f, 0.0f, 0.0f);
    // A quaternion holds the sine and cosine of half the angle. For 90 degrees both are those of
    // 45, the square root of 0.5.
    const float half = std::sqrt(0.5f);
    EXPECT_NEAR(q.x, half, kTolerance);
    EXPECT_NEAR(q.y, 0.0f, kTolerance);
    EXPECT_NEAR(q.z, 0.0f, kTolerance);
    EXPECT_NEAR(q.w, half, kTolerance);
    // MakeQuat takes x, y, z, w in that order, so the last argument has to arrive in w.
    EXPECT_EQ(MakeQuat(1, 2, 3, 4).w, 4.0f);
}

TEST(QuaternionTest, EulerAnglesRoundTripOverAGridOfAngles) {
    // The grid has 13 * 17 * 7 = 1547 points and includes pitches of 90 and -90, where yaw and
    // roll merge. The steps are whole numbers that floats hold exactly, so each loop also reaches
    // its upper end.
    for (float x = -180.0f; x <= 180.0f; x += 30.0f) {
        for (float y = -360.0f; y <= 360.0f; y += 45.0f) {
            for (float z = -180.0f; z <= 180.0f; z += 60.0f) {
                SCOPED_TRACE(::testing::Message() << x << ", " << y << ", " << z);
                const Quat q = Euler(x, y, z);
                const Vec3 e = EulerAngles(q);
                for (float angle : {e.x, e.y, e.z}) {
                    // An angle a hair below zero may stay negative instead of wrapping, but 360
                    // itself must not come out.
                    EXPECT_GE(angle, -0.0058f);
                    EXPECT_LT(angle, 360.0f);
                }
                // Pitch reads back as at most a quarter turn down (0 to 90) or up (270 to 360).
                // Anything beyond the vertical is expressed through yaw and roll.
                EXPECT_TRUE(e.x <= 90.001f || e.x >= 270.0f) << e.x;
                // The angles may differ from x, y and z, so the rotations they produce are
                // compared.
                EXPECT_TRUE(SameRotation(Euler(e), q));
            }
        }
    }
}

TEST(QuaternionTest, EulerAnglesOfUnnormalisedAndZeroQuaternions) {
    const Quat q = Euler(20.0f, 30.0f, 40.0f);
    // Scaling a quaternion does not change the turn it stands for, so the angles must come out the
    // same.
    EXPECT_TRUE(Near(EulerAngles(q * 3.0f), Vec3(20, 30, 40), 1e-3f));
    EXPECT_TRUE(Near(EulerAngles(MakeQuat(0, 0, 0, 0)), Vec3(0.0f)));
}

TEST(QuaternionTest, AngleAxisNormalisesAxisAndIgnoresZeroAxis) {
    EXPECT_TRUE(SameRotation(AngleAxis(90.0f, Vec3(0, 5, 0)), Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(AngleAxis(-30.0f, Vec3(2, 0, 0)), Euler(-30, 0, 0)));
    // A zero axis has no direction to normalise, so the result is exactly the identity whatever
    // the angle.
    const Quat none = AngleAxis(45.0f, Vec3(0.0f));
    EXPECT_EQ(none, MakeQuat(0, 0, 0, 1));
}

TEST(QuaternionTest, LookRotationPointsForwardAndKeepsUpOnTheUpSide) {
    EXPECT_TRUE(SameRotation(LookRotation(Vec3(1, 0, 0)), Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(LookRotation(Vec3(0, 0, -4)), Euler(0, 180, 0)));
    // Forward tilted down by 45 degrees is a positive pitch, matching PitchDown above.
    EXPECT_TRUE(SameRotation(LookRotation(Vec3(0, -1, 1)), Euler(45, 0, 0)));

    // An up vector leaning toward -X rolls the view: +X turns 45 degrees toward +Y.
    const Quat rolled = LookRotation(kForward, Vec3(-1, 1, 0));
    EXPECT_TRUE(Near(rolled * kForward, kForward));
    EXPECT_TRUE(Near(rolled * kUp, glm::normalize(Vec3(-1, 1, 0))));
    EXPECT_TRUE(Near(EulerAngles(rolled), Vec3(0, 0, 45), 1e-3f));

    const Vec3 direction = glm::normalize(Vec3(3, -2, 5));
    const Quat q = LookRotation(direction, kUp);
    EXPECT_TRUE(Near(q * kForward, direction));
    // The right axis is perpendicular to the given up vector, so with a vertical up it has to stay
    // level.
    EXPECT_NEAR((q * kRight).y, 0.0f, kTolerance) << "no roll for an upright up vector";
    EXPECT_GT((q * kUp).y, 0.0f);
}

TEST(QuaternionTest, LookRotationEdgeCases) {
    // The capture has to exist before the call that is expected to log.
    log::Capture capture;
    EXPECT_EQ(LookRotation(Vec3(0.0f)), MakeQuat(0, 0, 0, 1));
    EXPECT_TRUE(capture.Contains(log::Level::Error, "LookRotation"));

    // Straight up from a level stance: no roll to take from up, so it pitches up only.
    const Quat straightUp = LookRotation(kUp);
    EXPECT_TRUE(Near(straightUp * kForward, kUp));
    EXPECT_TRUE(Near(EulerAngles(straightUp), Vec3(270, 0, 0), 1e-3f));
}

TEST(QuaternionTest, FromToRotationTurnsOneDirectionOntoTheOther) {
    // The lengths 2 and 3 differ on purpose: only the directions may matter.
    const Quat q = FromToRotation(Vec3(2, 0, 0), Vec3(0, 3, 0));
    EXPECT_TRUE(Near(q * kRight, kUp));
    EXPECT_NEAR(Angle(q, MakeQuat(0, 0, 0, 1)), 90.0f, 1e-3f);
    EXPECT_TRUE(SameRotation(FromToRotation(kUp, kUp), MakeQuat(0, 0, 0, 1)));

    // Opposite level directions turn about +Y, so up stays up.
    const Quat halfTurn = FromToRotation(kForward, -kForward);
    EXPECT_TRUE(Near(halfTurn * kForward, -kForward));
    EXPECT_TRUE(Near(halfTurn * kUp, kUp));
    // A turn about +Y would leave up where it is, so this pair needs another axis. The test asks
    // only that up ends pointing down, not which way it went.
    const Quat flip = FromToRotation(kUp, -kUp);
    EXPECT_TRUE(Near(flip * kUp, -kUp));

    EXPECT_EQ(FromToRotation(Vec3(0.0f), kUp), MakeQuat(0, 0, 0, 1));
}

TEST(QuaternionTest, SlerpAndLerpTakeTheShorterArcAndClamp) {
    // The two yaws lie 20 degrees apart across zero. A quarter of the way is 355, and an unclamped
    // factor of 2 gives 350 + 40, which is 30.
    const Quat a = Euler(0, 350, 0);
    const Quat b = Euler(0, 10, 0);
    EXPECT_TRUE(SameRotation(Slerp(a, b, 0.5f), Euler(0, 0, 0)));
    EXPECT_TRUE(SameRotation(Lerp(a, b, 0.5f), Euler(0, 0, 0)));
    EXPECT_TRUE(SameRotation(Slerp(a, b, 0.25f), Euler(0, 355, 0)));
    // The same rotation given with the other sign must not send it the long way.
    EXPECT_TRUE(SameRotation(Slerp(a, -b, 0.5f), Euler(0, 0, 0)));
    EXPECT_TRUE(SameRotation(Slerp(a, b, 2.0f), b));
    EXPECT_TRUE(SameRotation(Slerp(a, b, -1.0f), a));
    EXPECT_TRUE(SameRotation(SlerpUnclamped(a, b, 2.0f), Euler(0, 30, 0)));
    // The result has to remain a unit quaternion part way along, not just at the ends.
    EXPECT_NEAR(glm::length(Slerp(Euler(10, 20, 30), Euler(-40, 100, 5), 0.3f)), 1.0f, kTolerance);
}

TEST(QuaternionTest, RotateTowardsStepsAndStops) {
    const Quat from = Euler(0, 0, 0);
    const Quat to = Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(RotateTowards(from, to, 30.0f), Euler(0, 30, 0)));
    // The step exceeds the 90 degrees left, so it stops at the target instead of turning past it.
    EXPECT_TRUE(SameRotation(RotateTowards(from, to, 200.0f), to));
    // With no angle left to turn, dividing the step by it would be a division by zero.
    EXPECT_TRUE(SameRotation(RotateTowards(to, to, 5.0f), to));
}

TEST(QuaternionTest, AngleTreatsOppositeSignsAsTheSameRotation) {
    const Quat q = Euler(10, 20, 30);
    EXPECT_EQ(Angle(q, -q), 0.0f);
    // Approximately looks at the components, so unlike Angle it tells q from -q.
    EXPECT_FALSE(Approximately(q, -q));
    EXPECT_TRUE(Approximately(q, q));
    EXPECT_NEAR(Angle(Euler(0, 0, 0), Euler(0, 0, 120)), 120.0f, 1e-3f);
    // 270 degrees one way is 90 the other, and Angle reports the smaller turn.
    EXPECT_NEAR(Angle(Euler(0, 0, 0), Euler(0, 0, 270)), 90.0f, 1e-3f);
}

TEST(QuaternionTest, InverseUndoesAndZeroIsSafe) {
    const Quat q = Euler(10, 20, 30);
    EXPECT_TRUE(SameRotation(Inverse(q) * q, MakeQuat(0, 0, 0, 1)));
    // A doubled quaternion is still the same turn, so its inverse has to undo it too.
    EXPECT_TRUE(SameRotation(Inverse(q * 2.0f) * (q * 2.0f), MakeQuat(0, 0, 0, 1)));
    // Length zero cannot be divided out, so both functions fall back to the identity.
    EXPECT_EQ(Inverse(MakeQuat(0, 0, 0, 0)), MakeQuat(0, 0, 0, 1));
    EXPECT_EQ(Normalize(MakeQuat(0, 0, 0, 0)), MakeQuat(0, 0, 0, 1));
}

}  // namespace
}  // namespace engine::math
