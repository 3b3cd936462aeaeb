/*
 * Runs one scripted scene twice from scratch and requires both runs to match bit for bit.
 * RunScript builds the ground, car, crates and sweeper, then drives them with inputs that depend
 * only on the step number. After each frame it folds the state of the bodies and wheels into a
 * hash through Mix. Any difference along the way, even one that later evens out, should therefore
 * change the returned value.
 */
#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine::physics::testing {
namespace {

uint64_t Mix(uint64_t hash, float value) {
    uint32_t bits = 0;
    // Hashes the raw bits, so even a difference in the last digit counts. The multiplication makes
    // the order of values matter, and unsigned overflow simply wraps.
    std::memcpy(&bits, &value, sizeof bits);
    return (hash ^ bits) * 1099511628211ull;
}

uint64_t Mix(uint64_t hash, const Vec3& v) {
    return Mix(Mix(Mix(hash, v.x), v.y), v.z);
}

/// 30 s of a car driven by a script over a bumpy mesh among falling boxes and a kinematic
/// sweeper; returns a hash of every body's state after every step.
uint64_t RunScript(float dt) {
    // Everything is local, so a second run inherits nothing from the first. The clock is declared
    // before the scene that points to it, and the scene before the world, so that each outlives
    // its user.
    ManualClock clock;
    Scene scene(&clock);
    scene.GetTime().SetFixedDeltaTime(dt);
    PhysicsWorld world(scene);

    auto mesh = std::make_shared<CollisionMesh>();
    constexpr int kCells = 40;
    constexpr float kCell = 8.0f;
    for (int z = 0; z <= kCells; ++z) {
        for (int x = 0; x <= kCells; ++x) {
            const float height = 0.15f * std::sin(0.7f * static_cast<float>(x)) *
                                 std::cos(0.5f * static_cast<float>(z));
            // 41 by 41 vertices, 8 m apart and centred on the origin, make a field 320 m wide
            // whose bumps stay within 0.15 m.
            mesh->vertices.emplace_back((static_cast<float>(x) - kCells / 2) * kCell, height,
                                        (static_cast<float>(z) - kCells / 2) * kCell);
        }
    }
    for (uint32_t z = 0; z < kCells; ++z) {
        for (uint32_t x = 0; x < kCells; ++x) {
            const uint32_t a = z * (kCells + 1) + x;
            const uint32_t b = a + kCells + 1;
            // A row holds 41 vertices, so the first cell has a = 0 and b = 41 and gives the
            // triangles 0, 41, 42 and 0, 42, 1. Both are wound so that the cross product of their
            // edges points up; reversing one would turn its face down.
            mesh->indices.insert(mesh->indices.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    }
    scene.CreateNode("Ground")->AddComponent<MeshCollider>(mesh);

    Node* car = scene.CreateNode("Car");
    car->SetPosition(Vec3(0.0f, 1.0f, 0.0f));
    Node* shell = scene.CreateNode("Shell", car);
    shell->SetLocalPosition(Vec3(0.0f, 0.3f, 0.0f));
    shell->AddComponent<BoxCollider>(Vec3(1.2f, 0.4f, 3.0f));
    RigidbodySettings carSettings;
    carSettings.mass = 300.0f;
    Rigidbody* carBody = car->AddComponent<Rigidbody>(carSettings);
    carBody->SetCenterOfMass(Vec3(0.0f, -0.2f, 0.0f));  // low, as vehicles set it
    std::vector<WheelCollider*> wheels;
    WheelSettings wheelSettings;
    wheelSettings.radius = 0.3f;
    // The order matters: the drive loop steers wheels 0 and 1, at the front, and powers 2 and 3,
    // at the back.
    for (const Vec3& place : {Vec3(-0.8f, 0.0f, 1.2f), Vec3(0.8f, 0.0f, 1.2f),
                              Vec3(-0.8f, 0.0f, -1.2f), Vec3(0.8f, 0.0f, -1.2f)}) {
        Node* node = scene.CreateNode("Wheel", car);
        node->SetLocalPosition(place);
        wheels.push_back(node->AddComponent<WheelCollider>(wheelSettings));
    }

    // The car takes index 0 and the crates 1 to 12. The explosion code below relies on this.
    std::vector<Rigidbody*> bodies{carBody};
    for (int i = 0; i < 12; ++i) {
        Node* node = scene.CreateNode("Crate");
        // Four crates to a row, each 1.5 m higher than the last, so they land at different times.
        // Their x runs from -25 to -16, within the sweeper's range.
        node->SetPosition(Vec3(static_cast<float>(i % 4) * 3.0f - 25.0f, 2.0f + 1.5f * i,
                               8.0f + static_cast<float>(i / 4) * 2.0f));
        node->SetEulerAngles(Vec3(10.0f * i, 20.0f * i, 0.0f));
        if (i % 2 == 0) {
            node->AddComponent<BoxCollider>(Vec3(0.8f));
        } else {
            node->AddComponent<SphereCollider>(0.4f);
        }
        bodies.push_back(node->AddComponent<Rigidbody>());
    }
    Node* sweeperNode = scene.CreateNode("Sweeper");
    sweeperNode->SetPosition(Vec3(-20.0f, 0.5f, 10.0f));
    sweeperNode->AddComponent<BoxCollider>(Vec3(1.0f, 1.0f, 6.0f));
    RigidbodySettings kinematic;
    kinematic.isKinematic = true;
    Rigidbody* sweeper = sweeperNode->AddComponent<Rigidbody>(kinematic);

    uint64_t hash = 1469598103934665603ull;
    // Gives 1500 steps at 0.02 s and 600 at 0.05 s. Rounding keeps an inexact quotient from
    // dropping the last step.
    const int steps = static_cast<int>(std::lround(30.0f / dt));
    for (int step = 0; step < steps; ++step) {
        // Computed from the step index rather than summed up, so rounding errors do not pile up in
        // the script's time.
        const float t = static_cast<float>(step) * dt;
        const float throttle = t < 10.0f ? 150.0f : (t < 20.0f ? -100.0f : 80.0f);
        for (size_t i = 0; i < wheels.size(); ++i) {
            wheels[i]->SetMotorTorque(i >= 2 ? throttle : 0.0f);
            wheels[i]->SetBrakeTorque(t > 25.0f ? 400.0f : 0.0f);
            wheels[i]->SetSteerAngle(i < 2 ? 10.0f * std::sin(0.4f * t) : 0.0f);
        }
        if (step % 100 == 50) {
            // Fires at steps 50, 150, 250 and so on. Step 50 picks crate 1 and step 150 crate 2,
            // and after crate 12 it starts over. The + 1 keeps the car itself from being chosen.
            bodies[static_cast<size_t>(step / 100 % 12 + 1)]->AddExplosionForce(
                800.0f, carBody->GetPosition(), 15.0f, 1.0f);
        }
        // Swings between x = -26 and x = -14. Like the wheel inputs, the move is set before the
        // frame runs so that this frame's step sees it.
        sweeper->MovePosition(Vec3(6.0f * std::sin(0.3f * t) - 20.0f, 0.5f, 10.0f));
        clock.Advance(dt);
        scene.RunFrame();
        for (Rigidbody* body : bodies) {
            hash = Mix(Mix(Mix(hash, body->GetPosition()), body->GetVelocity()),
                       body->GetAngularVelocity());
        }
        for (WheelCollider* wheel : wheels) {
            // Wheel spin and suspension travel are not part of any body's pose or velocity, so
            // they are hashed separately.
            hash = Mix(Mix(hash, wheel->GetRpm()), wheel->GetCompression());
        }
    }
    // The run went somewhere: the car moved and stayed on its wheels.
    EXPECT_GT(glm::length(carBody->GetPosition() - Vec3(0.0f, 1.0f, 0.0f)), 5.0f);
    // Up to about 37 degrees of tilt passes. Without these two checks, a scene in which nothing
    // happened would also give equal hashes.
    EXPECT_GT(carBody->GetNode().GetUp().y, 0.8f);
    return hash;
}

TEST(DeterminismTest, SameScriptGivesBitIdenticalStates) {
    for (float dt : {0.02f, 0.05f}) {
        // The runs are compared with each other, not with a stored hash, so a deliberate change to
        // the simulation does not break the test.
        EXPECT_EQ(RunScript(dt), RunScript(dt)) << "step " << dt;
    }
}

}  // namespace
}  // namespace engine::physics::testing
