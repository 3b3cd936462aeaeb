// Run from a release build; the GL case under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/render_bench

#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/UiSystem.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace engine;
using namespace engine::render;

/// 5 000 boxes of a few shapes and colours on a 100 × 50 grid, a ground plane, the sun with
/// shadows and a camera looking over the block.
void BuildCity(Scene& scene) {
    // The boxes share three meshes and three materials instead of owning their own, so the
    // renderer has only nine combinations to batch.
    const std::shared_ptr<Mesh> shapes[] = {MeshBuilder::Box(Vec3(2.0f, 3.0f, 2.0f)),
                                            MeshBuilder::Box(Vec3(1.5f, 6.0f, 1.5f)),
                                            MeshBuilder::Box(Vec3(2.5f, 1.5f, 2.5f))};
    const std::shared_ptr<Material> colours[] = {Material::Create(Color::FromHex(0xC9B79C)),
                                                 Material::Create(Color::FromHex(0x9FB4C7)),
                                                 Material::Create(Color::FromHex(0xB5837A))};
    for (int i = 0; i < 5000; ++i) {
        Node* n = scene.CreateNode("Box");
        // A hundred boxes to a row, 3 m apart both ways: box 250 has column 50 and row 2, so it
        // lands at x = 0, z = -14.
        n->SetLocalPosition(Vec3(static_cast<float>(i % 100) * 3.0f - 150.0f, 1.5f,
                                 static_cast<float>(i / 100) * 3.0f - 20.0f));
        // Dividing by 3 first makes the colour change only after all three shapes have had it, so
        // nine boxes in a row cover the nine pairs. Box 5 gets shape 2 and colour 1; using i % 3
        // for both would give only three pairs.
        n->AddComponent<MeshRenderer>(shapes[i % 3], colours[(i / 3) % 3]);
    }
    Node* ground = scene.CreateNode("Ground");
    ground->AddComponent<MeshRenderer>(MeshBuilder::Plane(600.0f, 600.0f),
                                       Material::Create(Color::FromHex(0x6E8F4E)));
    Node* sun = scene.CreateNode("Sun");
    sun->SetLocalEulerAngles(Vec3(45.0f, -30.0f, 0.0f));
    sun->AddComponent<Light>();
    Node* camera = scene.CreateNode("Camera");
    camera->SetLocalPosition(Vec3(0.0f, 25.0f, -45.0f));
    camera->LookAt(Vec3(0.0f, 0.0f, 40.0f));
    // The farthest box is about 230 m from the camera, so the far plane at 400 m cuts none of them
    // off; culling of boxes comes from the sides of the view.
    camera->AddComponent<Camera>()->SetFarClipPlane(400.0f);
}

void BM_Render5000BoxesWithShadows(benchmark::State& state) {
    WindowSettings settings;
    settings.vsync = false;
    std::unique_ptr<Window> window = Window::Open(settings);
    // A missing window and a missing backend both end as a null backend, so one check covers them.
    // The window is declared before the renderer that takes over the backend, and so is destroyed
    // after it.
    std::unique_ptr<RenderBackend> backend = window ? MakeGlBackend() : nullptr;
    if (backend == nullptr) {
        state.SkipWithError("no OpenGL window: run under xvfb-run");
        return;
    }
    ManualClock clock;
    Scene scene(&clock);
    Renderer renderer(scene, std::move(backend));
    renderer.SetScreenSize(window->GetDrawableWidth(), window->GetDrawableHeight());
    BuildCity(scene);
    for (int i = 0; i < 3; ++i) {  // uploads and shader warm-up
        // The clock is advanced by hand, so scene time moves by 1/60 s a frame however long the
        // frame takes to draw.
        clock.Advance(1.0 / 60.0);
        scene.RunFrame();
        renderer.GetBackend().Finish();
    }
    for (auto _ : state) {
        clock.Advance(1.0 / 60.0);
        scene.RunFrame();
        // OpenGL may return before the GPU has done the work, hence the Finish inside the timed
        // loop as well as in the warm-up.
        renderer.GetBackend().Finish();
        window->Present();
    }
    // These are the figures of the last frame, not sums over the run; nothing in the scene moves
    // between frames.
    state.counters["visible"] = renderer.GetStats().visibleRenderers;
    state.counters["casters"] = renderer.GetStats().shadowCasters;
    state.counters["drawCalls"] = renderer.GetStats().drawCalls;
}
BENCHMARK(BM_Render5000BoxesWithShadows)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_CullAndBatch5000Boxes(benchmark::State& state) {
    ManualClock clock;
    Scene scene(&clock);
    // Built without a backend and asked for the view directly, so this case opens no window and
    // measures work on the CPU alone.
    Renderer renderer(scene);
    BuildCity(scene);
    Camera* camera = renderer.GetMainCamera();
    for (auto _ : state) {
        // The view is a new object in each iteration, so creating and destroying it is part of the
        // measured time.
        CameraView view = renderer.BuildView(*camera);
        benchmark::DoNotOptimize(view.instances.data());
    }
}
BENCHMARK(BM_CullAndBatch5000Boxes)->Unit(benchmark::kMicrosecond);

/// 500 widgets: 50 rows of a sliced panel anchored to the screen, with four anchored
/// sprites and five labels each.
struct Widgets {
    ManualClock clock;
    Scene scene{&clock};
    // The null stands where a renderer could be passed; layout and draw list building are measured
    // here without one.
    ui::UiSystem system{scene, nullptr};
    ui::UiRoot* root = nullptr;

    Widgets() {
        Node* rootNode = scene.CreateNode("UI Root");
        root = rootNode->AddComponent<ui::UiRoot>();
        for (int row = 0; row < 50; ++row) {
            Node* panel = scene.CreateNode("Row", rootNode);
            auto* back = panel->AddComponent<ui::Sprite>("Panel", ui::Sprite::Type::Sliced);
            back->SetAnchor(ui::Widget::Side::Left, rootNode, 0.0f, 10.0f);
            back->SetAnchor(ui::Widget::Side::Right, rootNode, 1.0f, -10.0f);
            // Rows are 12 units high and start 14 apart. Row 0 spans offsets -10 to -22 and row 49
            // spans -696 to -708, so the fifty rows fit the height of 720 used below.
            back->SetAnchor(ui::Widget::Side::Top, rootNode, 1.0f,
                            -10.0f - static_cast<float>(row) * 14.0f);
            back->SetAnchor(ui::Widget::Side::Bottom, rootNode, 1.0f,
                            -22.0f - static_cast<float>(row) * 14.0f);
            for (int i = 0; i < 4; ++i) {
                Node* icon = scene.CreateNode("Icon", panel);
                auto* s = icon->AddComponent<ui::Sprite>("Star");
                // Star i covers a twentieth of the panel's width from 0.1 * i, so the last one
                // runs from 0.3 to 0.35.
                s->SetAnchors(panel, 0.1f * static_cast<float>(i), 0.0f,
                              0.1f * static_cast<float>(i) + 0.05f, 1.0f);
            }
            for (int i = 0; i < 5; ++i) {
                Node* text = scene.CreateNode("Text", panel);
                auto* l = text->AddComponent<ui::Label>();
                l->SetFontSize(10.0f);
                // The numbers run from 0 to 249, so no two labels share a text; the markup and
                // Chinese characters exercise more than plain Latin text would.
                l->SetText("[FFFF00]" + std::to_string(row * 5 + i) + "[-] 公里 [b]速度[/b]");
                text->SetLocalPosition(Vec3(-200.0f + 100.0f * static_cast<float>(i), 0.0f, 0.0f));
            }
        }
    }
};

void BM_LayoutAnchors500Widgets(benchmark::State& state) {
    Widgets w;
    // The width flips between two values so that a call never repeats the size set just before;
    // the first call sets 1281.
    int width = 1280;
    for (auto _ : state) {
        // A resize re-applies every anchor, parents before children.
        width = width == 1280 ? 1281 : 1280;
        w.system.SetScreenSize(width, 720);
    }
}
BENCHMARK(BM_LayoutAnchors500Widgets)->Unit(benchmark::kMicrosecond);

void BM_BuildDrawList500Widgets(benchmark::State& state) {
    Widgets w;
    render::DrawList2D list;
    for (auto _ : state) {
        // The list lives outside the loop, so it has to be emptied here or the quads of earlier
        // iterations would pile up in it.
        list.Clear();
        w.system.BuildOverlay(list, 1280, 720);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    // Four vertices make one quad. The list still holds the last iteration's output at this point.
    state.counters["quads"] = static_cast<double>(list.vertices.size() / 4);
}
BENCHMARK(BM_BuildDrawList500Widgets)->Unit(benchmark::kMicrosecond);

}  // namespace
