/*
 * Tests SolveTwoBoneIK on an arm of three nodes, with no animator involved. Build lays out the
 * limb, a test calls the solver once or twice, and the results are read back from the nodes' world
 * transforms. Reachable goals must be met on the hinted side, goals too far or too near must give
 * the closest pose the bones allow, and degenerate input must still leave finite transforms and
 * unchanged bone lengths.
 */
#include "engine/anim/TwoBoneIK.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/math/Quaternion.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace engine::anim {
namespace {

// The two lengths set the limits of the reach: 0.31 + 0.26 = 0.57 stretched out and 0.31 - 0.26 =
// 0.05 folded up.
constexpr float kUpper = 0.31f;
constexpr float kLower = 0.26f;
constexpr float kMillimetre = 1e-3f;

bool IsFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// An arm hanging from a shoulder at (0, 1.4, 0), bones along their +Y as the rider's are,
/// with the elbow bent a little forward unless told straight.
class TwoBoneIKTest : public ::testing::Test {
protected:
    void Build(bool straight) {
        Node* body = scene.CreateNode("Body");
        // The goals are given in world space, so the shoulder sits away from the origin to tell
        // world from local positions.
        body->SetPosition(shoulderAt);
        upper = scene.CreateNode("Upper", body);
        upper->SetLocalRotation(math::Euler(0.0f, 0.0f, 180.0f));
        lower = scene.CreateNode("Lower", upper);
        lower->SetLocalPosition(Vec3(0.0f, kUpper, 0.0f));
        // Straight gives the solver a limb with no bend plane of its own; 20 degrees gives it one.
        lower->SetLocalRotation(math::Euler(straight ? 0.0f : 20.0f, 0.0f, 0.0f));
        end = scene.CreateNode("End", lower);
        end->SetLocalPosition(Vec3(0.0f, kLower, 0.0f));
    }
    // The solver may only turn the joints. A bone that was moved or stretched to meet the goal
    // shows here.
    void ExpectLengthsKept() const {
        EXPECT_NEAR(glm::length(lower->GetPosition() - upper->GetPosition()), kUpper, 1e-4f);
        EXPECT_NEAR(glm::length(end->GetPosition() - lower->GetPosition()), kLower, 1e-4f);
    }
    void ExpectFinite() const {
        for (const Node* node : {upper, lower, end}) {
            const Quat q = node->GetRotation();
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
                        std::isfinite(q.w))
                << node->GetName();
            EXPECT_TRUE(IsFinite(node->GetPosition())) << node->GetName();
        }
    }
    /// How far the elbow sits off the shoulder-to-hand line toward `side`.
    float BendToward(const Vec3& side) const {
        const Vec3 a = upper->GetPosition();
        const Vec3 line = glm::normalize(end->GetPosition() - a);
        const Vec3 elbow = lower->GetPosition() - a;
        // Subtracting the part of the elbow's offset that runs along the line leaves the sideways
        // part. Its dot product with `side` is positive for a bend that way, zero for a straight
        // limb and negative for a bend the other way. `side` must not be zero, since it is
        // normalised.
        return glm::dot(elbow - line * glm::dot(elbow, line), glm::normalize(side));
    }

    const Vec3 shoulderAt{0.0f, 1.4f, 0.0f};
    ManualClock clock;
    Scene scene{&clock};
    Node* upper = nullptr;
    Node* lower = nullptr;
    Node* end = nullptr;
};

struct ReachCase {
    std::string name;
    Vec3 offset;  // of the goal from the shoulder
    Vec3 hint;
    bool straightStart;
};

class ReachableGoal : public TwoBoneIKTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(ReachableGoal, IsMetWithinAMillimetreAndBendsTowardTheHint) {
    const ReachCase& c = GetParam();
    Build(c.straightStart);
    const Vec3 goal = shoulderAt + c.offset;
    SolveTwoBoneIK(*upper, *lower, *end, goal, c.hint, 1.0f);
    // Checked apart from the bend, because a limb mirrored about the line to the goal would reach
    // it just as well.
    EXPECT_LT(glm::length(end->GetPosition() - goal), kMillimetre);
    ExpectLengthsKept();
    // Holds even near full reach: with the goal 0.569 away on a 0.57 limb, the elbow still stands
    // about 0.017 off the line.
    EXPECT_GT(BendToward(c.hint), 0.01f);
}

// Each goal lies between 0.05 and 0.57 from the shoulder, so it can be met exactly. The two
// straight starts differ only in the sign of the hint, so the elbow must change sides with it.
INSTANTIATE_TEST_SUITE_P(
    Goals, ReachableGoal,
    ::testing::Values(
        // Hands forward on a handlebar, elbows out and down.
        ReachCase{"Forward", {0.1f, -0.3f, 0.35f}, {0.6f, -0.8f, 0.0f}, false},
        // Knee forward for a foot under the hip.
        ReachCase{"Below", {0.0f, -0.4f, -0.05f}, {0.0f, 0.0f, 1.0f}, false},
        // A straight limb has no bend of its own: the hint alone decides.
        ReachCase{"StraightStart", {0.0f, -0.45f, 0.0f}, {0.0f, 0.0f, 1.0f}, true},
        ReachCase{"StraightStartHintBack", {0.0f, -0.45f, 0.0f}, {0.0f, 0.0f, -1.0f}, true},
        // Almost fully stretched.
        ReachCase{"NearFullReach", {0.0f, -0.569f, 0.0f}, {0.0f, 0.0f, 1.0f}, false},
        ReachCase{"Overhead", {0.0f, 0.5f, 0.1f}, {0.0f, 0.0f, -1.0f}, false}),
    [](const ::testing::TestParamInfo<ReachCase>& param) { return param.param.name; });

TEST_F(TwoBoneIKTest, AGoalOutOfReachStretchesTheLimbStraightTowardIt) {
    Build(false);
    // About 2.03 from the shoulder, far beyond the 0.57 the limb can span.
    const Vec3 goal = shoulderAt + Vec3(0.3f, 0.2f, 2.0f);
    SolveTwoBoneIK(*upper, *lower, *end, goal, Vec3(0, 0, 1), 1.0f);
    const Vec3 toward = glm::normalize(goal - shoulderAt);
    const Vec3 expected = shoulderAt + toward * (kUpper + kLower);
    EXPECT_LT(glm::length(end->GetPosition() - expected), kMillimetre);
    // The elbow must lie on the same line, 0.31 along it, which rules out any bend that is left.
    EXPECT_LT(glm::length(lower->GetPosition() - (shoulderAt + toward * kUpper)), kMillimetre);
    ExpectLengthsKept();
}

TEST_F(TwoBoneIKTest, DegenerateGoalsAndHintsNeverGiveNaN) {
    struct Case {
        const char* name;
        Vec3 goal;
        Vec3 hint;
        bool straight;
    };
    // Non-finite input is passed on purpose: it must not spread into the nodes' rotations.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"goal on the shoulder", shoulderAt, Vec3(0, 0, 1), false},
        {"goal on the shoulder, straight arm", shoulderAt, Vec3(0, 0, 1), true},
        {"goal on the shoulder, zero hint", shoulderAt, Vec3(0.0f), true},
        {"hint along the limb, straight arm", shoulderAt + Vec3(0, -0.4f, 0), Vec3(0, -1, 0), true},
        {"zero hint, straight arm", shoulderAt + Vec3(0, -0.4f, 0), Vec3(0.0f), true},
        {"NaN hint", shoulderAt + Vec3(0, -0.4f, 0.1f), Vec3(nan), true},
        {"infinite goal", Vec3(inf, 0.0f, 0.0f), Vec3(0, 0, 1), false},
        {"NaN goal", Vec3(nan), Vec3(0, 0, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (Node* previous = scene.FindNode("Body")) {
            // Destroyed at once, so that only one "Body" exists and the next pass finds the right
            // one. The first pass finds none.
            scene.DestroyImmediate(previous);
        }
        Build(c.straight);
        SolveTwoBoneIK(*upper, *lower, *end, c.goal, c.hint, 1.0f);
        ExpectFinite();
        // Where the hand ends up is left open for these inputs; only finite transforms and kept
        // lengths are required.
        ExpectLengthsKept();
    }
}

TEST_F(TwoBoneIKTest, AGoalOnTheUpperJointFoldsTheLimbAsFarAsItGoes) {
    Build(false);
    SolveTwoBoneIK(*upper, *lower, *end, shoulderAt, Vec3(0, 0, 1), 1.0f);
    // The bones differ in length, so the hand can't reach the shoulder itself: 0.31 - 0.26 leaves
    // it 0.05 away.
    EXPECT_NEAR(glm::length(end->GetPosition() - shoulderAt), kUpper - kLower, kMillimetre);
}

TEST_F(TwoBoneIKTest, WeightBlendsTheGoalFromWhereTheEndIs) {
    Build(false);
    const Vec3 before = end->GetPosition();
    const Quat upperBefore = upper->GetRotation();
    const Vec3 goal = shoulderAt + Vec3(0.1f, -0.3f, 0.3f);

    SolveTwoBoneIK(*upper, *lower, *end, goal, Vec3(0, 0, 1), 0.0f);
    // Weight 0 must leave the limb exactly as it was, hence equality without a tolerance.
    EXPECT_EQ(end->GetPosition(), before);
    EXPECT_EQ(upper->GetRotation(), upperBefore);

    SolveTwoBoneIK(*upper, *lower, *end, goal, Vec3(0, 0, 1), 0.5f);
    // The limb hasn't moved since `before` was taken, so half weight puts the hand at the midpoint
    // between there and the goal.
    EXPECT_LT(glm::length(end->GetPosition() - (before + goal) * 0.5f), kMillimetre);
}

}  // namespace
}  // namespace engine::anim
