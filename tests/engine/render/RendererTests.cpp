/*
 * Checks what the renderer decides before anything reaches the screen: which objects are visible,
 * how they are grouped into batches, in what order transparent surfaces and particles come, and
 * which objects cast shadows. The fixture holds a scene with one camera at the origin looking
 * along +z. Visibility tests run whole frames, because flags, statistics and listener calls are
 * updated there; batching and ordering tests build a camera view directly and inspect its lists.
 * The remaining tests cover screen coordinates, the choice of the main camera and the order of
 * destruction.
 */
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::render {
namespace {

/// Notes visibility changes of the renderer on its node.
class VisibilityProbe : public Copyable<VisibilityProbe>, public VisibilityListener {
public:
    // The journal belongs to the test and must outlive the probe, which keeps a bare pointer to
    // it.
    explicit VisibilityProbe(std::vector<std::string>* journal) : mJournal(journal) {}
    void OnBecameVisible() override { mJournal->push_back(GetNode().GetName() + ".visible"); }
    void OnBecameInvisible() override { mJournal->push_back(GetNode().GetName() + ".invisible"); }

private:
    std::vector<std::string>* mJournal;
};

class RendererTest : public ::testing::Test {
protected:
    RendererTest() {
        Node* cameraNode = scene.CreateNode("Camera");
        camera = cameraNode->AddComponent<Camera>();
        // Fixes the far limit at 100 units, so the tests can place objects at 150 or 500 and know
        // they are out of view.
        camera->SetFarClipPlane(100.0f);
    }

    // Without a material the box uses the shared one. Boxes also share one mesh, and this is what
    // lets them fall into one batch.
    Node* AddBox(const std::string& name, const Vec3& position,
                 std::shared_ptr<Material> material = nullptr) {
        Node* node = scene.CreateNode(name);
        node->SetLocalPosition(position);
        node->AddComponent<MeshRenderer>(box, material ? material : opaque);
        return node;
    }
    void Step() {
        clock.Advance(1.0 / 60.0);
        scene.RunFrame();
    }

    // Members are destroyed in reverse order. The journal comes first so that it outlives the
    // probes in the scene, and the clock precedes the scene that holds its address.
    std::vector<std::string> journal;
    ManualClock clock;
    Scene scene{&clock};
    Renderer renderer{scene};
    Camera* camera = nullptr;
    std::shared_ptr<Mesh> box = MeshBuilder::Box(Vec3(1.0f));
    std::shared_ptr<Material> opaque = Material::Create();
};

TEST_F(RendererTest, TheFrustumDecidesVisibilityAndListenersHearEveryChange) {
    Node* ahead = AddBox("Ahead", Vec3(0.0f, 0.0f, 10.0f));
    Node* behind = AddBox("Behind", Vec3(0.0f, 0.0f, -10.0f));
    Node* far = AddBox("Far", Vec3(0.0f, 0.0f, 150.0f));
    for (Node* n : {ahead, behind, far}) {
        n->AddComponent<VisibilityProbe>(&journal);
    }
    Step();
    EXPECT_TRUE(ahead->GetComponent<MeshRenderer>()->IsVisible());
    EXPECT_FALSE(behind->GetComponent<MeshRenderer>()->IsVisible());
    EXPECT_FALSE(far->GetComponent<MeshRenderer>()->IsVisible());
    // The two boxes that were never seen say nothing: a listener hears a change, not its starting
    // state.
    EXPECT_EQ(journal, (std::vector<std::string>{"Ahead.visible"}));

    journal.clear();
    // Half a turn swaps front and back. The box at 150 is now behind the camera instead of beyond
    // the far limit, so it stays unseen and silent.
    camera->GetNode().SetLocalEulerAngles(Vec3(0.0f, 180.0f, 0.0f));
    Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"Ahead.invisible", "Behind.visible"}));
    journal.clear();
    Step();
    EXPECT_TRUE(journal.empty());  // nothing changed, nothing said
}

TEST_F(RendererTest, ABoxPartlyInsideTheViewCounts) {
    // Centre just outside the left edge of a 60° view at 10 m, but its half width reaches in.
    const float halfWidthAt10 = 10.0f * std::tan(glm::radians(30.0f)) * (1280.0f / 720.0f);
    // Half the view width at 10 m is about 10.26. The box is 1 wide, so with its centre 0.3
    // outside the edge it still reaches 0.2 into the view.
    Node* edge = AddBox("Edge", Vec3(-halfWidthAt10 - 0.3f, 0.0f, 10.0f));
    Step();
    EXPECT_TRUE(edge->GetComponent<MeshRenderer>()->IsVisible());
    // Now the centre is 1.5 outside and the nearest side 1.0 outside, so no part of the box is in
    // view.
    edge->SetLocalPosition(Vec3(-halfWidthAt10 - 1.5f, 0.0f, 10.0f));
    Step();
    EXPECT_FALSE(edge->GetComponent<MeshRenderer>()->IsVisible());
}

TEST_F(RendererTest, TheCullingMaskAndSwitchedOffRenderersHideThings) {
    Node* hidden = AddBox("OnLayer8", Vec3(0.0f, 0.0f, 10.0f));
    hidden->SetLayer(8);
    Node* off = AddBox("Off", Vec3(1.0f, 0.0f, 10.0f));
    off->GetComponent<MeshRenderer>()->SetEnabled(false);
    // Clears bit 8 and leaves the other layers on, so the first box is hidden by its layer and the
    // second by its own switch.
    camera->SetCullingMask(~(1 << 8));
    Step();
    EXPECT_FALSE(hidden->GetComponent<MeshRenderer>()->IsVisible());
    EXPECT_FALSE(off->GetComponent<MeshRenderer>()->IsVisible());
    EXPECT_EQ(renderer.GetStats().visibleRenderers, 0);
    camera->SetCullingMask(Layers::kAllLayers);
    off->GetComponent<MeshRenderer>()->SetEnabled(true);
    Step();
    EXPECT_EQ(renderer.GetStats().visibleRenderers, 2);
}

TEST_F(RendererTest, OneMeshAndTextureMakeOneBatchWhateverThePaint) {
    // Makes a grid of ten by ten boxes, with x and y from -5 to 4. At a distance of 30 all of them
    // fit into the view, so none is missing from the count for being culled.
    for (int i = 0; i < 100; ++i) {
        Node* n = AddBox("Box", Vec3(static_cast<float>(i % 10) - 5.0f,
                                     static_cast<float>(i / 10) - 5.0f, 30.0f));
        n->GetComponent<MeshRenderer>()->SetColor(
            Color(static_cast<float>(i) / 100.0f, 0.0f, 0.0f));
    }
    Node* ball = scene.CreateNode("Ball");
    ball->SetLocalPosition(Vec3(0.0f, 0.0f, 20.0f));
    ball->AddComponent<MeshRenderer>(MeshBuilder::Sphere(1.0f), opaque);

    const CameraView view = renderer.BuildView(*camera);
    // The ball shares the material with the boxes but has another mesh, so it needs a second
    // batch.
    ASSERT_EQ(view.opaque.size(), 2u);
    uint32_t boxes = 0;
    // The order of the batches is not assumed; the one with the boxes is found by its mesh. Its
    // instances lie next to each other from firstInstance on, and neighbours differ because each
    // box got its own shade of red.
    for (const DrawBatch& b : view.opaque) {
        if (b.mesh == box.get()) {
            boxes = b.instanceCount;
            // The paint travels per instance.
            EXPECT_NE(view.instances[b.firstInstance].color,
                      view.instances[b.firstInstance + 1].color);
        }
    }
    EXPECT_EQ(boxes, 100u);
}

TEST_F(RendererTest, TransparentSurfacesAreDrawnFarToNear) {
    auto glass = Material::Create(Color(1.0f, 1.0f, 1.0f, 0.5f));
    // The flag is what sends these boxes to the transparent list, as the empty opaque list below
    // confirms.
    glass->transparent = true;
    AddBox("Near", Vec3(0.0f, 0.0f, 5.0f), glass);
    AddBox("Far", Vec3(0.0f, 0.0f, 40.0f), glass);
    AddBox("Middle", Vec3(0.0f, 0.0f, 20.0f), glass);
    const CameraView view = renderer.BuildView(*camera);
    ASSERT_EQ(view.transparent.size(), 3u);
    std::vector<float> z;
    for (const DrawBatch& b : view.transparent) {
        // glm stores matrices by column, so column 3 is the translation and element 2 its z. With
        // the camera at the origin looking along +z, that is the distance from the viewer.
        z.push_back(view.instances[b.firstInstance].model[3][2]);
    }
    // The boxes were added as 5, 40, 20, so neither the order of adding nor its reverse would
    // pass. Blending needs the farther surface to be drawn first.
    EXPECT_EQ(z, (std::vector<float>{40.0f, 20.0f, 5.0f}));
    EXPECT_TRUE(view.opaque.empty());
}

TEST_F(RendererTest, ShadowCastersComeFromAroundTheViewNotOnlyInsideIt) {
    Node* sunNode = scene.CreateNode("Sun");
    sunNode->SetLocalEulerAngles(Vec3(50.0f, 0.0f, 0.0f));
    sunNode->AddComponent<Light>();
    AddBox("InView", Vec3(0.0f, 0.0f, 10.0f));
    // Just behind the camera: unseen, but its shadow can fall into the view.
    AddBox("BehindNear", Vec3(0.0f, 0.0f, -2.0f));
    Node* noShadow = AddBox("NoShadow", Vec3(1.0f, 0.0f, 10.0f));
    noShadow->GetComponent<MeshRenderer>()->SetCastShadows(false);
    AddBox("FarAway", Vec3(0.0f, 0.0f, 500.0f));
    const CameraView view = renderer.BuildView(*camera);
    EXPECT_TRUE(view.shadows);
    // The box in view and the one just behind the camera remain, and as they share a mesh they
    // make one batch of two. One of the others has casting switched off and the other is 500 units
    // away.
    ASSERT_EQ(view.shadowCasters.size(), 1u);
    EXPECT_EQ(view.shadowCasters[0].instanceCount, 2u);
    sunNode->GetComponent<Light>()->SetShadows(false);
    EXPECT_TRUE(renderer.BuildView(*camera).shadowCasters.empty());
}

TEST_F(RendererTest, WorldToScreenPutsTheViewCentreInTheMiddle) {
    // Half of 1280 by 720 is 640 by 360. The z of the result is the distance in world units, here
    // 10, and not a depth between 0 and 1.
    const Vec3 centre = camera->WorldToScreenPoint(Vec3(0.0f, 0.0f, 10.0f), 1280, 720);
    EXPECT_NEAR(centre.x, 640.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 360.0f, 1e-3f);
    EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
    const Vec3 up = camera->WorldToScreenPoint(Vec3(0.0f, 1.0f, 10.0f), 1280, 720);
    EXPECT_LT(up.y, 360.0f);  // screen y runs down
    const Vec3 right = camera->WorldToScreenPoint(Vec3(1.0f, 0.0f, 10.0f), 1280, 720);
    EXPECT_GT(right.x, 640.0f);
}

TEST_F(RendererTest, TheMainCameraIsTheTaggedOne) {
    // Without a tag the fixture's own camera is used. The tag then wins over it, and a tagged
    // camera whose node is inactive is passed over again.
    Node* other = scene.CreateNode("Other");
    Camera* tagged = other->AddComponent<Camera>();
    EXPECT_EQ(renderer.GetMainCamera(), camera);
    other->SetTag("MainCamera");
    EXPECT_EQ(renderer.GetMainCamera(), tagged);
    other->SetActive(false);
    EXPECT_EQ(renderer.GetMainCamera(), camera);
}

TEST_F(RendererTest, ARendererOutlivingItsRendererIsHarmless) {
    auto scene2 = std::make_unique<Scene>(&clock);
    auto renderer2 = std::make_unique<Renderer>(*scene2);
    Node* n = scene2->CreateNode("Box");
    n->AddComponent<MeshRenderer>(box, opaque);
    // The renderer goes first while its scene and the mesh renderer live on. Switching the
    // component off and on, and then destroying the scene, must not reach for the renderer that is
    // gone.
    renderer2.reset();
    n->GetComponent<MeshRenderer>()->SetEnabled(false);
    n->GetComponent<MeshRenderer>()->SetEnabled(true);
    scene2.reset();
    SUCCEED();
}

TEST_F(RendererTest, ParticlesAreDrawnAsBillboardsFarToNear) {
    Node* node = scene.CreateNode("Smoke");
    node->SetLocalPosition(Vec3(0.0f, 0.0f, 10.0f));
    auto* emitter = node->AddComponent<ParticleEmitter>();
    // Normal emission is stopped so that exactly the 20 particles emitted by hand exist. They are
    // then moved on by 0.2 seconds without running a frame.
    emitter->Stop();
    emitter->Emit(20);
    emitter->Simulate(0.2f);
    const CameraView view = renderer.BuildView(*camera);
    ASSERT_EQ(view.billboards.size(), 20u);
    for (size_t i = 1; i < view.billboards.size(); ++i) {
        // Equal distances are allowed, since the order of two particles equally far away makes no
        // difference.
        EXPECT_GE(glm::distance(view.billboards[i - 1].position, view.position),
                  glm::distance(view.billboards[i].position, view.position));
    }
}

}  // namespace
}  // namespace engine::render
