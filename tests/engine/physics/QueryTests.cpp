/*
 * Checks what rays and sphere casts report about colliders: the nearest hit, its distance, point
 * and normal, and what is skipped. Most tests stack colliders in a column and cast down it, so the
 * node that comes back tells which of the upper ones were passed over. The queries run straight
 * after the scene is built, without stepping the physics.
 */
#include "PhysicsFixture.h"

#include "engine/core/Layers.h"

#include <gtest/gtest.h>

namespace engine::physics::testing {
namespace {

const Vec3 kDown(0.0f, -1.0f, 0.0f);

class QueryTest : public PhysicsTest {
protected:
    Node* Box(const char* name, const Vec3& position, const Vec3& size = Vec3(1.0f)) {
        Node* node = scene.CreateNode(name);
        node->SetPosition(position);
        node->AddComponent<BoxCollider>(size);
        return node;
    }
};

TEST_F(QueryTest, RaycastReturnsTheNearestHit) {
    Node* far = Box("Far", Vec3(0.0f, 0.0f, 0.0f));
    Node* near = Box("Near", Vec3(0.0f, 3.0f, 0.0f));
    // The direction has length 2, yet the distance is in metres: from y = 10 to the near box's top
    // at 3.5 is 6.5, not 3.25. The near box is created second, so creation order cannot give the
    // right answer by luck. The later ray of 6 m stops short of it.
    const auto hit = world->Raycast(Vec3(0.0f, 10.0f, 0.0f), kDown * 2.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node, near);
    EXPECT_EQ(hit->collider, near->GetComponent<BoxCollider>());
    EXPECT_EQ(hit->rigidbody, nullptr);
    EXPECT_NEAR(hit->distance, 6.5f, 1e-4f);
    EXPECT_NEAR(hit->point.y, 3.5f, 1e-4f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
    EXPECT_FALSE(world->Raycast(Vec3(0.0f, 10.0f, 0.0f), kDown, 6.0f));
    (void)far;
}

TEST_F(QueryTest, RaycastReportsTheBodyOfACompound) {
    Node* root = scene.CreateNode("Car");
    root->SetPosition(Vec3(0.0f, 1.0f, 0.0f));
    auto* body = root->AddComponent<Rigidbody>();
    // The body's own node has no collider. The hit names the part that was struck as its node and
    // the parent's body as its rigidbody.
    Node* part = scene.CreateNode("Roof", root);
    part->SetLocalPosition(Vec3(2.0f, 0.0f, 0.0f));
    part->AddComponent<SphereCollider>(0.5f);
    const auto hit = world->Raycast(Vec3(2.0f, 10.0f, 0.0f), kDown);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node, part);
    EXPECT_EQ(hit->rigidbody, body);
    EXPECT_NEAR(hit->point.y, 1.5f, 1e-3f);
}

TEST_F(QueryTest, LayerMaskAndTriggers) {
    Node* trigger = Box("Trigger", Vec3(0.0f, 5.0f, 0.0f));
    trigger->GetComponent<BoxCollider>()->SetTrigger(true);
    Node* ignored = Box("IgnoreRaycast", Vec3(0.0f, 3.0f, 0.0f));
    ignored->SetLayer(2);
    Node* floor = Box("Floor", Vec3(0.0f, 0.0f, 0.0f));
    floor->SetLayer(8);
    const Vec3 from(0.0f, 10.0f, 0.0f);
    struct Case {
        const char* name;
        int32_t mask;
        QueryTriggerInteraction triggers;
        Node* expected;
    };
    // From the top the ray meets the trigger (y = 5), the box on layer 2 (y = 3) and the floor on
    // layer 8 (y = 0). A row passes when its mask and trigger mode remove just the colliders above
    // the expected one; bit 20 matches none of them.
    for (const Case& c :
         {Case{"defaultHitsTriggers", Layers::kDefaultRaycastLayers,
               QueryTriggerInteraction::UseGlobal, trigger},
          Case{"ignoreTriggers", Layers::kDefaultRaycastLayers, QueryTriggerInteraction::Ignore,
               floor},
          Case{"allLayers", Layers::kAllLayers, QueryTriggerInteraction::Ignore, ignored},
          Case{"floorOnly", 1 << 8, QueryTriggerInteraction::Collide, floor},
          Case{"nothing", 1 << 20, QueryTriggerInteraction::Collide, nullptr}}) {
        const auto hit = world->Raycast(from, kDown, 100.0f, c.mask, c.triggers);
        EXPECT_EQ(hit ? hit->node : nullptr, c.expected) << c.name;
    }
    world->SetQueriesHitTriggers(false);
    // With no trigger argument the ray follows the world's setting, so the trigger that was hit
    // before is now passed.
    const auto hit = world->Raycast(from, kDown);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node, floor);
}

TEST_F(QueryTest, ColliderAroundTheOriginIsNotReported) {
    // Covers y from 8 to 12, so the ray starts at its centre.
    Box("Around", Vec3(0.0f, 10.0f, 0.0f), Vec3(4.0f));
    Node* floor = Box("Floor", Vec3(0.0f, 0.0f, 0.0f));
    const auto hit = world->Raycast(Vec3(0.0f, 10.0f, 0.0f), kDown);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node, floor);
}

TEST_F(QueryTest, MeshBackFacesAreNotHit) {
    Node* mesh = MakeMeshGround(10.0f);
    const auto fromAbove = world->Raycast(Vec3(1.0f, 5.0f, 1.0f), kDown);
    ASSERT_TRUE(fromAbove);
    EXPECT_EQ(fromAbove->node, mesh);
    EXPECT_NEAR(fromAbove->distance, 5.0f, 1e-4f);
    // From below, the triangles show their backs, so both the ray and the sphere pass through.
    EXPECT_FALSE(world->Raycast(Vec3(1.0f, -5.0f, 1.0f), Vec3(0.0f, 1.0f, 0.0f)));
    EXPECT_FALSE(world->SphereCast(Vec3(1.0f, -5.0f, 1.0f), 0.5f, Vec3(0.0f, 1.0f, 0.0f)));
}

TEST_F(QueryTest, SphereCastDistanceIsTheCentresTravel) {
    Box("Floor", Vec3(0.0f, -0.5f, 0.0f), Vec3(20.0f, 1.0f, 20.0f));
    const auto hit = world->SphereCast(Vec3(0.0f, 5.0f, 0.0f), 0.5f, kDown);
    ASSERT_TRUE(hit);
    // The centre stops one radius above the floor, at y = 0.5, having gone 5 - 0.5 = 4.5.
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f);
    // The mesh lies in the plane of the floor's top, so the travel is the same whichever of the
    // two is reported.
    MakeMeshGround(10.0f);
    const auto onMesh =
        world->SphereCast(Vec3(0.0f, 5.0f, 0.0f), 0.5f, kDown, 100.0f, Layers::kAllLayers);
    ASSERT_TRUE(onMesh);
    EXPECT_NEAR(onMesh->distance, 4.5f, 1e-3f);
}

TEST_F(QueryTest, SphereCastSkipsWhatItStartsIn) {
    Box("Start", Vec3(0.0f, 5.0f, 0.0f));
    Node* floor = Box("Floor", Vec3(0.0f, -0.5f, 0.0f), Vec3(20.0f, 1.0f, 20.0f));
    // The sphere at the start overlaps the box's lower face without containing its centre.
    const auto hit = world->SphereCast(Vec3(0.0f, 4.2f, 0.0f), 0.5f, kDown);
    // The sphere reaches up to 4.7 and the box down to 4.5, so they overlap by 0.2 m at the start.
    // The floor is met after 4.2 - 0.5 = 3.7.
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node, floor);
    EXPECT_NEAR(hit->distance, 3.7f, 1e-3f);
}

TEST_F(QueryTest, ZeroDirectionOrDistanceFindsNothing) {
    Box("Floor", Vec3(0.0f));
    EXPECT_FALSE(world->Raycast(Vec3(0.0f, 5.0f, 0.0f), Vec3(0.0f)));
    EXPECT_FALSE(world->Raycast(Vec3(0.0f, 5.0f, 0.0f), kDown, 0.0f));
    // Here the zero is the radius: such a sphere finds nothing rather than acting as a ray.
    EXPECT_FALSE(world->SphereCast(Vec3(0.0f, 5.0f, 0.0f), 0.0f, kDown));
}

TEST_F(QueryTest, NewCollidersAreSeenAtOnce) {
    EXPECT_FALSE(world->Raycast(Vec3(0.0f, 5.0f, 0.0f), kDown));
    // No step runs between adding the collider and the next ray, so queries must not wait for one.
    Box("Late", Vec3(0.0f));
    EXPECT_TRUE(world->Raycast(Vec3(0.0f, 5.0f, 0.0f), kDown));
}

}  // namespace
}  // namespace engine::physics::testing
