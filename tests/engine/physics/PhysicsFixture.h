#pragma once

#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace engine::physics::testing {

/// A scene with a physics world, run frame by frame on a manual clock so that each frame is
/// exactly one physics step.
class PhysicsTest : public ::testing::Test {
protected:
    void SetStep(float dt) { scene.GetTime().SetFixedDeltaTime(dt); }
    float StepTime() const { return scene.GetTime().GetFixedDeltaTime(); }

    /// Runs whole frames of one physics step each for `seconds`.
    void Simulate(float seconds) {
        const float dt = StepTime();
        const int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames; ++i) {
            clock.Advance(dt);
            scene.RunFrame();
        }
    }

    /// A static box whose top face is at y = `top`, 200 m across.
    Node* MakeGround(float top = 0.0f) {
        Node* node = scene.CreateNode("Ground");
        node->SetPosition(Vec3(0.0f, top - 0.5f, 0.0f));
        node->AddComponent<BoxCollider>(Vec3(200.0f, 1.0f, 200.0f));
        return node;
    }

    /// A flat square of two triangles facing up at y = `height`, `size` metres across.
    static std::shared_ptr<CollisionMesh> FlatMesh(float size, float height = 0.0f) {
        auto mesh = std::make_shared<CollisionMesh>();
        const float h = size * 0.5f;
        mesh->vertices = {{-h, height, -h}, {-h, height, h}, {h, height, h}, {h, height, -h}};
        // Clockwise seen from above: the front faces up.
        mesh->indices = {0, 1, 2, 0, 2, 3};
        return mesh;
    }

    Node* MakeMeshGround(float size = 400.0f) {
        Node* node = scene.CreateNode("MeshGround");
        node->AddComponent<MeshCollider>(FlatMesh(size));
        return node;
    }

    /// A dynamic box body of `size` with its centre at `position`.
    Rigidbody* MakeBox(const Vec3& position, const Vec3& size = Vec3(1.0f), float mass = 1.0f) {
        Node* node = scene.CreateNode("Box");
        node->SetPosition(position);
        node->AddComponent<BoxCollider>(size);
        RigidbodySettings settings;
        settings.mass = mass;
        return node->AddComponent<Rigidbody>(settings);
    }

    ManualClock clock;
    Scene scene{&clock};
    std::unique_ptr<PhysicsWorld> world = std::make_unique<PhysicsWorld>(scene);
};

}  // namespace engine::physics::testing
