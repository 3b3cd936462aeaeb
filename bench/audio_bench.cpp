// Cost of the audio service per frame (state only, and with the engine's own mix as for a
// recording) and of making clips from the catalogue.

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSink.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/synth/ClipLibrary.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

// Takes the mixed samples and drops them, so the benchmark pays for the mix but not for storing
// it. `DoNotOptimize` makes the data count as used.
class NullSink final : public engine::audio::AudioSink {
public:
    void Write(std::span<const float> samples) override {
        benchmark::DoNotOptimize(samples.data());
    }
};

/// One 60 Hz frame with `range(0)` looping 3D sounds; `range(1)` = 1 mixes them.
void BM_AudioFrame(benchmark::State& state) {
    engine::log::SetStderrLevel(engine::log::Level::Warning);
    engine::ManualClock clock;
    engine::Scene scene(&clock);
    engine::audio::AudioSystem audio(scene, engine::audio::CreateNullAudioDevice());
    NullSink sink;
    if (state.range(1) != 0) {
        audio.SetSink(&sink);
    }
    // One second of a mono sine at 0.05 radians per sample, about 351 Hz, made once and given to
    // every source.
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    }
    const auto clip = engine::audio::AudioClip::Create("tone", 44100, 1, tone);
    for (int i = 0; i < state.range(0); ++i) {
        auto* source = scene.CreateNode("car")->AddComponent<engine::audio::AudioSource>();
        source->GetNode().SetPosition({static_cast<float>(i), 0.0f, 10.0f});
        source->SetClip(clip);
        // The clip lasts only about a second, so without looping the sources would run out during
        // the measurement and later frames would cost less.
        source->SetLoop(true);
        source->SetSpatialBlend(1.0f);
        // Pitches run from 0.8 to 1.19 and repeat after 40 sources, so with 200 sources five share
        // each pitch.
        source->SetPitch(0.8f + 0.01f * static_cast<float>(i % 40));
        source->Play();
    }
    for (auto _ : state) {
        // The clock moves by hand, so each iteration is exactly one 60 Hz frame of game time
        // however fast the machine runs.
        clock.Advance(1.0 / 60.0);
        scene.RunFrame();
    }
    state.SetLabel(state.range(1) != 0 ? "mixed" : "state only");
}
// The first number is the count of sources, the second switches the mix on.
BENCHMARK(BM_AudioFrame)->Args({16, 0})->Args({200, 0})->Args({16, 1})->Args({200, 1});

// A new library is built in each iteration, so a clip made earlier cannot be reused. The time
// therefore includes `BuiltIn()` as well as the clip.
void BM_BuildClip(benchmark::State& state, const std::string& name) {
    engine::log::SetStderrLevel(engine::log::Level::Warning);
    for (auto _ : state) {
        engine::audio::synth::ClipLibrary library = engine::audio::synth::ClipLibrary::BuiltIn();
        benchmark::DoNotOptimize(library.Get(name));
    }
}
BENCHMARK_CAPTURE(BM_BuildClip, Select, std::string("Select"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildClip, IdleEngine, std::string("IdleEngine"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildClip, MenuMusic, std::string("MenuMusic"))->Unit(benchmark::kMillisecond);

}  // namespace
