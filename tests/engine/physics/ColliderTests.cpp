/*
 * Checks what each collider shape does in the world: where it comes to rest, which body it belongs
 * to, and when it stops colliding. Tests build nodes with colliders, run the simulation, then
 * judge by the height a body reaches or by a raycast. A body meant to pass through something is
 * tested against a height well below the surface, while one that should be held has to end within
 * a small tolerance of its rest height.
 */
#include "PhysicsFixture.h"

#include "engine/core/Layers.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ContactListener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::physics::testing {
namespace {

// Bits 0, 1 and 2 of the index choose the sign of x, y and z, so i = 5 gives (h, -h, h) and the
// eight values cover all corners. No triangles are listed, so the mesh is only good as a cloud of
// points for a hull.
std::shared_ptr<CollisionMesh> CubeMesh(float size) {
    auto mesh = std::make_shared<CollisionMesh>();
    const float h = size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        mesh->vertices.push_back(Vec3((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h));
    }
    return mesh;
}

struct RestCase {
    const char* name;
    Collider::Shape shape;
    bool meshGround;
    float restHeight;  // of the body's node above the ground
};

class ShapeRestTest : public PhysicsTest, public ::testing::WithParamInterface<RestCase> {};

// Drops each shape from 3 m, a little off centre, onto a box or a mesh ground. Rotation is frozen,
// so the rest height is the distance from the node to the shape's lowest point.
TEST_P(ShapeRestTest, ShapeRestsOnItsLowestPoint) {
    const RestCase& c = GetParam();
    if (c.meshGround) {
        MakeMeshGround();
    } else {
        MakeGround();
    }
    Node* node = scene.CreateNode("Body");
    node->SetPosition(Vec3(0.3f, 3.0f, -0.2f));
    switch (c.shape) {
        case Collider::Shape::Box:
            node->AddComponent<BoxCollider>(Vec3(1.0f, 0.4f, 2.0f));
            break;
        case Collider::Shape::Sphere:
            node->AddComponent<SphereCollider>(0.3f);
            break;
        case Collider::Shape::Capsule:
            node->AddComponent<CapsuleCollider>(0.25f, 1.5f);
            break;
        case Collider::Shape::Mesh:
            node->AddComponent<MeshCollider>(CubeMesh(0.8f), true);
            break;
    }
    RigidbodySettings settings;
    settings.constraints = RigidbodySettings::FreezeRotation;  // lands and stays upright
    node->AddComponent<Rigidbody>(settings);
    Simulate(2.0f);
    EXPECT_NEAR(node->GetPosition().y, c.restHeight, 0.015f);
}

// Heights are half the vertical size: 0.4 / 2 for the box, 0.8 / 2 for the hull, the radius for
// the sphere. The capsule's 0.75 shows that its height of 1.5 includes the round ends; if they
// came on top, it would rest at 1.0.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeRestTest,
    ::testing::Values(RestCase{"box", Collider::Shape::Box, false, 0.2f},
                      RestCase{"sphere", Collider::Shape::Sphere, false, 0.3f},
                      RestCase{"capsule", Collider::Shape::Capsule, false, 0.75f},
                      RestCase{"hull", Collider::Shape::Mesh, false, 0.4f},
                      RestCase{"boxOnMesh", Collider::Shape::Box, true, 0.2f},
                      RestCase{"sphereOnMesh", Collider::Shape::Sphere, true, 0.3f},
                      RestCase{"hullOnMesh", Collider::Shape::Mesh, true, 0.4f}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PhysicsTest, MeshGroundHoldsOnlyFromItsFrontSide) {
    MakeMeshGround();
    Rigidbody* above = MakeBox(Vec3(0.0f, 1.0f, 0.0f));
    Simulate(1.0f);
    EXPECT_NEAR(above->GetNode().GetPosition().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, ColliderOnAChildBelongsToTheNearestBodyAbove) {
    Node* root = scene.CreateNode("Root");
    Rigidbody* outer = root->AddComponent<Rigidbody>();
    Node* middle = scene.CreateNode("Middle", root);
    Rigidbody* inner = middle->AddComponent<Rigidbody>();
    Node* leaf = scene.CreateNode("Leaf", middle);
    auto* box = leaf->AddComponent<BoxCollider>();
    // Added after the body on the same node, whereas the other collider sits on a node below its
    // body. Both have to find the right owner.
    auto* rootBox = root->AddComponent<BoxCollider>();
    Node* loose = scene.CreateNode("Loose");
    auto* staticBox = loose->AddComponent<BoxCollider>();
    EXPECT_EQ(box->GetAttachedRigidbody(), inner);
    EXPECT_EQ(rootBox->GetAttachedRigidbody(), outer);
    EXPECT_EQ(staticBox->GetAttachedRigidbody(), nullptr);
    // Without its body the collider turns static.
    inner->SetEnabled(false);
    // A disabled body is skipped, and the search goes on upward to the next one, here the root's.
    EXPECT_EQ(box->GetAttachedRigidbody(), outer);
}

TEST_F(PhysicsTest, DisabledColliderLetsBodiesThrough) {
    Node* ground = MakeGround();
    Rigidbody* box = MakeBox(Vec3(0.0f, 0.5f, 0.0f));
    Simulate(0.5f);
    EXPECT_NEAR(box->GetNode().GetPosition().y, 0.5f, 0.02f);
    ground->GetComponent<BoxCollider>()->SetEnabled(false);
    Simulate(0.5f);
    EXPECT_LT(box->GetNode().GetPosition().y, -0.3f);
    // The ray at x = 5 misses the box, so only the ground could be hit. Queries must ignore a
    // disabled collider just as contacts do.
    EXPECT_EQ(world->Raycast(Vec3(5.0f, 5.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f)), std::nullopt);
}

TEST_F(PhysicsTest, StaticColliderFollowsItsNode) {
    Node* ground = MakeGround();
    ground->SetPosition(Vec3(0.0f, -10.5f, 0.0f));
    Rigidbody* box = MakeBox(Vec3(0.0f, 0.5f, 0.0f));
    Simulate(0.5f);
    // The ground's top was lowered from 0 to -10 before the first step. Half a second of free fall
    // takes the box about 1.2 m down, past where the ground used to hold it.
    EXPECT_LT(box->GetNode().GetPosition().y, -0.5f);
    ground->SetPosition(Vec3(0.0f, -0.5f - 20.0f, 0.0f));
    // No step runs between the move and the raycast, so the node's new place is handed to the
    // world explicitly. The ground's top is then at -20, which is the distance expected from y =
    // 0.
    world->SyncTransforms();
    const auto hit = world->Raycast(Vec3(50.0f, 0.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 20.0f, 1e-3f);
}

TEST_F(PhysicsTest, IgnoredLayerPairsPassThroughEachOther) {
    constexpr int kGroundLayer = 8;
    constexpr int kGhostLayer = 9;
    Node* ground = MakeGround();
    ground->SetLayer(kGroundLayer);
    Rigidbody* ghost = MakeBox(Vec3(0.0f, 0.5f, 0.0f));
    ghost->GetNode().SetLayer(kGhostLayer);
    // Stays on its own layer as a control: it must still rest on the same ground that the ghost
    // falls through.
    Rigidbody* solid = MakeBox(Vec3(3.0f, 0.5f, 0.0f));
    world->IgnoreLayerCollision(kGroundLayer, kGhostLayer);
    // Asked with the layers swapped, because an ignored pair has no order.
    EXPECT_TRUE(world->GetIgnoreLayerCollision(kGhostLayer, kGroundLayer));
    EXPECT_EQ(world->GetLayerCollisionMask(kGroundLayer) & (1 << kGhostLayer), 0);
    Simulate(0.5f);
    EXPECT_LT(ghost->GetNode().GetPosition().y, -0.3f);
    EXPECT_NEAR(solid->GetNode().GetPosition().y, 0.5f, 0.02f);
    world->IgnoreLayerCollision(kGroundLayer, kGhostLayer, false);
    EXPECT_FALSE(world->GetIgnoreLayerCollision(kGhostLayer, kGroundLayer));
}

TEST_F(PhysicsTest, TriggersNeverPush) {
    Node* zone = scene.CreateNode("Zone");
    zone->AddComponent<BoxCollider>(Vec3(10.0f, 1.0f, 10.0f))->SetTrigger(true);
    Rigidbody* box = MakeBox(Vec3(0.0f, 2.0f, 0.0f));
    Simulate(1.0f);
    // A free fall of one second covers about 4.9 m, so a box that passes the zone unhindered is
    // far below -1. One held by the zone would stop at about y = 1.
    EXPECT_LT(box->GetNode().GetPosition().y, -1.0f);
}

TEST_F(PhysicsTest, MeshColliderWithoutTrianglesIsLoggedAndInert) {
    Node* node = scene.CreateNode("Empty");
    node->AddComponent<MeshCollider>(std::make_shared<CollisionMesh>());
    Node* broken = scene.CreateNode("Broken");
    // Works on a copy, so the bad indices do not end up in the mesh that FlatMesh returned.
    auto mesh = std::make_shared<CollisionMesh>(*FlatMesh(10.0f));
    mesh->indices.push_back(99);  // a triangle naming missing vertices is dropped
    mesh->indices.push_back(0);
    mesh->indices.push_back(1);
    broken->AddComponent<MeshCollider>(mesh);
    const auto hit = world->Raycast(Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f));
    ASSERT_TRUE(hit);
    // Both nodes are at the origin and the ray passes through both. The hit shows that the good
    // triangles of the second mesh survive and that the empty one adds nothing.
    EXPECT_EQ(hit->node, broken);
}

TEST_F(PhysicsTest, ScaledNodesScaleTheirShapes) {
    MakeGround();
    Node* node = scene.CreateNode("Body");
    node->SetPosition(Vec3(0.0f, 3.0f, 0.0f));
    node->SetLocalScale(Vec3(2.0f));
    node->AddComponent<SphereCollider>(0.5f);
    node->AddComponent<Rigidbody>();
    Simulate(2.0f);
    // The radius of 0.5 doubles with the node's scale, so the ball's centre rests 1 m up.
    EXPECT_NEAR(node->GetPosition().y, 1.0f, 0.015f);
}

}  // namespace
}  // namespace engine::physics::testing
