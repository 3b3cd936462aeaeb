// render_frames: what a scene costs to draw, frame by frame, in the game's own loop.
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/render_frames --scene Demo
//   taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/render_frames
//       --scene City --fps 60        (one command line)
//
// Scenes: Menu (the game's main menu), Demo (the renderer demo), City (a dense city stand-in:
// blocks of merged buildings with far meshes and thousands of small props), or any scene the
// game registers (the maps, once they exist). Reports wall frame time (median, p99), CPU time
// of the whole process per frame (every driver thread included), frames per CPU-second, the
// cores kept busy, draw calls, triangles, and then, over a few profiled frames, each pass's
// cost and shaded pixels. Figures are for reading, not for asserting: nothing fails on them.

#include "AppServices.h"
#include "GameSession.h"
#include "demo/DemoScene.h"

#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLibrary.h"
#include "engine/input/PlatformEvents.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameScenes.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using namespace engine;
using namespace engine::render;

// Loads a scene by name into the game's services and measures it in three rounds: warm-up, timed
// frames, then profiled frames. main fills Options and hands them to Run, which sets up the
// window, renderer and services, registers the scenes and drives the rounds through the same frame
// lambda. BuildCity makes the City scene, whose camera is moved by Ride. ProcessCpuSeconds is read
// before and after the timed round, and profiling is switched on only after that, so its cost
// stays out of the main figures. The results are printed as text and then once more as a JSON
// line.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Sums user and system time over the process's threads. The microsecond parts may add up to
    // more than a second without harm: 2.9 s user and 1.3 s system become 3 + 1.2 = 4.2.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

/// The city stand-in: 12 × 12 blocks of 70 m with 10 m streets. Each block is one merged
/// mesh of 28 buildings with roof boxes, and a far mesh without the roofs from 160 m; 20
/// props per block (bins, benches, posts) are separate renderers culled beyond 70 m.
/// Rides the camera down the street at 12 m/s, so that every frame is new.
class Ride : public Copyable<Ride> {
public:
    void Update() override {
        // Scaling by the frame's duration keeps the speed independent of the frame rate: at 60 fps
        // a frame moves 0.2 m, at 120 fps 0.1 m.
        GetNode().Translate(Vec3(0.0f, 0.0f, 12.0f * GetTime().GetDeltaTime()));
    }
};

void BuildCity(Scene& scene, Node& root) {
    // The city can be built in a scene without a renderer service; the fog settings are then
    // skipped. Fog ends at 520 m, inside the camera's far plane of 600 m, so distant blocks fade
    // before they would be clipped.
    if (Renderer* renderer = scene.GetService<Renderer>()) {
        RenderSettings& s = renderer->GetSettings();
        s.fogStart = 80.0f;
        s.fogEnd = 520.0f;
    }
    constexpr int kBlocks = 12;
    constexpr float kBlock = 70.0f;
    constexpr float kStreet = 10.0f;
    constexpr float kPitch = kBlock + kStreet;
    const Color facades[] = {Color::FromHex(0xC9B79C), Color::FromHex(0x9FB4C7),
                             Color::FromHex(0xD9D4CC), Color::FromHex(0xB5837A),
                             Color::FromHex(0x8D9C8F)};
    // Building colours go into the meshes through SetColor, so the blocks and the ground can share
    // this one material.
    const std::shared_ptr<Material> white = Material::Create();
    const std::shared_ptr<Mesh> prop = MeshBuilder::Box(Vec3(0.6f, 1.0f, 0.6f));
    const std::shared_ptr<Material> propPaint = Material::Create(Color::FromHex(0x4A5058));
    // The fixed seed builds the same city on each run. Adding, removing or reordering a draw
    // shifts all later ones, which changes the city and makes its figures incomparable with
    // earlier ones.
    Random random(7);
    for (int bx = 0; bx < kBlocks; ++bx) {
        for (int bz = 0; bz < kBlocks; ++bz) {
            // The block's low x and z corner, on a pitch of 80 m: bx = 0 starts at -480 and bx =
            // 11 at 400. A block fills 70 m of its pitch, so a street runs from x = -10 to x = 0.
            const Vec3 corner(static_cast<float>(bx - kBlocks / 2) * kPitch, 0.0f,
                              static_cast<float>(bz - kBlocks / 2) * kPitch);
            MeshBuilder nearMesh;
            MeshBuilder farMesh;
            for (int i = 0; i < 28; ++i) {
                // Buildings along the block's edge, seven a side.
                const int side = i / 7;
                // The centre of one of seven 10 m slots: 5 for the first, 65 for the last. With
                // Value between 0 and 1 the widths are 7 to 9 m, which leaves a gap between
                // neighbours on a side.
                const float t = (static_cast<float>(i % 7) + 0.5f) / 7.0f * kBlock;
                const float w = 7.0f + 2.0f * random.Value();
                const float d = 9.0f + 4.0f * random.Value();
                // Multiplying two draws favours low buildings: for even draws from 0 to 1 the
                // product averages a quarter, so the mean height is 15.5 m instead of 23 m, with a
                // few towers near 38 m.
                const float h = 8.0f + 30.0f * random.Value() * random.Value();
                Vec3 p;
                Vec3 size;
                // The half depth puts the outer wall on the block's edge: on side 1 a depth of 10
                // gives a centre at z = 65 and a span of 60 to 70. The last two sides run along z,
                // so width and depth swap places in the size.
                switch (side) {
                    case 0:
                        p = Vec3(t, 0, d * 0.5f), size = Vec3(w, h, d);
                        break;
                    case 1:
                        p = Vec3(t, 0, kBlock - d * 0.5f), size = Vec3(w, h, d);
                        break;
                    case 2:
                        p = Vec3(d * 0.5f, 0, t), size = Vec3(d, h, w);
                        break;
                    default:
                        p = Vec3(kBlock - d * 0.5f, 0, t), size = Vec3(d, h, w);
                        break;
                }
                // Consecutive buildings differ in colour because i moves the index by one. Block
                // (1, 2) and i = 4 give (7 + 6 + 4) % 5 = 2. No random draw is used, so the
                // palette does not affect the layout.
                const Color colour = facades[(bx * 7 + bz * 3 + i) % 5];
                // Boxes are placed by their centre, so raising by half the height stands them on y
                // = 0. With h = 20 the building spans 0 to 20 and its roof box, centred at 20.6,
                // spans 20 to 21.2.
                const Mat4 at = glm::translate(Mat4(1.0f), p + Vec3(0, h * 0.5f, 0));
                nearMesh.SetColor(colour).SetTransform(at).AddBox(size);
                farMesh.SetColor(colour).SetTransform(at).AddBox(size);
                nearMesh.SetColor(Color::FromHex(0x6B6F75))
                    .SetTransform(glm::translate(at, Vec3(0, h * 0.5f + 0.6f, 0)))
                    .AddBox(Vec3(size.x * 0.5f, 1.2f, size.z * 0.5f));
            }
            Node* block = scene.CreateNode("Block", &root);
            block->SetLocalPosition(corner);
            auto* r = block->AddComponent<MeshRenderer>(nearMesh.Build(), white);
            r->SetFarMesh(farMesh.Build(), 160.0f);
            for (int i = 0; i < 20; ++i) {
                Node* n = scene.CreateNode("Prop", &root);
                const float along = random.Range(0.0f, kBlock);
                // Props hang under the root and not under the block, so the corner has to be added
                // here. Even ones line the street 1.5 m before the block's low z edge, odd ones
                // the street before its low x edge.
                n->SetLocalPosition(
                    corner + (i % 2 == 0 ? Vec3(along, 0.5f, -1.5f) : Vec3(-1.5f, 0.5f, along)));
                auto* pr = n->AddComponent<MeshRenderer>(prop, propPaint);
                pr->SetCullDistance(70.0f);
            }
        }
    }
    // 12 * 80 = 960 m; the extra 400 m on the ground carries it 200 m past the grid on each side.
    const float extent = kBlocks * kPitch;
    Node* ground = scene.CreateNode("Ground", &root);
    ground
        ->AddComponent<MeshRenderer>(MeshBuilder()
                                         .SetColor(Color::FromHex(0x3B3D42))
                                         .AddTerrainGrid(extent + 400.0f, extent + 400.0f, 48, 48,
                                                         [](float, float) { return 0.0f; })
                                         .Build(),
                                     white)
        ->SetCastShadows(false);
    Node* sun = scene.CreateNode("Sun", &root);
    sun->SetLocalEulerAngles(Vec3(38.0f, -25.0f, 0.0f));
    sun->AddComponent<Light>()->SetShadowStrength(0.75f);
    // At rider height in the middle of a street, looking down it: the densest view.
    Node* camera = scene.CreateNode("Main Camera", &root);
    camera->SetTag("MainCamera");
    // x = -5 is the middle of the street between the blocks ending at -10 and those starting at 0,
    // and z = -460 is 20 m inside the grid. The target lies 30 m further along x at the far end,
    // so the view is turned slightly towards one side.
    camera->SetLocalPosition(Vec3(-kStreet * 0.5f, 2.2f, -extent * 0.5f + 20.0f));
    camera->LookAt(Vec3(-kStreet * 0.5f + 30.0f, 0.0f, extent * 0.5f));
    camera->AddComponent<Camera>()->SetFarClipPlane(600.0f);
    camera->AddComponent<Ride>();
}

// Defaults for options not given. An fps of 0 means unpaced, a renderScale of 0 keeps the
// quality's own scale, and the tier "auto" leaves the renderer's choice in place.
struct Options {
    std::string scene = "Demo";
    int frames = 600;
    int warmup = 60;
    int profileFrames = 30;
    int fps = 0;
    std::string tier = "auto";
    float renderScale = 0.0f;
    std::string screenshot;
    // The macro fixes this path at build time; --content-dir replaces it for a run elsewhere.
    std::string contentDir = OPENMOTO_CONTENT_DIR;
};

// Takes a copy because it sorts, which leaves the caller's samples in frame order. It picks the
// nearest rank instead of interpolating: of 600 values, p = 0.5 gives index 300 and p = 0.99 gives
// 593. An empty input must return early, since size() - 1 would wrap around.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t i = std::min(
        values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
    return values[i];
}

int Run(const Options& options) {
    namespace fs = std::filesystem;
    // A folder under the system's temporary directory and preferences held in memory keep a run
    // apart from a player's own data. The name is fixed, so later runs use the same folder.
    const fs::path dataRoot = fs::temp_directory_path() / "openmoto-render-bench";
    fs::create_directories(dataRoot);
    platform::DataFolder dataFolder(dataRoot);
    platform::MemoryPreferenceStore preferences;

    WindowSettings windowSettings;
    // With vsync on, presenting could wait for the display and the frame time would show the
    // refresh interval instead of the cost.
    windowSettings.vsync = false;
    std::unique_ptr<Window> window = Window::Open(windowSettings);
    std::unique_ptr<RenderBackend> backend = window ? MakeGlBackend() : nullptr;
    if (backend == nullptr) {
        std::fprintf(stderr, "no OpenGL window: run under xvfb-run\n");
        return 1;
    }
    // Scene time follows real time here, so animation and the city ride advance by what a frame
    // really took.
    SteadyClock clock;
    Scene scene(&clock);
    Renderer renderer(scene, std::move(backend));
    if (options.tier != "auto") {
        // Whatever is not "auto", "low" or "medium" ends up as High.
        const GraphicsTier tier = options.tier == "low"      ? GraphicsTier::Low
                                  : options.tier == "medium" ? GraphicsTier::Medium
                                                             : GraphicsTier::High;
        renderer.SetGraphicsTier(tier);
    }
    if (options.renderScale > 0.0f) {
        // Read after the tier has been applied, so only the scale departs from that tier's
        // quality.
        RenderQuality quality = renderer.GetQuality();
        quality.renderScale = options.renderScale;
        renderer.SetQuality(quality);
    }
    ui::UiSettings uiSettings;
    uiSettings.spriteFolder = fs::path(options.contentDir) / "ui";
    ui::UiSystem ui(scene, &renderer, uiSettings);
    scene.SetService<Window>(window.get());
    input::PlatformEventHub& events = window->GetEvents();
    events.AddListener(ui);
    openmoto::app::AppServices services(scene, events,
                                        {.contentFolder = options.contentDir,
                                         .dataFolder = &dataFolder,
                                         .hasWindow = true,
                                         .audioOut = {},
                                         .fixedFrames = false});
    openmoto::app::GameSession session(scene, &preferences, options.contentDir, false);

    openmoto::RegisterGameScenes(scene.GetSceneLibrary());
    openmoto::demo::RegisterDemoScene(scene.GetSceneLibrary());
    // co_return makes the lambda a coroutine, as the Routine return type needs; the whole city is
    // built in one go without suspending.
    scene.GetSceneLibrary().Register("City", [](SceneBuild& build) -> Routine {
        BuildCity(build.GetScene(), build.Root());
        co_return;
    });
    // "Menu" is only this tool's name for the scene called "Game" in the library. A failed load
    // ends the run with 1 before a frame is drawn.
    const std::string sceneName = options.scene == "Menu" ? "Game" : options.scene;
    if (!scene.LoadSceneNow(sceneName)) {
        return 1;
    }
    scene.MarkLevelLoaded();

    using Steady = std::chrono::steady_clock;
    const double period = options.fps > 0 ? 1.0 / options.fps : 0.0;
    Steady::time_point next = Steady::now();
    // Events are pumped before the window's size is read, so a resize already applies to the frame
    // about to be drawn.
    auto frame = [&] {
        window->PumpEvents();
        renderer.SetScreenSize(window->GetDrawableWidth(), window->GetDrawableHeight());
        scene.RunFrame();
        window->Present();
    };
    auto pace = [&] {
        if (period <= 0.0) {
            return;
        }
        // The deadline moves by a fixed period instead of counting from the end of the sleep, so
        // small oversleeps do not add up.
        next += std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(period));
        const Steady::time_point now = Steady::now();
        if (next < now) {
            // After a late frame the schedule restarts from now. Without this, the missed
            // deadlines would be made up by a burst of frames with no pause between them.
            next = now;
        } else {
            std::this_thread::sleep_until(next);
        }
    };
    for (int i = 0; i < options.warmup; ++i) {
        frame();
        pace();
    }

    std::vector<double> frameMs;
    frameMs.reserve(static_cast<size_t>(options.frames));
    int drawn = 0;
    double drawCalls = 0.0;
    double triangles = 0.0;
    const double cpuStart = ProcessCpuSeconds();
    const Steady::time_point wallStart = Steady::now();
    // Drops the deadline left from the warm-up, so pacing and the wall time start at the same
    // moment.
    next = wallStart;
    for (int i = 0; i < options.frames; ++i) {
        // The request has to precede the frame it captures, and any cost of it falls into that
        // last frame's time.
        if (i == options.frames - 1 && !options.screenshot.empty()) {
            renderer.RequestScreenshot(options.screenshot);
        }
        // Pacing lies outside this pair of readings but inside the total wall time. With a cap of
        // 60 the fps can thus read 60 while the median shows only a few milliseconds of work.
        const Steady::time_point t0 = Steady::now();
        frame();
        frameMs.push_back(std::chrono::duration<double, std::milli>(Steady::now() - t0).count());
        const RenderStats& stats = renderer.GetStats();
        // A frame in which nothing changed may not be drawn; its stats are left out so that they
        // do not distort the averages per drawn frame.
        if (stats.drawn) {
            ++drawn;
            drawCalls += stats.drawCalls;
            triangles += static_cast<double>(stats.triangles);
        }
        pace();
    }
    const double wall = std::chrono::duration<double>(Steady::now() - wallStart).count();
    const double cpu = ProcessCpuSeconds() - cpuStart;
    // A copy, because the profiled frames below go on to change the renderer's stats.
    const RenderStats last = renderer.GetStats();

    // Profiled frames are always drawn, even where nothing changed.
    renderer.GetBackend().SetProfiling(true);
    std::vector<PassCost> passes;
    for (int i = 0; i < options.profileFrames; ++i) {
        renderer.InvalidateFrame();
        frame();
        for (const PassCost& p : renderer.GetBackend().GetPassCosts()) {
            // Costs are summed by pass name, in the order in which the names first appear. The
            // iterator is taken again after push_back, since growth of the vector invalidates the
            // old one.
            auto it = std::find_if(passes.begin(), passes.end(),
                                   [&](const PassCost& q) { return q.name == p.name; });
            if (it == passes.end()) {
                passes.push_back(PassCost{p.name});
                it = std::prev(passes.end());
            }
            it->wallMs += p.wallMs;
            it->cpuMs += p.cpuMs;
            it->samples += p.samples;
            it->triangles += p.triangles;
            it->drawCalls += p.drawCalls;
        }
    }
    renderer.GetBackend().SetProfiling(false);

    const double n = static_cast<double>(options.frames);
    // Zero when no frame was drawn, which prints zeros instead of dividing by zero. With 150 of
    // 600 frames drawn and 45000 calls in total, the average is 300.
    const double perDrawn = drawn > 0 ? 1.0 / drawn : 0.0;
    // The string built for the paced case is a temporary that lives until printf returns; storing
    // its c_str() in a variable beforehand would leave a dangling pointer.
    std::printf("scene %s, %dx%d, tier %s, %s, %s\n", options.scene.c_str(),
                renderer.GetScreenWidth(), renderer.GetScreenHeight(),
                TierName(renderer.GetGraphicsTier()), renderer.GetBackend().GetDeviceName().c_str(),
                options.fps > 0 ? ("paced at " + std::to_string(options.fps) + " fps").c_str()
                                : "uncapped");
    std::printf("frames %d (%d drawn), wall %.2f s: %.1f fps\n", options.frames, drawn, wall,
                n / wall);
    std::printf("frame time: median %.2f ms, p99 %.2f ms\n", Percentile(frameMs, 0.5),
                Percentile(frameMs, 0.99));
    // 600 frames in 10 s of wall time with 6 s of CPU time print 10 ms per frame, 100 frames per
    // CPU-second and 0.60 cores. Threads working in parallel can push the last figure above 1.
    std::printf("CPU: %.2f ms per frame, %.1f frames per CPU-second, %.2f cores busy\n",
                cpu * 1000.0 / n, n / cpu, cpu / wall);
    // Draw calls and triangles are averages over the drawn frames; the other four numbers belong
    // to the last measured frame alone.
    std::printf(
        "per drawn frame: %.0f draw calls, %.0f triangles; visible %d, casters %d, "
        "distance-culled %d, far meshes %d\n",
        drawCalls * perDrawn, triangles * perDrawn, last.visibleRenderers, last.shadowCasters,
        last.distanceCulled, last.farMeshes);
    if (options.profileFrames > 0) {
        std::printf("passes over %d profiled frames (each waited for), per frame:\n",
                    options.profileFrames);
        // Divides by the number of profiled frames, not by how often a pass occurred: 3 ms in 10
        // of 30 frames prints as 1 ms.
        const double k = 1.0 / options.profileFrames;
        for (const PassCost& p : passes) {
            std::printf(
                "  %-12s wall %6.2f ms  cpu %6.2f ms  shaded %9.0f px  triangles %8.0f"
                "  calls %4.0f\n",
                p.name.c_str(), p.wallMs * k, p.cpuMs * k, static_cast<double>(p.samples) * k,
                static_cast<double>(p.triangles) * k, p.drawCalls * k);
        }
    }
    std::printf(
        "{\"scene\":\"%s\",\"tier\":\"%s\",\"fps_cap\":%d,\"fps\":%.2f,\"median_ms\":%.3f,"
        "\"p99_ms\":%.3f,\"cpu_ms_per_frame\":%.3f,\"frames_per_cpu_second\":%.2f,"
        "\"cores\":%.3f,\"draw_calls\":%.1f,\"triangles\":%.0f}\n",
        options.scene.c_str(), TierName(renderer.GetGraphicsTier()), options.fps, n / wall,
        Percentile(frameMs, 0.5), Percentile(frameMs, 0.99), cpu * 1000.0 / n, n / cpu, cpu / wall,
        drawCalls * perDrawn, triangles * perDrawn);
    scene.Quit();
    // The event hub belongs to the window, which outlives ui, so the listener is taken out before
    // ui is destroyed.
    events.RemoveListener(ui);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"What a scene costs to draw in the game's loop"};
    Options options;
    app.add_option("--scene", options.scene, "Menu, Demo, City or a scene the game registers");
    // The frame count must be positive because the averages divide by it; a warm-up or profile
    // count of 0 merely skips that round.
    app.add_option("--frames", options.frames, "Measured frames")->check(CLI::PositiveNumber);
    app.add_option("--warmup", options.warmup, "Frames run before measuring");
    app.add_option("--profile-frames", options.profileFrames,
                   "Frames whose passes are measured one by one afterwards");
    app.add_option("--fps", options.fps, "Pace frames like the game (0: as fast as possible)");
    app.add_option("--tier", options.tier, "auto, low, medium or high");
    app.add_option("--render-scale", options.renderScale,
                   "The 3D views' scale instead of the tier's (0.5..1)");
    app.add_option("--screenshot", options.screenshot,
                   "Write the last measured frame to this PNG file (that frame is drawn)");
    app.add_option("--content-dir", options.contentDir, "The game's content folder");
    // The macro returns from main by itself on --help or a bad argument, so Run only sees options
    // that parsed.
    CLI11_PARSE(app, argc, argv);
    log::SetStderrLevel(log::Level::Error);
    return Run(options);
}
