#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/vehicles/BikeControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

namespace openmoto::testing {

/// A flat street and a bike rig of plain nodes (wheel radius 0.3, wheelbase 1.4 m) under a
/// BikeControl whose controls come from `input`; each frame is one physics step of 0.02 s.
class BikeControlTest : public ::testing::Test {
public:
    using Node = engine::Node;

    static constexpr float kStep = 0.02f;
    static constexpr float kRideHeight = 0.4f;
    // Heavy against the 1000 kg wheels, whose spin inertia the body has to carry.
    static constexpr float kBodyMass = 1000.0f;

    /// Builds the street and the bike; `tune` may change its settings before it wakes.
    void Build(const std::function<void(BikeControl&)>& tune = {}) {
        BuildStreet();
        bike = scene.CreateNode("Bike");
        bike->SetActive(false);
        bike->SetPosition(engine::Vec3(0.0f, kRideHeight, 0.0f));
        control = BuildRig(*bike, tune);
        body = bike->GetComponent<engine::physics::Rigidbody>();
        bike->SetActive(true);
    }

    void BuildStreet() {
        Node* ground = scene.CreateNode("Street");
        ground->SetTag("street");
        ground->AddComponent<engine::physics::MeshCollider>(StreetMesh());
    }

    /// The bike's nodes, body and controller under `root`, which must not be awake yet.
    BikeControl* BuildRig(Node& root, const std::function<void(BikeControl&)>& tune = {}) {
        Node* mainBody = scene.CreateNode("MainBody", &root);
        Node* shell = scene.CreateNode("Shell", mainBody);
        shell->SetLocalPosition(engine::Vec3(0.0f, 0.45f, 0.0f));
        shell->AddComponent<engine::physics::BoxCollider>(engine::Vec3(0.3f, 0.5f, 1.4f));
        Node* steer = scene.CreateNode("BikeSteer", mainBody);
        steer->SetLocalPosition(engine::Vec3(0.0f, 0.7f, 0.6f));
        Node* axleFront = scene.CreateNode("AxleFront", &root);
        axleFront->SetLocalPosition(engine::Vec3(0.0f, 0.0f, 0.7f));
        Node* wheelFront = scene.CreateNode("WheelFront", axleFront);
        Node* axleBack = scene.CreateNode("AxleBack", &root);
        axleBack->SetLocalPosition(engine::Vec3(0.0f, 0.0f, -0.7f));
        Node* wheelBack = scene.CreateNode("WheelBack", axleBack);

        engine::physics::RigidbodySettings settings;
        settings.mass = kBodyMass;
        root.AddComponent<engine::physics::Rigidbody>(settings);
        auto* rig = root.AddComponent<BikeControl>();
        rig->BikeWheels.Wheels = {wheelFront, wheelBack, axleFront, axleBack};
        rig->BikeSettings.MainBody = mainBody;
        rig->BikeSettings.BikeSteer = steer;
        rig->Hooks.ReadInputs = [this] { return input; };
        if (tune) {
            tune(*rig);
        }
        return rig;
    }

    /// A flat road 200 m wide from z = -2 km to 18 km, in 100 m tiles (a single huge box
    /// would make the wheels' rays miss it).
    static std::shared_ptr<engine::physics::CollisionMesh> StreetMesh() {
        auto mesh = std::make_shared<engine::physics::CollisionMesh>();
        constexpr int kTiles = 200;
        for (int i = 0; i <= kTiles; ++i) {
            const float z = -2000.0f + 100.0f * static_cast<float>(i);
            mesh->vertices.push_back(engine::Vec3(-100.0f, 0.0f, z));
            mesh->vertices.push_back(engine::Vec3(100.0f, 0.0f, z));
        }
        for (uint32_t i = 0; i < kTiles; ++i) {
            const uint32_t a = 2 * i;
            // Clockwise seen from above: the front faces up.
            mesh->indices.insert(mesh->indices.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
        }
        return mesh;
    }

    /// An audio source on a child of the bike, for the sound slots.
    engine::audio::AudioSource* AddSource(const char* name) {
        Node* node = scene.CreateNode(name, bike);
        return node->AddComponent<engine::audio::AudioSource>();
    }

    void Frame() {
        clock.Advance(kStep);
        scene.RunFrame();
    }

    void Run(float seconds) {
        const int frames = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < frames; ++i) {
            Frame();
        }
    }

    /// Runs until `done` holds or `seconds` pass; false on the time-out.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        const int frames = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < frames; ++i) {
            if (done()) {
                return true;
            }
            Frame();
        }
        return done();
    }

    engine::physics::WheelCollider& FrontWheel() { return *control->Wheels[0].Collider; }
    engine::physics::WheelCollider& RearWheel() { return *control->Wheels[1].Collider; }
    /// m/s along the bike's heading; negative while rolling backwards.
    float ForwardVelocity() const { return glm::dot(body->GetVelocity(), bike->GetForward()); }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::physics::PhysicsWorld world{scene};
    Node* bike = nullptr;
    engine::physics::Rigidbody* body = nullptr;
    BikeControl* control = nullptr;
    BikeControl::Inputs input;
};

}  // namespace openmoto::testing
