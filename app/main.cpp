// The openmoto executable: sets up the platform services, loads the first scene and runs
// the frame loop until the player (or --frames) ends it.

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/SqlitePreferenceStore.h"
#include "engine/render/Window.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

std::atomic<bool> gStopSignal{false};

void OnStopSignal(int) {
    gStopSignal = true;
}

struct Options {
    bool headless = false;
    int64_t frames = -1;
    double fixedFrameSeconds = 0.0;
    std::string dataDir;
};

/// The first scene until the game's own scenes exist: one node that reports the start.
class BootProbe : public engine::Copyable<BootProbe> {
public:
    void Start() override { engine::log::Info("OpenMoto is running"); }
};

void RegisterScenes(engine::SceneLibrary& library) {
    library.Register("Boot", [](engine::SceneBuild& build) -> engine::Routine {
        engine::Node* node = build.GetScene().CreateNode("Boot", &build.Root());
        node->AddComponent<BootProbe>();
        co_return;
    });
}

/// Sleeps so that frames come no faster than `fps` (none when fps <= 0).
class FramePacer {
public:
    explicit FramePacer(int fps) : mPeriod(fps > 0 ? 1.0 / fps : 0.0) {}
    void Wait() {
        if (mPeriod <= 0.0) {
            return;
        }
        using namespace std::chrono;
        mNext += duration_cast<steady_clock::duration>(duration<double>(mPeriod));
        const auto now = steady_clock::now();
        if (mNext < now) {
            mNext = now;  // fell behind: do not try to catch up with a burst of frames
        } else {
            std::this_thread::sleep_until(mNext);
        }
    }

private:
    double mPeriod;
    std::chrono::steady_clock::time_point mNext = std::chrono::steady_clock::now();
};

int Run(const Options& options) {
    namespace fs = std::filesystem;
    const fs::path dataRoot = options.dataDir.empty() ? engine::platform::DataFolder::DefaultRoot()
                                                      : fs::path(options.dataDir);
    engine::platform::DataFolder dataFolder(dataRoot);
    engine::log::OpenFile(dataRoot / "openmoto.log");
    engine::log::Info("Data folder: {}", dataRoot.string());

    std::unique_ptr<engine::platform::SqlitePreferenceStore> preferences =
        engine::platform::SqlitePreferenceStore::Open(dataRoot / "prefs.sqlite");
    if (preferences == nullptr) {
        engine::log::Error("The preference store could not be opened; nothing will be saved");
    }

    std::unique_ptr<engine::render::Window> window;
    if (!options.headless) {
        window = engine::render::Window::Open({});
        if (window == nullptr) {
            engine::log::Error("No window could be opened; try --headless");
            return 1;
        }
    }

    // A fixed frame length makes runs repeatable: the clock moves by exactly that much.
    engine::ManualClock manualClock;
    engine::SteadyClock steadyClock;
    const bool fixedFrames = options.fixedFrameSeconds > 0.0;
    engine::Scene scene(fixedFrames ? static_cast<const engine::Clock*>(&manualClock)
                                    : &steadyClock);
    // Vsync paces a window where the driver offers it; this caps the rest (and headless
    // bots) so that an idle menu does not spin a core.
    scene.GetTime().SetTargetFrameRate(60);
    RegisterScenes(scene.GetSceneLibrary());
    if (!scene.LoadSceneNow("Boot")) {
        return 1;
    }
    scene.MarkLevelLoaded();
    scene.SendApplicationFocus(true);
    scene.SendApplicationPause(false);

    FramePacer pacer(fixedFrames ? 0 : scene.GetTime().GetTargetFrameRate());
    int64_t frame = 0;
    while (!scene.IsQuitRequested() && !gStopSignal) {
        if (options.frames >= 0 && frame >= options.frames) {
            break;
        }
        if (window != nullptr && !window->PumpEvents()) {
            break;
        }
        if (fixedFrames) {
            manualClock.Advance(options.fixedFrameSeconds);
        }
        scene.RunFrame();
        if (window != nullptr) {
            window->Clear(0.08f, 0.09f, 0.12f);
            window->Present();
        }
        pacer.Wait();
        ++frame;
    }
    engine::log::Info("Stopping after {} frames ({:.2f} s of game time)", frame,
                      scene.GetTime().GetTime());
    scene.Quit();
    if (preferences != nullptr) {
        preferences->Flush();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"OpenMoto: an open-world motorbike game"};
    Options options;
    app.add_flag("--headless", options.headless, "Run without a window or sound");
    app.add_option("--frames", options.frames, "Stop after this many frames")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--dt", options.fixedFrameSeconds,
                   "Run every frame as exactly this many seconds (repeatable runs)")
        ->check(CLI::Range(0.0001, 1.0));
    app.add_option("--data-dir", options.dataDir,
                   "Folder for preferences, saves and the log (default: the user data folder)");
    CLI11_PARSE(app, argc, argv);

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    return Run(options);
}
