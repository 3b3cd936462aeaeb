// Frame cost of the scene runtime: dispatching Update to many components, and reading world
// positions deep in a hierarchy whose root moves every frame (a vehicle's wheels and rider).

#include "engine/core/Clock.h"
#include "engine/core/Scene.h"

#include <benchmark/benchmark.h>

namespace {

class Spinner : public engine::Copyable<Spinner> {
public:
    void Update() override { angle += GetTime().GetDeltaTime(); }
    float angle = 0.0f;
};

class Idle : public engine::Copyable<Idle> {};

void BM_UpdateDispatch(benchmark::State& state) {
    engine::ManualClock clock;
    engine::Scene scene(&clock);
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        engine::Node* node = scene.CreateNode("n");
        node->AddComponent<Spinner>();
        node->AddComponent<Idle>();  // no callbacks: must cost nothing per frame
    }
    for (auto _ : state) {
        clock.Advance(1.0 / 60.0);
        scene.RunFrame();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_UpdateDispatch)->Arg(1000)->Arg(10000);

void BM_WorldPositionTenDeep(benchmark::State& state) {
    engine::ManualClock clock;
    engine::Scene scene(&clock);
    engine::Node* root = scene.CreateNode("root");
    engine::Node* leaf = root;
    for (int depth = 0; depth < 10; ++depth) {
        leaf = scene.CreateNode("child", leaf);
        leaf->SetLocalPosition(engine::Vec3(0.0f, 0.5f, 1.0f));
        leaf->SetLocalEulerAngles(engine::Vec3(0.0f, 10.0f, 0.0f));
    }
    float x = 0.0f;
    for (auto _ : state) {
        x += 0.01f;
        root->SetPosition(engine::Vec3(x, 0.0f, 0.0f));
        benchmark::DoNotOptimize(leaf->GetPosition());
        benchmark::DoNotOptimize(leaf->GetForward());
    }
}
BENCHMARK(BM_WorldPositionTenDeep);

}  // namespace
