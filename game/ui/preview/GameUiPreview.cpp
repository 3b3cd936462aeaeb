// openmoto-ui-preview: opens the game interface on its own (no maps, no managers but the
// interface's) with a screen, a popup and a toast up, and saves a screenshot. For checking
// layout and legibility at any window size:
//   openmoto-ui-preview --size 1280x720 --screen Menu --screenshot menu-popup.png

#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"
#include "game/missions/MissionManager.h"
#include "game/ui/GameUi.h"
#include "game/ui/IngameMessageManager.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/ScreenManager.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace {

using openmoto::ScreenManager;

// The defaults are what a run without arguments shows; popup and toast start true because their
// command-line flags only switch them off. An empty screenshot path means nothing is saved.
struct Options {
    std::string size = "1280x720";
    std::string screen = "Menu";
    std::string screenshot;
    int frames = 90;
    bool popup = true;
    bool question = false;
    bool toast = true;
};

// The index of a match becomes the enum value, so this list must follow ScreenType's order and
// hold at least kScreenCount names, or the loop would read past it.
std::optional<ScreenManager::ScreenType> ParseScreen(const std::string& name) {
    static const char* const kNames[] = {
        "Loading",         "Menu",          "Ingame",      "Pause",      "Backscreen",
        "ControlSelect",   "OutOfFuel",     "LevelSelect", "BikeSelect", "MissionSelect",
        "MissionComplete", "MissionFailed", "Options"};
    for (int i = 0; i < ScreenManager::kScreenCount; ++i) {
        if (name == kNames[i]) {
            return static_cast<ScreenManager::ScreenType>(i);
        }
    }
    return std::nullopt;
}

// Returns 2 for unusable arguments, 1 when the window or renderer cannot start, and 0 otherwise.
// Arguments are checked first, so a typing mistake never opens a window.
int Run(const Options& options) {
    engine::render::WindowSettings settings;
    settings.title = "OpenMoto interface preview";
    // Both numbers must convert and be positive: "1280x" gives one conversion and "0x720" a zero
    // width, and either ends the run here.
    if (std::sscanf(options.size.c_str(), "%dx%d", &settings.width, &settings.height) != 2 ||
        settings.width <= 0 || settings.height <= 0) {
        engine::log::Error("--size wants WIDTHxHEIGHT, not '{}'", options.size);
        return 2;
    }
    const std::optional<ScreenManager::ScreenType> screen = ParseScreen(options.screen);
    if (!screen) {
        engine::log::Error("Unknown screen '{}'", options.screen);
        return 2;
    }
    std::unique_ptr<engine::render::Window> window = engine::render::Window::Open(settings);
    if (window == nullptr) {
        engine::log::Error("No window could be opened");
        return 1;
    }
    std::unique_ptr<engine::render::RenderBackend> backend = engine::render::MakeGlBackend();
    if (backend == nullptr) {
        engine::log::Error("The renderer could not start on this graphics driver");
        return 1;
    }

    // Time moves only when the loop advances it, so the animation at a given frame does not depend
    // on how fast the machine draws.
    engine::ManualClock clock;
    // Declaration order matters: locals are destroyed in reverse, so the toolkit and renderer go
    // before the scene they refer to, and the window outlives them all.
    engine::Scene scene(&clock);
    engine::render::Renderer renderer(scene, std::move(backend));
    engine::ui::UiSystem toolkit(scene, &renderer);
    window->GetEvents().AddListener(toolkit);

    engine::Node* cameraNode = scene.CreateNode("Camera");
    cameraNode->AddComponent<engine::render::Camera>();
    openmoto::GameUi ui = openmoto::BuildGameUi(*scene.CreateNode("Game"));
    // The toast only runs during a level; the preview pretends to be in one.
    openmoto::MissionManager missions;
    missions.IsActiveFreeplay = true;
    // The global points at a local object, so it has to be cleared before this function returns.
    openmoto::MissionManager::Instance = &missions;
    ui.Screen->SetScreen(*screen, true);
    if (options.popup) {
        // The question form is reached only while the popup is enabled, so --question has no
        // effect together with --no-popup. Its two callbacks are empty because only the layout
        // matters here.
        if (options.question) {
            ui.Popups->ShowMessage(
                "想要更多车辆吗？",
                "在车辆选择中查看所有可以解锁的摩托车和汽车!\n"
                "[FFFF00]收集星星[-]和[FFFF00]骑行里程[-]来解锁它们。",
                [] {}, [] {});
        } else {
            ui.Popups->ShowMessage("Sound Muted!",
                                   "Sounds have been muted!\nThis setting has been saved, toggle "
                                   "sound again to unmute!");
        }
    }
    if (options.toast) {
        ui.Messages->ShowMessage("新车解锁!\n[FFFF00]警用摩托[-]", 30.0f, 0.5f, true);
    }

    for (int frame = 0; frame < options.frames; ++frame) {
        // Closing the window ends the run early; the screenshot is tied to the last planned frame,
        // so none is requested then.
        if (!window->PumpEvents()) {
            break;
        }
        // Read again each frame so that a resized window is laid out at its new size.
        renderer.SetScreenSize(window->GetDrawableWidth(), window->GetDrawableHeight());
        clock.Advance(1.0 / 60.0);
        // Requested before RunFrame so that the last frame is still to be drawn when the request
        // arrives. With the default 90 frames this is frame 89, after 1.5 seconds of clock time.
        if (frame == options.frames - 1 && !options.screenshot.empty()) {
            renderer.RequestScreenshot(options.screenshot);
        }
        scene.RunFrame();
        window->Present();
    }
    // The window outlives the toolkit, so the listener is taken off before the toolkit is
    // destroyed.
    window->GetEvents().RemoveListener(toolkit);
    scene.Quit();
    openmoto::MissionManager::Instance = nullptr;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"Shows the game interface with a popup and a toast, for checking its layout"};
    app.add_option("--size", options.size, "Window size, WIDTHxHEIGHT");
    app.add_option("--screen", options.screen, "Screen to show (a ScreenType name)");
    app.add_option("--screenshot", options.screenshot, "Save the last frame to this PNG file");
    // Requiring a positive count guarantees that a last frame exists for the screenshot.
    app.add_option("--frames", options.frames, "Frames to run")->check(CLI::PositiveNumber);
    // The leading "!" makes CLI11 store false when the flag is given.
    app.add_flag("!--no-popup", options.popup, "Leave the popup closed");
    app.add_flag("--question", options.question, "Show the yes/no popup instead");
    app.add_flag("!--no-toast", options.toast, "Leave the toast out");
    // On a parse error or --help this macro prints the message and returns from main, so Run sees
    // only parsed options.
    CLI11_PARSE(app, argc, argv);
    return Run(options);
}
