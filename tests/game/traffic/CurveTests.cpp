/*
 * These tests cover the curve maths behind traffic lanes at three levels: plain Bezier functions,
 * a lane component, and a path of joined cubic segments. A lane mirrors its start, up to two
 * control points and its end in a cache of four points, indexed 0 to 3, which has to be filled
 * before positions are read. Many lane checks turn on when that cache, the stored length and the
 * scene nodes agree, and on child nodes moving along with the start node. Bad arguments are
 * expected to log an error and give zero or change nothing, so several tests capture the log.
 */
#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/traffic/Bezier.h"
#include "game/traffic/BezierCurve.h"
#include "game/traffic/LaneBezierHandler.h"

#include <gtest/gtest.h>

#include <vector>

namespace openmoto {
namespace {

using engine::Node;
using engine::Vec3;

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(BezierTest, LengthCoversTheWholeCurve) {
    const Vec3 a(0.0f);
    const Vec3 b(5.0f, 10.0f, 0.0f);
    const Vec3 c(10.0f, 0.0f, 0.0f);
    // Straight curves have their exact length at any accuracy: no piece is left out.
    EXPECT_NEAR(Bezier::GetLength(a, Vec3(3.0f, 0.0f, 0.0f), c, 10), 10.0f, 1e-4f);
    // The handles sit at 2 and 8 rather than at even thirds, so the steps differ in length; on a
    // straight line that never doubles back they still add up to 10.
    EXPECT_NEAR(Bezier::GetLength(a, Vec3(2.0f, 0.0f, 0.0f), Vec3(8.0f, 0.0f, 0.0f), c, 10), 10.0f,
                1e-4f);
    // Accuracy 2 is the two chords through t = 0.5 (5, 5, 0).
    EXPECT_NEAR(Bezier::GetLength(a, b, c, 2), 2.0f * std::sqrt(50.0f), 1e-4f);
    // Ten chords come within a percent of the true arc length.
    const float fine = Bezier::GetLength(a, b, Vec3(10.0f, 10.0f, 0.0f), c, 2000);
    // The curve measured with 2000 chords serves as the reference, as this cubic has no simple
    // exact length to compare with.
    EXPECT_NEAR(Bezier::GetLength(a, b, Vec3(10.0f, 10.0f, 0.0f), c, 10), fine, fine * 0.01f);
}

TEST(BezierTest, AccuracyOfOneOrLessIsAnError) {
    for (int accuracy : {1, 0, -5}) {
        // A new capture for each accuracy, so a message logged on an earlier pass cannot satisfy
        // the check.
        engine::log::Capture capture;
        EXPECT_EQ(Bezier::GetLength(Vec3(0.0f), Vec3(1.0f), Vec3(2.0f), accuracy), 0.0f);
        EXPECT_EQ(Bezier::GetLength(Vec3(0.0f), Vec3(1.0f), Vec3(2.0f), Vec3(3.0f), accuracy),
                  0.0f);
        EXPECT_TRUE(capture.Contains(engine::log::Level::Error,
                                     "GetLength accuracy must be higher than 1!"));
    }
}

TEST(BezierTest, PointsClampButTheQuadraticTangentDoesNot) {
    const Vec3 a(0.0f);
    const Vec3 b(5.0f, 10.0f, 0.0f);
    const Vec3 c(10.0f, 0.0f, 0.0f);
    // At t = 0.5 the weights are 0.25, 0.5 and 0.25, so x is 2.5 + 2.5 = 5 and y is half of 10.
    ExpectNear(Bezier::GetPoint(a, b, c, 0.5f), Vec3(5.0f, 5.0f, 0.0f));
    ExpectNear(Bezier::GetPoint(a, b, c, 2.0f), c);
    ExpectNear(Bezier::GetPoint(a, b, c, c, -1.0f), a);
    // The tangent is 2(1 - t)(b - a) + 2t(c - b). With t = 2 left as it is, that is -2 * (5, 10) +
    // 4 * (5, -10) = (10, -60); clamped to 1 it would be (10, -20).
    ExpectNear(Bezier::GetFirstDerivative(a, b, c, 2.0f), Vec3(10.0f, -60.0f, 0.0f));
    // The cubic tangent clamps: beyond the end it is the end tangent.
    ExpectNear(Bezier::GetFirstDerivative(a, b, b, c, 3.0f),
               Bezier::GetFirstDerivative(a, b, b, c, 1.0f));
}

/// A scene with one lane start node and its end point.
class LaneTest : public ::testing::Test {
protected:
    // Builds the nodes in the order the lane needs. The start is placed before its children exist,
    // since moving it later would drag them along, and the cache is filled last, once the end
    // point, the start mark and all the control points are set. Positions are world positions,
    // even for the child nodes.
    LaneBezierHandler* MakeLane(const Vec3& start, const std::vector<Vec3>& controls,
                                const Vec3& end) {
        Node* node = scene.CreateNode("Lane");
        node->SetPosition(start);
        Node* endNode = scene.CreateNode("End", node);
        endNode->SetPosition(end);
        auto* handler = node->AddComponent<LaneBezierHandler>();
        handler->EndPoint = endNode;
        handler->IsStartPoint = true;
        for (size_t i = 0; i < controls.size(); ++i) {
            Node* point = scene.CreateNode("Bezier " + std::to_string(i), node);
            point->SetPosition(controls[i]);
            handler->BezierPoints.emplace_back(point);
        }
        // Reading a position uses the cached points, not the nodes, so without this call the lane
        // would sit at zero.
        handler->UpdateCachedPoints();
        return handler;
    }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
};

TEST_F(LaneTest, PositionFollowsTheCurveKind) {
    const Vec3 start(0.0f);
    const Vec3 end(10.0f, 0.0f, 0.0f);
    const Vec3 c1(5.0f, 0.0f, 10.0f);
    const Vec3 c2(8.0f, 0.0f, 6.0f);
    // The number of control points picks the curve: none gives a straight line, one a quadratic
    // and two a cubic.
    auto* straight = MakeLane(start, {}, end);
    auto* quadratic = MakeLane(start, {c1}, end);
    auto* cubic = MakeLane(start, {c1, c2}, end);
    for (auto* lane : {straight, quadratic, cubic}) {
        // The second argument asks for the true curve; with false, the control points are ignored
        // and all three lanes give the same points.
        EXPECT_EQ(lane->GetPosition(0.0f, true), start);
        EXPECT_EQ(lane->GetPosition(1.0f, true), end);
        // Far cars ride the chord, and the chord goes on past the ends.
        ExpectNear(lane->GetPosition(0.25f, false), Vec3(2.5f, 0.0f, 0.0f));
        ExpectNear(lane->GetPosition(1.5f, false), Vec3(15.0f, 0.0f, 0.0f));
        ExpectNear(lane->GetPosition(-0.5f, false), Vec3(-5.0f, 0.0f, 0.0f));
    }
    // With no control points the lane runs on past its end even when the true curve is asked for:
    // 1.5 * 10 = 15.
    ExpectNear(straight->GetPosition(1.5f, true), Vec3(15.0f, 0.0f, 0.0f));
    ExpectNear(quadratic->GetPosition(0.5f, true), Bezier::GetPoint(start, c1, end, 0.5f));
    ExpectNear(cubic->GetPosition(0.3f, true), Bezier::GetPoint(start, c1, c2, end, 0.3f));
    ExpectNear(quadratic->GetVelocity(0.5f), Bezier::GetFirstDerivative(start, c1, end, 0.5f));
    ExpectNear(straight->GetVelocity(0.5f), end - start);
}

TEST_F(LaneTest, LengthIsMeasuredOnceOverTheWholeLane) {
    auto* straight = MakeLane(Vec3(0.0f), {}, Vec3(3.0f, 0.0f, 4.0f));
    // The ends differ by 3 and 4 on two axes, so the length is exactly 5.
    EXPECT_FLOAT_EQ(straight->GetLength(10), 5.0f);
    const Vec3 control(5.0f, 0.0f, 10.0f);
    auto* curved = MakeLane(Vec3(0.0f), {control}, Vec3(10.0f, 0.0f, 0.0f));
    const float expected = Bezier::GetLength(Vec3(0.0f), control, Vec3(10.0f, 0.0f, 0.0f), 10);
    EXPECT_FLOAT_EQ(curved->GetLength(10), expected);
    EXPECT_FLOAT_EQ(curved->CachedLength, expected);
    // The stored value is kept even after the lane moves.
    curved->SetPoint(3, Vec3(100.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(curved->GetLength(10), expected);
}

TEST_F(LaneTest, DirectionPicksTheNearestSampleHalvesToEven) {
    auto* lane = MakeLane(Vec3(0.0f), {}, Vec3(1.0f, 0.0f, 0.0f));
    for (int i = 0; i < 6; ++i) {
        // These are not real rotations: w carries the index, so the result tells which sample was
        // picked.
        lane->CachedDir[static_cast<size_t>(i)] =
            engine::MakeQuat(0.0f, 0.0f, 0.0f, static_cast<float>(i));
    }
    const struct {
        float t;
        int sample;
    } cases[] = {{0.0f, 0}, {0.1f, 0}, {0.3f, 2},  {0.5f, 2},  {0.7f, 4}, {0.9f, 4},
                 {1.0f, 5}, {1.7f, 5}, {-3.0f, 0}, {0.45f, 2}, {0.55f, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(lane->GetDirection(c.t).w, static_cast<float>(c.sample)) << "t = " << c.t;
    }
}

TEST_F(LaneTest, WithoutStartMarkOrEndPointTheCacheStaysZero) {
    Node* node = scene.CreateNode("Loose");
    // Placed away from the origin, so a cache filled by mistake could not pass for one left at
    // zero.
    node->SetPosition(Vec3(5.0f, 1.0f, 2.0f));
    auto* unmarked = node->AddComponent<LaneBezierHandler>();
    Node* end = scene.CreateNode("End", node);
    unmarked->EndPoint = end;
    unmarked->UpdateCachedPoints();
    Node* other = scene.CreateNode("NoEnd");
    other->SetPosition(Vec3(3.0f));
    auto* endless = other->AddComponent<LaneBezierHandler>();
    // The reverse of the first handler, which has an end point but no start mark; either one
    // missing keeps the cache from being filled.
    endless->IsStartPoint = true;
    endless->UpdateCachedPoints();
    for (auto* handler : {unmarked, endless}) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(handler->GetPoint(i), Vec3(0.0f));
        }
        EXPECT_EQ(handler->GetPosition(0.5f, true), Vec3(0.0f));
    }
}

TEST_F(LaneTest, SetPointMovesTheNodeBehindTheCacheEntry) {
    auto* lane = MakeLane(Vec3(0.0f), {Vec3(1.0f, 0.0f, 1.0f)}, Vec3(4.0f, 0.0f, 0.0f));
    // Index 1 is the first control point, so it maps to BezierPoints[0]; both the node and the
    // cache entry have to follow.
    lane->SetPoint(1, Vec3(2.0f, 0.0f, 3.0f));
    EXPECT_EQ(lane->BezierPoints[0]->GetPosition(), Vec3(2.0f, 0.0f, 3.0f));
    EXPECT_EQ(lane->GetPoint(1), Vec3(2.0f, 0.0f, 3.0f));
    lane->SetPoint(2, Vec3(9.0f));  // there is no second control point
    EXPECT_EQ(lane->GetPoint(2), Vec3(0.0f));
    // Index 7 lies past the four cached points; the call has to return without disturbing the
    // entries checked below.
    lane->SetPoint(7, Vec3(9.0f));
    lane->SetPoint(0, Vec3(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(lane->GetPoint(0), Vec3(-1.0f, 0.0f, 0.0f));
    // The end point is a child of the start node and moved with it.
    EXPECT_EQ(lane->GetPoint(3), Vec3(3.0f, 0.0f, 0.0f));
}

TEST_F(LaneTest, AddingAndRemovingControlPoints) {
    auto* lane = MakeLane(Vec3(0.0f), {}, Vec3(9.0f, 0.0f, 0.0f));
    lane->AddBezierPoint();
    ASSERT_EQ(lane->BezierPoints.size(), 1u);
    EXPECT_EQ(lane->BezierPoints[0]->GetName(), "Bezier 0");
    EXPECT_EQ(lane->BezierPoints[0]->GetParent(), &lane->GetNode());
    // The first control point goes a third of the way along the chord: 0.333 * 9 = 2.997.
    ExpectNear(lane->BezierPoints[0]->GetPosition(), Vec3(9.0f * 0.333f, 0.0f, 0.0f));
    // The cache is not refreshed, so the second point is placed on the old chord too.
    lane->AddBezierPoint();
    EXPECT_EQ(lane->BezierPoints[1]->GetName(), "Bezier 1");
    // Still zero although two control points now exist. Code that adds points must refresh the
    // cache itself before it relies on them.
    EXPECT_EQ(lane->GetPoint(1), Vec3(0.0f));
    lane->BezierPoints[1]->SetPosition(Vec3(7.0f, 0.0f, 0.0f));
    lane->AddBezierPoint();
    ASSERT_EQ(lane->BezierPoints.size(), 3u);
    // Keeps the node's identity, so the check after the removal can tell which of the points moved
    // down to index 1.
    Node* last = lane->BezierPoints[2].Get();
    lane->RemoveBezierPoint(1);
    ASSERT_EQ(lane->BezierPoints.size(), 2u);
    EXPECT_EQ(lane->BezierPoints[1].Get(), last);
    // The removed node has left the lane at once, and the one that took over its index has not
    // been given its name.
    EXPECT_EQ(lane->GetNode().Find("Bezier 1"), nullptr);
    engine::log::Capture capture;
    lane->RemoveBezierPoint(5);
    EXPECT_EQ(lane->BezierPoints.size(), 2u);
    EXPECT_TRUE(capture.Contains(engine::log::Level::Error, "no control point 5"));
}

TEST_F(LaneTest, SwappingEndsKeepsTheControlPoints) {
    const Vec3 control(2.0f, 0.0f, 5.0f);
    // All the other points are children of the start node, so a plain move of that node would
    // shift them by 10 on x. The swap has to put them back while leaving their parents unchanged.
    auto* lane = MakeLane(Vec3(0.0f), {control}, Vec3(10.0f, 0.0f, 0.0f));
    lane->SwapStartAndEndPositions();
    EXPECT_EQ(lane->GetNode().GetPosition(), Vec3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(lane->EndPoint->GetPosition(), Vec3(0.0f));
    EXPECT_EQ(lane->EndPoint->GetParent(), &lane->GetNode());
    EXPECT_EQ(lane->BezierPoints[0]->GetParent(), &lane->GetNode());
    ExpectNear(lane->BezierPoints[0]->GetPosition(), control);
}

TEST_F(LaneTest, SnappingDropsPointsOntoTheRoadLayer) {
    engine::physics::PhysicsWorld world(scene);
    scene.GetLayers().SetName(9, "Road");
    Node* road = scene.CreateNode("Road");
    road->SetLayer(9);
    road->SetPosition(Vec3(0.0f, -0.5f, 0.0f));  // top face at y = 0, 20 m across
    // The box reaches from -10 to 10 on x, so the points at 0 and 4 have road beneath them and the
    // end at 50 has none.
    road->AddComponent<engine::physics::BoxCollider>(Vec3(20.0f, 1.0f, 20.0f));
    Node* wall = scene.CreateNode("NotRoad");
    // The one metre cube spans y from 2.5 to 3.5, right above the start at y = 2, and stays off
    // the road layer. A search that began higher up and minded every layer would stop on it.
    wall->SetPosition(Vec3(0.0f, 3.0f, 0.0f));
    wall->AddComponent<engine::physics::BoxCollider>(Vec3(1.0f));

    auto* lane =
        MakeLane(Vec3(0.0f, 2.0f, 0.0f), {Vec3(4.0f, 1.0f, 0.0f)}, Vec3(50.0f, 5.0f, 0.0f));
    // As a child it would sink by 2 along with the start, from y = 1 to y = -1, and end up below
    // the road before its own turn.
    lane->BezierPoints[0]->SetParent(nullptr);  // kept in place while the start node drops
    engine::log::Capture capture;
    lane->SnapPointsToRoadSurface();
    ExpectNear(lane->GetNode().GetPosition(), Vec3(0.0f), 1e-3f);  // through the other layer
    ExpectNear(lane->BezierPoints[0]->GetPosition(), Vec3(4.0f, 0.0f, 0.0f), 1e-3f);
    EXPECT_TRUE(capture.Contains(engine::log::Level::Info, "Lane snapped to road surface!"));
    EXPECT_TRUE(capture.Contains(engine::log::Level::Info, "Bezier 0 snapped to road surface!"));
    // The end lies beyond the road and stays (moved only with its parent).
    EXPECT_TRUE(capture.Contains(engine::log::Level::Warning,
                                 "Could not find any valid surfaces below End to snap to!"));
    // The end began at y = 5 and its parent dropped by 2, which leaves 3.
    ExpectNear(lane->EndPoint->GetPosition(), Vec3(50.0f, 3.0f, 0.0f), 1e-3f);
}

TEST(BezierCurveTest, SegmentsAndJumps) {
    engine::ManualClock clock;
    engine::Scene scene(&clock);
    Node* node = scene.CreateNode("Path");
    node->SetPosition(Vec3(100.0f, 0.0f, 0.0f));
    auto* path = node->AddComponent<BezierCurve>();
    // Neighbouring segments share an end, so two segments take 3 * 2 + 1 = 7 points: indices 0 to
    // 3 for segment 0 and 3 to 6 for segment 1. In each, the middle two are handles.
    path->Points = {Vec3(0.0f),
                    Vec3(0.0f),
                    Vec3(0.0f),
                    Vec3(3.0f, 0.0f, 0.0f),
                    Vec3(0.0f),
                    Vec3(0.0f),
                    Vec3(6.0f, 0.0f, 0.0f)};
    EXPECT_FALSE(path->IsTeleportPoint(0));  // the first segment is never a jump
    // Both handles of segment 1, points 4 and 5, are zero, which marks a jump. Giving just one of
    // them a value, as below, makes it an ordinary segment again.
    EXPECT_TRUE(path->IsTeleportPoint(1));
    path->Points[4] = Vec3(4.0f, 0.0f, 0.0f);
    EXPECT_FALSE(path->IsTeleportPoint(1));
    EXPECT_FALSE(path->IsTeleportPoint(5));  // no such segment
    // Gives the stored point as it is, without the node's offset of 100.
    EXPECT_EQ(path->GetPointPos(3), Vec3(3.0f, 0.0f, 0.0f));

    // The last argument chooses the space: false keeps the path's own coordinates, true adds the
    // node's position, giving 6 and 106 for the same point.
    ExpectNear(path->GetPoint(1.0f, 1, false), Vec3(6.0f, 0.0f, 0.0f));
    ExpectNear(path->GetPoint(1.0f, 1, true), Vec3(106.0f, 0.0f, 0.0f));
    EXPECT_NEAR(path->GetLength(0, 10), 3.0f, 1e-4f);
    // Identity where the curve stands still (t = 0 with a zero first handle).
    EXPECT_EQ(path->GetDirection(0.0f, 0), engine::MakeQuat(0.0f, 0.0f, 0.0f, 1.0f));
    // Both handles are at the start, so the tangent at t = 0.5 is 9 * 0.25 = 2.25 along x. The
    // angle between the rotations is tested because small rounding differences do not matter.
    EXPECT_LT(engine::math::Angle(path->GetDirection(0.5f, 0),
                                  engine::math::LookRotation(Vec3(1.0f, 0.0f, 0.0f))),
              0.01f);

    // Segments 0 and 1 exist, so these are the nearest invalid indices on either side.
    for (int segment : {2, -1}) {
        engine::log::Capture capture;
        EXPECT_EQ(path->GetPoint(0.5f, segment, true), Vec3(0.0f));
        EXPECT_EQ(path->GetLength(segment, 10), 0.0f);
        EXPECT_EQ(path->GetVelocity(0.5f, segment), Vec3(0.0f));
        // One entry for each of the three calls above. GetPoint must also return plain zero here,
        // without the node's offset, even though world space was asked for.
        EXPECT_EQ(capture.Entries().size(), 3u);
        EXPECT_TRUE(capture.Contains(engine::log::Level::Error,
                                     "Invalid wanted point, there isn't enough points available!"));
    }
}

}  // namespace
}  // namespace openmoto
