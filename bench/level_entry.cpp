// Level entry's own cost: the work done in the frames between a free ride's start and the
// end of its entry, on a manual clock, so the entry's fixed waits (half a second of real
// time, ten frames, a second of game time) take no wall time here. And the wall time of a
// headless launch to the main menu and to riding, each a fresh process on a fresh save.

#include "BenchStats.h"

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/input/InputService.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "game/core/GameContext.h"
#include "game/core/GameManager.h"
#include "game/core/GameScenes.h"
#include "game/persistence/SaveDataManager.h"
#include "game/platform/OpenUrl.h"
#include "game/ui/ScreenManager.h"

#include <algorithm>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace openmoto::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameSeconds = 0.02;

double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

/// The game scene headless: null sound, memory preferences, recorded links, physics.
struct World {
    World() : context{preferences, OPENMOTO_CONTENT_DIR, config, links} {
        input.Attach(scene);
        scene.SetService<GameContext>(&context);
        RegisterGameScenes(scene.GetSceneLibrary());
    }
    ~World() {
        scene.Quit();
        input.Detach(scene);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void Frame() {
        clock.Advance(kFrameSeconds);
        scene.RunFrame();
    }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::audio::AudioSystem audio{scene, engine::audio::CreateNullAudioDevice()};
    engine::input::InputService input;
    engine::platform::MemoryPreferenceStore preferences;
    UrlOpener links{UrlOpener::Mode::Record};
    GameConfig config;
    GameContext context;
    engine::physics::PhysicsWorld physics{scene};
};

void BM_LevelEntryFrames(benchmark::State& state) {
    engine::log::SetStderrLevel(engine::log::Level::Warning);
    World world;
    if (!world.scene.LoadSceneNow("Game")) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    GameManager* game = GameManager::Instance;
    for (int i = 0; i < 2000 && !game->IsMapsReady; ++i) {
        world.Frame();
    }
    // A player's first presses on the menus (free ride, then the map) take longer than this.
    for (int i = 0; i < 60; ++i) {
        world.Frame();
    }
    SaveDataManager::Instance->PlayerAnalytics.HasSelectedControls = true;
    std::vector<double> samples;
    std::vector<double> worstFrames;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game->CleanupLevel();
        world.Frame();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        double worst = 0.0;
        game->StartLevel(0);
        frames = 0;
        while (game->IsEnteringLevel() && frames < 1000) {
            const Clock::time_point frameStart = Clock::now();
            world.Frame();
            worst = std::max(worst, MicrosecondsSince(frameStart));
            ++frames;
        }
        samples.push_back(MicrosecondsSince(start));
        worstFrames.push_back(worst);
    }
    // The first entry also wakes the bike and builds the map's detail around the spawn.
    state.counters["first_us"] = samples.front();
    ReportMedianAndP99(state, samples);
    std::sort(worstFrames.begin(), worstFrames.end());
    state.counters["frames"] = frames;
    state.counters["worst_frame_median_us"] = worstFrames[worstFrames.size() / 2];
}
BENCHMARK(BM_LevelEntryFrames)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

/// Runs the game headless on a fresh save with `script`; true when it printed `expect`.
bool RunGame(const std::string& script, const std::string& expect) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "openmoto-level-entry-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path scriptFile = folder / "script.txt";
    std::ofstream(scriptFile) << script;
    const std::string command =
        std::string("\"") + OPENMOTO_GAME + "\" --headless --scene Game --dt 0.02 --data-dir \"" +
        (folder / "data").string() + "\" --script \"" + scriptFile.string() + "\" 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            out.append(buffer, read);
        }
        pclose(pipe);
    }
    std::filesystem::remove_all(folder);
    return out.find(expect) != std::string::npos;
}

void Launch(benchmark::State& state, const std::string& script, const std::string& expect) {
    std::vector<double> samples;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!RunGame(script, expect)) {
            state.SkipWithError("the game did not get there");
            return;
        }
        samples.push_back(MicrosecondsSince(start));
    }
    ReportMedianAndP99(state, samples);
}

// The main menu has arrived after five frames.
void BM_LaunchToMainMenu(benchmark::State& state) {
    Launch(state, "wait 5\ndump\nquit\n", "\"topmost\":\"Menu\"");
}
BENCHMARK(BM_LaunchToMainMenu)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// A free ride asked for on the first frame is played from frame 46 on. On a device the
// entry's fixed waits add about 0.73 s (0.5 s and 14 frames at 60 frames a second) that the
// manual clock does not spend.
void BM_LaunchToRiding(benchmark::State& state) {
    Launch(state,
           "set PlayerAnalytics.HasSelectedControls true\nwait 1\ncall GameManager.StartLevel "
           "0\nwait 45\ndump\nquit\n",
           "\"topmost\":\"Ingame\"");
}
BENCHMARK(BM_LaunchToRiding)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
}  // namespace openmoto::bench
