#include "PhysicsFixture.h"

namespace engine::physics::testing {
namespace {

// A small body flung at a thin wall covers more than the wall's thickness in a step: it
// passes through unless it is swept, and then it stops at the wall.
TEST_F(PhysicsTest, AContinuousBodyCannotPassThroughAThinWall) {
    world->SetGravity(Vec3(0.0f));
    for (bool continuous : {false, true}) {
        SCOPED_TRACE(continuous ? "swept" : "not swept");
        Node* wall = scene.CreateNode("Wall");
        wall->SetPosition(Vec3(5.0f, 0.0f, 0.0f));
        wall->AddComponent<BoxCollider>(Vec3(0.1f, 4.0f, 4.0f));
        Rigidbody* ball = MakeBox(Vec3(0.0f), Vec3(0.2f));
        RigidbodySettings settings = ball->GetSettings();
        settings.continuousCollision = continuous;
        ball->SetSettings(settings);
        ball->SetVelocity(Vec3(60.0f, 0.0f, 0.0f));
        Simulate(0.5f);
        if (continuous) {
            EXPECT_LT(ball->GetPosition().x, 5.0f);
            EXPECT_GT(ball->GetPosition().x, 4.5f);
            EXPECT_LT(ball->GetVelocity().x, 1.0f);
        } else {
            EXPECT_GT(ball->GetPosition().x, 20.0f);
        }
        scene.Destroy(wall);
        scene.Destroy(&ball->GetNode());
        Simulate(StepTime());
    }
}

}  // namespace
}  // namespace engine::physics::testing
