// Cost of one physics step: a two-wheeled body (the player's bike) on a ground mesh, alone
// and among 300 moving kinematic boxes (traffic). Reports the median and the 99th percentile
// of the step time in microseconds besides Google Benchmark's mean.

#include "BenchStats.h"

#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

#include <algorithm>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace engine;
using namespace engine::physics;

// Builds a small world with a bumpy ground, a driven two-wheeled body and an optional grid of
// moving boxes, then times its steps one by one. MeasureSteps constructs a BikeWorld for the given
// box count, and the constructor already runs 50 steps, so timing does not start from the initial
// drop. The loop keeps stepping that same world, so a sample continues from the state the previous
// one left. kStep sets both the physics step and the boxes' displacement, which holds their speed
// at 10 m/s.
constexpr float kStep = 0.02f;

std::shared_ptr<CollisionMesh> GroundMesh() {
    // 100 × 100 cells of 10 m: a map-sized road surface of 20 000 triangles.
    auto mesh = std::make_shared<CollisionMesh>();
    constexpr int kCells = 100;
    constexpr float kCell = 10.0f;
    for (int z = 0; z <= kCells; ++z) {
        for (int x = 0; x <= kCells; ++x) {
            // Centres the grid on the origin: x = 0 gives (0 - 50) * 10 = -500 and x = 100 gives
            // 500. The sine moves heights by at most 5 cm, so the ground is not one flat plane.
            mesh->vertices.emplace_back((static_cast<float>(x) - kCells / 2) * kCell,
                                        0.05f * std::sin(static_cast<float>(x * 7 + z * 3)),
                                        (static_cast<float>(z) - kCells / 2) * kCell);
        }
    }
    for (uint32_t z = 0; z < kCells; ++z) {
        for (uint32_t x = 0; x < kCells; ++x) {
            // A row holds 101 vertices, so b is the vertex one row after a. Cell x = 2, z = 1 has
            // a = 103 and b = 204, giving triangles 103, 204, 205 and 103, 205, 104, both wound
            // the same way.
            const uint32_t a = z * (kCells + 1) + x;
            const uint32_t b = a + kCells + 1;
            mesh->indices.insert(mesh->indices.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    }
    return mesh;
}

struct BikeWorld {
    explicit BikeWorld(int kinematicBoxes) {
        scene.CreateNode("Ground")->AddComponent<MeshCollider>(GroundMesh());
        Node* bike = scene.CreateNode("Bike");
        bike->SetPosition(Vec3(0.0f, 0.5f, 0.0f));
        Node* frame = scene.CreateNode("Frame", bike);
        frame->SetLocalPosition(Vec3(0.0f, 0.4f, 0.0f));
        frame->AddComponent<BoxCollider>(Vec3(0.4f, 0.6f, 1.8f));
        RigidbodySettings settings;
        settings.mass = 250.0f;
        // Both wheels lie at x = 0, so nothing props the body up sideways; freezing rotation about
        // z keeps it from falling over.
        settings.constraints = RigidbodySettings::FreezeRotationZ;
        body = bike->AddComponent<Rigidbody>(settings);
        body->SetCenterOfMass(Vec3(0.0f, -0.6f, 0.0f));
        WheelSettings wheel;
        wheel.radius = 0.3f;
        wheel.mass = 1000.0f;
        wheel.suspensionDistance = 0.2f;
        wheel.suspensionSpring = JointSpring{3500.0f, 4000.0f, 0.5f};
        // The wheel at +0.7 must come first: the torque and steering lines below pick wheels by
        // index.
        for (float z : {0.7f, -0.7f}) {
            Node* node = scene.CreateNode("Wheel", bike);
            node->SetLocalPosition(Vec3(0.0f, 0.0f, z));
            wheels.push_back(node->AddComponent<WheelCollider>(wheel));
        }
        wheels[1]->SetMotorTorque(120.0f);
        wheels[0]->SetSteerAngle(5.0f);
        RigidbodySettings kinematic;
        kinematic.isKinematic = true;
        for (int i = 0; i < kinematicBoxes; ++i) {
            Node* node = scene.CreateNode("Car");
            // Twenty boxes to a row: box 45 has column 5 and row 2, so it starts at x = -100, z =
            // -140.
            node->SetPosition(Vec3(static_cast<float>(i % 20) * 20.0f - 200.0f, 0.8f,
                                   static_cast<float>(i / 20) * 25.0f - 190.0f));
            node->AddComponent<BoxCollider>(Vec3(1.8f, 1.5f, 4.2f));
            traffic.push_back(node->AddComponent<Rigidbody>(kinematic));
        }
        for (int i = 0; i < 50; ++i) {
            Step();  // settle before measuring
        }
    }

    void Step() {
        for (Rigidbody* car : traffic) {
            car->MovePosition(car->GetPosition() + Vec3(0.0f, 0.0f, 10.0f * kStep));
        }
        world.Step(kStep);
    }

    // Declaration order matters: the scene takes the clock's address and the world takes the
    // scene, so both must outlive what is built on them.
    ManualClock clock;
    Scene scene{&clock};
    PhysicsWorld world{scene};
    Rigidbody* body = nullptr;
    std::vector<WheelCollider*> wheels;
    std::vector<Rigidbody*> traffic;
};

void MeasureSteps(benchmark::State& state, int kinematicBoxes) {
    BikeWorld bikeWorld(kinematicBoxes);
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bikeWorld.Step();
        const auto end = std::chrono::steady_clock::now();
        // Only Step, including the moves of the boxes, lies between the two readings; growth of
        // this vector counts in Google Benchmark's mean but not in the samples.
        samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    openmoto::bench::ReportMedianAndP99(state, samples);
    benchmark::DoNotOptimize(bikeWorld.body->GetPosition());
}

void BM_StepBikeOnGroundMesh(benchmark::State& state) {
    MeasureSteps(state, 0);
}
BENCHMARK(BM_StepBikeOnGroundMesh)->Unit(benchmark::kMicrosecond)->Iterations(5000);

void BM_StepBikeAmong300KinematicBoxes(benchmark::State& state) {
    MeasureSteps(state, 300);
}
BENCHMARK(BM_StepBikeAmong300KinematicBoxes)->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace
