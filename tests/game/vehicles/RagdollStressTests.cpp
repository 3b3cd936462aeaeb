#include "RiderSkeleton.h"

#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/Ragdoll.h"
#include "game/vehicles/TestGround.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace openmoto {
namespace {

using engine::Node;
using engine::Vec3;

constexpr float kMphToMetresPerSecond = 0.44704f;

// 200 riders thrown at random speeds up to 120 mph, from random heights and headings and in
// random poses of the body, at the test ground's asphalt and wall (the wall's face is at
// x = -18, from z = 0 to 24). Each tumbles for 5 s; every body must stay a number and within
// 100 m of where it was thrown.
TEST(RagdollStress, TwoHundredCrashesIntoTheGroundAndTheWallStayInOnePlace) {
    engine::ManualClock clock;
    engine::Scene scene(&clock);
    scene.GetLayers().SetName(9, "Player");
    engine::physics::PhysicsWorld world(scene);
    // Built asleep, as a scene load does, so the bike wakes complete.
    Node* root = scene.CreateNode("TestGround");
    root->SetActive(false);
    const TestGround ground = TestGround::Build(*root, TestGround::View::Overview);
    root->SetActive(true);
    // Only the ground and the wall matter here; the parked bike would only cost time.
    scene.DestroyImmediate(ground.Bike.Root.Get());

    std::mt19937 random(20240611u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto range = [&](float from, float to) { return from + (to - from) * unit(random); };
    int worst = 0;
    float farthest = 0.0f;
    for (int crash = 0; crash < 200; ++crash) {
        SCOPED_TRACE(::testing::Message() << "crash " << crash);
        const Vec3 at(range(-14.0f, -8.0f), range(0.0f, 1.0f), range(6.0f, 18.0f));
        Node* rider = testing::MakeRiderSkeleton(scene, Vec3(0.0f));
        // Facing anywhere, tipped up to 90 degrees about a level axis.
        const float tilt = range(0.0f, 90.0f);
        const float tiltAxis = range(0.0f, 360.0f);
        const Vec3 level(std::cos(tiltAxis), 0.0f, std::sin(tiltAxis));
        rider->SetRotation(engine::math::AngleAxis(tilt, level) *
                           engine::math::AngleAxis(range(-180.0f, 180.0f), Vec3(0, 1, 0)));
        testing::PoseRiding(*rider);
        rider->SetPosition(at - (rider->Find("Pelvis")->GetPosition() - rider->GetPosition()));
        Ragdoll* ragdoll = Ragdoll::Build(*rider);
        ASSERT_NE(ragdoll, nullptr);
        // Toward the wall, up to 30 degrees either side, level or down into the asphalt; too
        // steep a rise would carry the rider over the 2.5 m wall.
        const float speed = range(0.0f, 120.0f) * kMphToMetresPerSecond;
        const float heading = glm::radians(range(-30.0f, 30.0f));
        const Vec3 direction =
            glm::normalize(Vec3(-std::cos(heading), range(-0.3f, 0.04f), std::sin(heading)));
        const Vec3 spin(range(-5.0f, 5.0f), range(-5.0f, 5.0f), range(-5.0f, 5.0f));
        ragdoll->SetActive(true);
        ragdoll->Launch(direction * speed, spin);
        for (int step = 0; step < 250; ++step) {
            clock.Advance(0.02f);
            scene.RunFrame();
        }
        int bad = 0;
        for (const auto* body : rider->GetComponentsInChildren<engine::physics::Rigidbody>()) {
            const Vec3 p = body->GetPosition();
            const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
            const float away = finite ? glm::length(p - at) : INFINITY;
            farthest = std::max(farthest, away);
            if (!finite || away > 100.0f) {
                ++bad;
                ADD_FAILURE() << body->GetNode().GetName() << " at " << p.x << ", " << p.y << ", "
                              << p.z << " after a throw at " << speed << " m/s";
            }
        }
        worst = std::max(worst, bad);
        scene.Destroy(rider);
        clock.Advance(0.02f);
        scene.RunFrame();
        if (bad > 0) {
            break;
        }
    }
    EXPECT_EQ(worst, 0);
    RecordProperty("FarthestMetres", static_cast<int>(farthest));
}

}  // namespace
}  // namespace openmoto
