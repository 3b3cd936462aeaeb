// Cost of one frame's animation stage for the rider: the riding controller's blends (speed,
// steering lean, wheelie, ground switch) over the 17-bone rider, then two-bone IK of both
// hands and feet onto pins of a moving, steering bike. Reports the median and the 99th
// percentile in microseconds besides Google Benchmark's mean.

#include "BenchStats.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/IKListener.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/math/Quaternion.h"
#include "game/vehicles/RiderModel.h"

#include <algorithm>
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace engine;
using engine::anim::Animator;
using engine::anim::IKGoal;

/// Pins all four limbs, as the rider's feed does at speed.
class PinAll : public Copyable<PinAll>, public anim::IKListener {
public:
    std::array<Node*, 4> pins{};
    void OnAnimatorIK(Animator& animator) override {
        for (size_t g = 0; g < pins.size(); ++g) {
            const auto goal = static_cast<IKGoal>(g);
            animator.SetIKPosition(goal, pins[g]->GetPosition());
            animator.SetIKRotation(goal, pins[g]->GetRotation());
            animator.SetIKPositionWeight(goal, 1.0f);
            animator.SetIKRotationWeight(goal, 1.0f);
        }
    }
};

struct RiderWorld {
    explicit RiderWorld(bool withIK) {
        bike = scene.CreateNode("Bike");
        steer = scene.CreateNode("BikeSteer", bike);
        steer->SetLocalPosition(Vec3(0.0f, 1.0f, 0.4f));
        const openmoto::RiderModel rider = openmoto::BuildRiderModel(*bike);
        rider.Root->SetLocalPosition(Vec3(0.0f, 0.1f, -0.26f));
        animator = rider.Root->AddComponent<Animator>(anim::AnimatorController::Load(
            std::string(OPENMOTO_CONTENT_DIR) + "/riders/rider.json"));
        if (withIK) {
            auto* pins = rider.Root->AddComponent<PinAll>();
            const Vec3 at[] = {{-0.17f, 0.52f, -0.35f},  // LeftFoot, on the bike
                               {0.17f, 0.52f, -0.35f},   // RightFoot
                               {-0.29f, 0.13f, -0.17f},  // LeftHand, on the bars
                               {0.29f, 0.13f, -0.17f}};  // RightHand
            for (size_t g = 0; g < 4; ++g) {
                Node* pin = scene.CreateNode("Pin", g < 2 ? bike : steer);
                pin->SetLocalPosition(at[g]);
                pins->pins[g] = pin;
            }
        }
    }

    /// One frame: the bike moves on and steers, the parameters change, the stage runs.
    void Frame() {
        const float t = static_cast<float>(frame++) * 0.02f;
        bike->SetPosition(Vec3(0.0f, 0.0f, t * 20.0f));
        bike->SetRotation(math::Euler(0.0f, 0.0f, 20.0f * std::sin(t)));
        steer->SetLocalRotation(math::Euler(0.0f, 15.0f * std::sin(t * 1.3f), 0.0f));
        animator->SetFloat("speed", 60.0f + 50.0f * std::sin(t * 0.7f));
        animator->SetFloat("right", std::sin(t));
        animator->SetFloat("wheelie", std::sin(t * 0.3f));
        animator->SetBool("grounded", (frame / 100) % 5 != 0);
        animator->Evaluate(0.02f);
    }

    ManualClock clock;
    Scene scene{&clock};
    Node* bike = nullptr;
    Node* steer = nullptr;
    Animator* animator = nullptr;
    int frame = 0;
};

void Measure(benchmark::State& state, bool withIK) {
    RiderWorld world(withIK);
    for (int i = 0; i < 50; ++i) {
        world.Frame();
    }
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.Frame();
        const auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    openmoto::bench::ReportMedianAndP99(state, samples);
    benchmark::DoNotOptimize(world.animator->FindBone("HandL")->GetPosition());
}

void BM_RiderPoseAndIK(benchmark::State& state) {
    Measure(state, true);
}
BENCHMARK(BM_RiderPoseAndIK)->Unit(benchmark::kMicrosecond)->Iterations(20000);

void BM_RiderPoseOnly(benchmark::State& state) {
    Measure(state, false);
}
BENCHMARK(BM_RiderPoseOnly)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace
