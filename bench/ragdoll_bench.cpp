// The rider's ragdoll tumbling on the test ground: the cost of one physics step while it is
// thrown at the wall and rolls over the asphalt. Reports the median and the 99th percentile
// of the step time in microseconds.

#include "../tests/game/vehicles/RiderSkeleton.h"
#include "BenchStats.h"

#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/Ragdoll.h"
#include "game/vehicles/TestGround.h"

#include <algorithm>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using engine::Node;
using engine::Vec3;

constexpr float kStep = 0.02f;
// Each throw tumbles for two seconds before the next rider is thrown.
constexpr int kStepsPerThrow = 100;

void BM_StepTumblingRagdoll(benchmark::State& state) {
    engine::ManualClock clock;
    engine::Scene scene(&clock);
    scene.GetLayers().SetName(9, "Player");
    engine::physics::PhysicsWorld world(scene);
    Node* root = scene.CreateNode("TestGround");
    root->SetActive(false);
    const openmoto::TestGround ground =
        openmoto::TestGround::Build(*root, openmoto::TestGround::View::Overview);
    root->SetActive(true);
    scene.DestroyImmediate(ground.Bike.Root.Get());

    Node* rider = nullptr;
    int throws = 0;
    int step = kStepsPerThrow;
    std::vector<double> samples;
    for (auto _ : state) {
        if (step == kStepsPerThrow) {
            if (rider != nullptr) {
                scene.DestroyImmediate(rider);
            }
            const float z = 6.0f + static_cast<float>(throws % 5) * 3.0f;
            rider = openmoto::testing::MakeRiderSkeleton(scene, Vec3(-8.0f, 0.3f, z));
            rider->SetRotation(engine::math::AngleAxis(-90.0f, Vec3(0, 1, 0)));
            openmoto::testing::PoseRiding(*rider);
            openmoto::Ragdoll* ragdoll = openmoto::Ragdoll::Build(*rider);
            ragdoll->SetActive(true);
            ragdoll->Launch(Vec3(-25.0f, 1.0f, 2.0f), Vec3(0.0f, 1.0f, 3.0f));
            ++throws;
            step = 0;
        }
        const auto start = std::chrono::steady_clock::now();
        world.Step(kStep);
        const auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        ++step;
    }
    openmoto::bench::ReportMedianAndP99(state, samples);
}
BENCHMARK(BM_StepTumblingRagdoll)->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace
