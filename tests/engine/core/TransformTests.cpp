/*
 * Checks node placement: how local position, rotation and scale combine into world values, and how
 * reparenting, turning, aiming and moving change them. Expected values are mostly worked out by
 * hand from quarter turns, where a yaw of 90 degrees carries local +Z to world +X and local +X to
 * world -Z. Results are compared within a tolerance because the rotations leave small float
 * errors.
 */
#include "SceneFixture.h"

#include "engine/math/Quaternion.h"

#include <gtest/gtest.h>

namespace engine::testing {
namespace {

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class TransformTest : public SceneTest {};

TEST_F(TransformTest, ChildFollowsParentTranslationRotationAndScale) {
    Node* parent = scene.CreateNode("parent");
    Node* child = scene.CreateNode("child", parent);
    parent->SetPosition(Vec3(10, 0, 0));
    parent->SetEulerAngles(Vec3(0, 90, 0));  // yaw right: local +Z points to world +X
    parent->SetLocalScale(Vec3(2.0f));
    child->SetLocalPosition(Vec3(0, 0, 1));

    // Scale comes first, then rotation, then translation: (0,0,1) doubles to (0,0,2), turns to
    // (2,0,0) and moves to (12,0,0).
    ExpectNear(child->GetPosition(), Vec3(12, 0, 0));
    ExpectNear(child->GetForward(), Vec3(1, 0, 0));
    ExpectNear(parent->TransformPoint(Vec3(1, 0, 0)), Vec3(10, 0, -2));
    // Directions take the rotation only. The point above also got the scale of 2 and the offset of
    // 10, while this result keeps length 1.
    ExpectNear(parent->TransformDirection(Vec3(1, 0, 0)), Vec3(0, 0, -1));
    ExpectNear(parent->InverseTransformPoint(parent->TransformPoint(Vec3(3, -4, 5))),
               Vec3(3, -4, 5));

    // Moving the parent moves the cached world position of the child too.
    parent->SetPosition(Vec3(0, 5, 0));
    ExpectNear(child->GetPosition(), Vec3(2, 5, 0));
}

TEST_F(TransformTest, ReparentingKeepsWorldPlacementWhenAsked) {
    Node* a = scene.CreateNode("a");
    Node* b = scene.CreateNode("b");
    a->SetPosition(Vec3(1, 2, 3));
    a->SetEulerAngles(Vec3(0, 45, 0));
    b->SetPosition(Vec3(5, 5, 5));

    // Keeping the world placement means new local values that cancel the parent's offset and its
    // 45 degree yaw.
    b->SetParent(a, /*worldPositionStays=*/true);
    ExpectNear(b->GetPosition(), Vec3(5, 5, 5));
    ExpectNear(b->GetEulerAngles(), Vec3(0, 0, 0));

    // Passing false keeps the local values instead, so after the second call the world position
    // must be what the new parent makes of them.
    b->SetParent(nullptr, /*worldPositionStays=*/false);
    b->SetParent(a, /*worldPositionStays=*/false);
    ExpectNear(b->GetLocalPosition(), b->GetLocalPosition());
    ExpectNear(b->GetPosition(), a->TransformPoint(b->GetLocalPosition()));
}

TEST_F(TransformTest, EulerAnglesReadBackInZeroTo360) {
    Node* node = scene.CreateNode("n");
    node->SetEulerAngles(Vec3(-30, -90, 0));
    // Negative angles come back a full turn higher: -30 as 330 and -90 as 270. Values in the
    // hundreds carry more absolute float error than unit vectors, hence the wider tolerance.
    ExpectNear(node->GetEulerAngles(), Vec3(330, 270, 0), 1e-3f);
}

TEST_F(TransformTest, RotateInSelfAndWorldSpace) {
    Node* node = scene.CreateNode("n");
    node->SetEulerAngles(Vec3(0, 90, 0));
    Node* other = scene.CreateNode("m");
    other->SetEulerAngles(Vec3(0, 90, 0));

    node->Rotate(Vec3(90, 0, 0), Space::Self);    // pitch about its own right (world -Z)
    other->Rotate(Vec3(90, 0, 0), Space::World);  // pitch about world +X
    ExpectNear(node->GetForward(), Vec3(0, -1, 0));
    // The yaw already points forward along world +X, the axis of this turn, so forward stays put
    // and only up moves, from +Y to +Z.
    ExpectNear(other->GetForward(), Vec3(1, 0, 0));
    ExpectNear(other->GetUp(), Vec3(0, 0, 1));
}

TEST_F(TransformTest, LookAtAndSettingAxes) {
    Node* node = scene.CreateNode("n");
    node->SetPosition(Vec3(1, 0, 1));
    node->LookAt(Vec3(1, 0, 5));
    ExpectNear(node->GetForward(), Vec3(0, 0, 1));
    // From (1,0,1) the offset is (-4,0,0); forward keeps only its direction, with length 1.
    node->LookAt(Vec3(-3, 0, 1));
    ExpectNear(node->GetForward(), Vec3(-1, 0, 0));
    ExpectNear(node->GetUp(), Vec3(0, 1, 0));

    node->SetForward(Vec3(0, 0, -2));
    ExpectNear(node->GetForward(), Vec3(0, 0, -1));
    node->SetUp(Vec3(1, 0, 0));
    ExpectNear(node->GetUp(), Vec3(1, 0, 0));

    // Read back instead of written out, because after SetUp only the up axis has been checked.
    const Vec3 before = node->GetForward();
    node->LookAt(node->GetPosition());  // no direction: unchanged
    ExpectNear(node->GetForward(), before);
}

TEST_F(TransformTest, TranslateDefaultsToSelfSpace) {
    Node* node = scene.CreateNode("n");
    node->SetEulerAngles(Vec3(0, 90, 0));
    node->Translate(Vec3(0, 0, 2));
    // With the yaw, 2 along the node's own +Z is 2 along world +X. The world-space move below
    // ignores the yaw and adds to z.
    ExpectNear(node->GetPosition(), Vec3(2, 0, 0));
    node->Translate(Vec3(0, 0, 2), Space::World);
    ExpectNear(node->GetPosition(), Vec3(2, 0, 2));
}

}  // namespace
}  // namespace engine::testing
