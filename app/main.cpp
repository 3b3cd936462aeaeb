// The openmoto executable: sets up the platform services, loads the first scene and runs
// the frame loop until the player (or --frames) ends it.

#include "AppServices.h"
#include "GameSession.h"
#include "ScriptedRun.h"
#include "demo/DemoScene.h"

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/input/PlatformEvents.h"
#include "engine/log/Log.h"
#include "engine/platform/ContentFolder.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/SqlitePreferenceStore.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameContext.h"
#include "game/core/GameScenes.h"
#include "game/scenario/ScenarioRegistry.h"
#include "game/scenario/ScenarioRunner.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

// Set by the signal handler and read by the frame loop. The handler does nothing else, because
// very little may be done inside one; the loop ends at its next turn and Run then shuts down in
// the usual order.
std::atomic<bool> gStopSignal{false};

void OnStopSignal(int) {
    gStopSignal = true;
}

struct Options {
    bool headless = false;
    // Negative means no limit; 0 ends the run before its first frame.
    int64_t frames = -1;
    // 0 means that the real clock is used.
    double fixedFrameSeconds = 0.0;
    std::string dataDir;
    std::string contentDir;
    bool demo = false;
    std::string screenshot;
    std::string fontPath;
    std::string audioOut;
    std::string script;
    bool scriptHelp = false;
    std::string sceneName;
    // Negative means that no tier was asked for.
    int tier = -1;
};

/// Exit status of a run whose script could not be read, understood or carried out.
constexpr int kScriptFailed = 2;

// SDL's scan code of F12 (SDL_SCANCODE_F12); the app itself does not include SDL.
constexpr int kScreenshotScanCode = 69;

/// Saves a screenshot into the data folder when the player presses F12.
class ScreenshotKey final : public engine::input::PlatformEventListener {
public:
    ScreenshotKey(engine::render::Renderer& renderer, const engine::platform::DataFolder& folder)
        : mRenderer(renderer), mFolder(folder) {}
    void OnPlatformEvent(const engine::input::PlatformEvent& event) override {
        const auto* key = std::get_if<engine::input::KeyEvent>(&event);
        // Repeats are left out so that holding the key down asks for one picture only.
        if (key == nullptr || !key->down || key->repeat || key->scanCode != kScreenshotScanCode) {
            return;
        }
        // The name holds the local time to the second, so presses within the same second ask for
        // the same file.
        const std::time_t now = std::time(nullptr);
        char stamp[32] = {};
        std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", std::localtime(&now));
        mRenderer.RequestScreenshot(mFolder.PathOf(std::string("screenshot-") + stamp + ".png"));
    }

private:
    engine::render::Renderer& mRenderer;
    const engine::platform::DataFolder& mFolder;
};

/// Sleeps so that frames come no faster than `fps` (none when fps <= 0).
class FramePacer {
public:
    explicit FramePacer(int fps) : mPeriod(fps > 0 ? 1.0 / fps : 0.0) {}
    void Wait() {
        if (mPeriod <= 0.0) {
            return;
        }
        using namespace std::chrono;
        // The deadline moves on by one period from the last deadline, not from now, so
        // oversleeping a little does not add up. At 60 fps the period is 16.7 ms: after a frame of
        // 10 ms this sleeps for 6.7, and after one of 40 ms it does not sleep and the next
        // deadline counts from now.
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

// Sets up the services, runs the frame loop and shuts down; returns 0, 1 when the set-up fails, or
// kScriptFailed. The order of the local objects matters, since they are destroyed in reverse:
// runner, session and services go before the scene they use, and the renderer before the window
// whose graphics context it draws with. Declare a new object after everything that it refers to.
int Run(const Options& options) {
    namespace fs = std::filesystem;
    const fs::path dataRoot = options.dataDir.empty() ? engine::platform::DataFolder::DefaultRoot()
                                                      : fs::path(options.dataDir);
    engine::platform::DataFolder dataFolder(dataRoot);
    engine::log::OpenFile(dataFolder.PathOf(engine::platform::DataFolder::kLogFileName));
    engine::log::Info("Data folder: {}", dataRoot.string());
    const std::optional<fs::path> content =
        engine::platform::ContentFolder::Locate(options.contentDir);
    if (!content) {
        return 1;
    }
    engine::log::Info("Content folder: {}", content->string());

    std::unique_ptr<engine::platform::SqlitePreferenceStore> preferences =
        engine::platform::SqlitePreferenceStore::Open(
            dataFolder.PathOf(engine::platform::DataFolder::kPreferenceFileName));
    // Not fatal: the window takes default settings, and GameSession is handed the null pointer and
    // keeps progress in memory.
    if (preferences == nullptr) {
        engine::log::Error("The preference store could not be opened; nothing will be saved");
    }

    std::unique_ptr<engine::render::Window> window;
    engine::render::WindowSettings windowSettings;
    if (preferences != nullptr) {
        windowSettings = engine::render::WindowSettings::Load(*preferences);
    }
    if (!options.screenshot.empty()) {
        // Screenshots are compared between runs, so they always have the default size.
        windowSettings.width = 1280;
        windowSettings.height = 720;
        windowSettings.fullscreen = false;
    }
    if (!options.headless) {
        window = engine::render::Window::Open(windowSettings);
        if (window == nullptr) {
            engine::log::Error("No window could be opened; try --headless");
            return 1;
        }
    }

    // A fixed frame length makes runs repeatable: the clock moves by exactly that much.
    engine::ManualClock manualClock;
    engine::SteadyClock steadyClock;
    const bool fixedFrames = options.fixedFrameSeconds > 0.0;
    // The clocks are two different types, so one side needs the cast to give the conditional a
    // common type.
    engine::Scene scene(fixedFrames ? static_cast<const engine::Clock*>(&manualClock)
                                    : &steadyClock);
    // Vsync paces a window where the driver offers it; this caps the rest (and headless
    // bots) so that an idle menu does not spin a core.
    scene.GetTime().SetTargetFrameRate(60);

    // Needs the window's graphics context, so it comes after the window. A headless run leaves it
    // null but still makes a Renderer, which the interface, the screenshot key and scripts are
    // given in both kinds of run.
    std::unique_ptr<engine::render::RenderBackend> backend;
    if (window != nullptr) {
        backend = engine::render::MakeGlBackend();
        if (backend == nullptr) {
            engine::log::Error("The renderer could not start on this graphics driver");
            return 1;
        }
    }
    engine::render::Renderer renderer(scene, std::move(backend));
    engine::ui::UiSettings uiSettings;
    uiSettings.fontPath = options.fontPath;
    if (std::error_code ec; fs::is_directory(*content / "ui", ec)) {
        uiSettings.spriteFolder = *content / "ui";
    }
    engine::ui::UiSystem ui(scene, &renderer, uiSettings);
    // The platform bridge asks the window for the display's density.
    scene.SetService<engine::render::Window>(window.get());
    // Headless runs have no window; scripted runs inject their events here.
    engine::input::PlatformEventHub headlessEvents;
    // One hub either way: the interface, the screenshot key, the input service and the script all
    // meet here, so injected events take the same path as the window's.
    engine::input::PlatformEventHub& events =
        window != nullptr ? window->GetEvents() : headlessEvents;
    events.AddListener(ui);
    ScreenshotKey screenshotKey(renderer, dataFolder);
    events.AddListener(screenshotKey);
    openmoto::app::AppServices services(scene, events,
                                        {.contentFolder = *content,
                                         .dataFolder = &dataFolder,
                                         .hasWindow = window != nullptr,
                                         .audioOut = options.audioOut,
                                         .fixedFrames = fixedFrames});

    openmoto::app::GameSession session(scene, preferences.get(), *content, window == nullptr);
    // The tier is both kept in the context, for the game's code to see, and applied to the
    // renderer at once. Without --tier neither is touched.
    if (options.tier >= 0) {
        const std::optional<engine::render::GraphicsTier> tier =
            engine::render::TierFromInt(options.tier);
        session.GetContext().ForcedGraphicsTier = tier;
        if (tier) {
            renderer.SetGraphicsTier(*tier);
            engine::log::Info("Graphics tier {} from the command line",
                              engine::render::TierName(*tier));
        }
    }
    // The script is read and checked before a scene is loaded, so a mistake in it ends the run
    // early with status 2. The host holds addresses of the locals above, which outlive the runner.
    std::unique_ptr<openmoto::ScenarioRunner> runner;
    if (!options.script.empty()) {
        std::string error;
        runner = openmoto::app::LoadScenario(
            options.script,
            {.Scene = &scene,
             .Input = &services.GetInput(),
             .Injector = &services.GetInjector(),
             .Events = &events,
             .Renderer = &renderer,
             .OpenSdlControllers = [&services] { return services.OpenHeadlessSdlInput(); },
             .Out = &std::cout},
            error);
        if (runner == nullptr) {
            engine::log::Error("Script {}", error);
            return kScriptFailed;
        }
    }

    openmoto::RegisterGameScenes(scene.GetSceneLibrary());
    openmoto::demo::RegisterDemoScene(scene.GetSceneLibrary());
    // --scene wins over --demo. The demo is registered above whatever the options are, so --scene
    // can name "Demo" too.
    const std::string firstScene =
        !options.sceneName.empty() ? options.sceneName : (options.demo ? "Demo" : "Start");
    if (!scene.LoadSceneNow(firstScene)) {
        return 1;
    }
    scene.MarkLevelLoaded();
    scene.SendApplicationFocus(true);
    scene.SendApplicationPause(false);

    int64_t frames = options.frames;
    // A picture needs a known last frame: with frames at -1 the loop's test for frame == frames -
    // 1 would never hold.
    if (!options.screenshot.empty() && frames < 0) {
        frames = 60;
        engine::log::Info("--screenshot without --frames: the picture is taken at frame 60");
    }
    if (!options.screenshot.empty() && window == nullptr) {
        engine::log::Warning("--screenshot does nothing in a headless run");
    }
    // Repeatable runs get no wait from the pacer: their clock moves by a set step, however fast
    // the frames come.
    FramePacer pacer(fixedFrames ? 0 : scene.GetTime().GetTargetFrameRate());
    int64_t frame = 0;
    int exitCode = 0;
    while (!scene.IsQuitRequested() && !gStopSignal) {
        if (frames >= 0 && frame >= frames) {
            break;
        }
        if (window != nullptr) {
            if (!window->PumpEvents()) {
                break;
            }
            const engine::Application& application = scene.GetApplication();
            window->AllowScreenSaver(application.GetSleepTimeout() ==
                                     engine::Application::SleepTimeout::SystemSetting);
            // The continue skips the script, the clock step and the frame count, so time spent in
            // another window does not use up --frames.
            if (!window->HasFocus() && !application.GetRunInBackground()) {
                // Nothing runs while the player is in another window; the clock's gap is
                // cut to one maximum frame step when the focus comes back.
                window->WaitForEvents(100);
                continue;
            }
            renderer.SetScreenSize(window->GetDrawableWidth(), window->GetDrawableHeight());
        }
        if (runner != nullptr) {
            // The script goes first so that the input it injects is there for the frame below.
            // When it has finished, the loop ends without another frame and the exit status stays
            // 0.
            const openmoto::ScenarioRunner::Status status = runner->Advance();
            if (status == openmoto::ScenarioRunner::Status::Failed) {
                engine::log::Error("Script {}: {}", options.script, runner->GetError());
                exitCode = kScriptFailed;
                break;
            }
            if (status == openmoto::ScenarioRunner::Status::Finished) {
                break;
            }
        }
        if (fixedFrames) {
            // Moved before the frame, so that the frame sees the new time: with --dt 0.02, 100
            // frames are 2 seconds of game time.
            manualClock.Advance(options.fixedFrameSeconds);
        }
        // Asked for before the last frame is run, so that this frame is the one saved: with 60
        // frames it is number 59, counting from 0. A run that ends sooner takes no picture.
        if (!options.screenshot.empty() && frame == frames - 1 && window != nullptr) {
            renderer.RequestScreenshot(options.screenshot);
        }
        scene.RunFrame();
        if (window != nullptr) {
            window->Present();
        }
        pacer.Wait();
        ++frame;
    }
    engine::log::Info("Stopping after {} frames ({:.2f} s of game time)", frame,
                      scene.GetTime().GetTime());
    // The scene quits before the Flush below, so preferences changed as it shuts down are still
    // written.
    scene.Quit();
    // Both listeners are locals of this function and the window's hub outlives them, so they have
    // to leave it first.
    events.RemoveListener(screenshotKey);
    events.RemoveListener(ui);
    if (preferences != nullptr) {
        // A screenshot run forced its own size on the window; saving that would overwrite the
        // player's choice.
        if (window != nullptr && options.screenshot.empty()) {
            window->GetSettings().Save(*preferences);
        }
        preferences->Flush();
    }
    return exitCode;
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
    app.add_option("--content-dir", options.contentDir,
                   "Folder of the game's content (default: found beside the program)");
    app.add_flag("--demo", options.demo, "Show the renderer and interface demo scene");
    app.add_option("--screenshot", options.screenshot,
                   "Write the last frame of the run (see --frames) to this PNG file");
    app.add_option("--font", options.fontPath,
                   "Font file for the interface (default: the system's CJK font)");
    app.add_option("--audio-out", options.audioOut,
                   "Also write the game's sound mix to this WAV file (works headless)");
    app.add_option("--script", options.script,
                   "Run this scenario script (docs/scenarios.md); use with --dt for repeatable "
                   "runs. Exit status 2 when the script fails");
    app.add_flag("--script-help", options.scriptHelp,
                 "List every command, call operation, set field and dump key a script can use, "
                 "and exit");
    app.add_option("--scene", options.sceneName,
                   "Start in this scene instead of the start notice (\"Game\" skips it)");
    app.add_option("--tier", options.tier,
                   "Graphics tier for this run, over the saved one: 0 low (also the lighter "
                   "physics timing of slow devices), 1 medium, 2 high")
        ->check(CLI::Range(0, 2));
    // Returns from main by itself after --help or a bad option, with the library's own exit
    // status.
    CLI11_PARSE(app, argc, argv);
    // Answered before Run, so that no data folder, log or window is needed for it.
    if (options.scriptHelp) {
        openmoto::PrintScenarioHelp(std::cout, openmoto::ScenarioRegistry::Global());
        return 0;
    }

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    return Run(options);
}
