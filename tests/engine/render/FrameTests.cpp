/*
 * Checks when the renderer draws a frame and when it leaves the previous one standing, and how
 * graphics tiers are chosen, stored and limited. The fixture builds a small scene of camera, sun
 * and box; its helper advances the clock, runs one frame and reads from the renderer's statistics
 * whether that frame was drawn. The tests change one thing at a time between such frames, or
 * compare the shadow key of views built directly. The tier tests need no scene, except the last,
 * which makes its own renderer.
 */
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

namespace engine::render {
namespace {

class FrameTest : public ::testing::Test {
protected:
    FrameTest() {
        scene.CreateNode("Camera")->AddComponent<Camera>();
        Node* sun = scene.CreateNode("Sun");
        sun->SetLocalEulerAngles(Vec3(50.0f, 0.0f, 0.0f));
        sun->AddComponent<Light>();
        boxNode = scene.CreateNode("Box");
        boxNode->SetLocalPosition(Vec3(0.0f, 0.0f, 10.0f));
        boxNode->AddComponent<MeshRenderer>(MeshBuilder::Box(Vec3(1.0f)), Material::Create());
    }
    // The statistics describe the frame just run, so each call uses up one frame. Two calls in a
    // row without a change between them are what shows a skipped frame.
    bool Drawn() {
        clock.Advance(1.0 / 60.0);
        scene.RunFrame();
        return renderer.GetStats().drawn;
    }

    // The declaration order matters: the scene is given the clock's address and the renderer a
    // reference to the scene, so each must be built after, and destroyed before, what it refers
    // to.
    ManualClock clock;
    Scene scene{&clock};
    Renderer renderer{scene};
    Node* boxNode = nullptr;
};

TEST_F(FrameTest, AnUnchangedFrameIsNotDrawnAgain) {
    EXPECT_TRUE(Drawn());
    EXPECT_FALSE(Drawn());
    EXPECT_EQ(renderer.GetStats().visibleRenderers, 1);  // culling and visibility still run

    boxNode->SetLocalPosition(Vec3(0.5f, 0.0f, 10.0f));
    EXPECT_TRUE(Drawn());
    EXPECT_FALSE(Drawn());
    boxNode->GetComponent<MeshRenderer>()->SetColor(Color(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Drawn());
    renderer.GetSettings().fogColor = Color(0.2f, 0.2f, 0.2f);
    EXPECT_TRUE(Drawn());
    renderer.SetScreenSize(800, 600);
    EXPECT_TRUE(Drawn());

    renderer.InvalidateFrame();
    EXPECT_TRUE(Drawn());
    renderer.RequestScreenshot("unused.png");  // nothing is written headless
    EXPECT_TRUE(Drawn());
    renderer.SetGraphicsTier(GraphicsTier::Medium);
    EXPECT_TRUE(Drawn());
    // With skipping off, the second of the two calls below must draw as well, although nothing
    // changed between them.
    renderer.SetSkipUnchangedFrames(false);
    EXPECT_TRUE(Drawn());
    EXPECT_TRUE(Drawn());
}

TEST_F(FrameTest, TheShadowMapKeyFollowsTheCastersOnly) {
    Camera* camera = renderer.GetMainCamera();
    const uint64_t first = renderer.BuildView(*camera).shadowKey;
    EXPECT_NE(first, 0u);
    EXPECT_EQ(renderer.BuildView(*camera).shadowKey, first);
    boxNode->GetComponent<MeshRenderer>()->SetColor(Color(0.0f, 0.0f, 1.0f));  // paint casts alike
    EXPECT_EQ(renderer.BuildView(*camera).shadowKey, first);
    // Moving the box up by one unit changes the shadow it casts, so a key that stayed equal would
    // keep a stale shadow map in use.
    boxNode->SetLocalPosition(Vec3(0.0f, 1.0f, 10.0f));
    EXPECT_NE(renderer.BuildView(*camera).shadowKey, first);
}

TEST(GraphicsTier, SoftwareRasterisersStartLow) {
    EXPECT_EQ(DefaultTierForDevice("llvmpipe (LLVM 15.0.6, 256 bits)"), GraphicsTier::Low);
    EXPECT_EQ(DefaultTierForDevice("softpipe"), GraphicsTier::Low);
    EXPECT_EQ(DefaultTierForDevice("Google SwiftShader"), GraphicsTier::Low);
    EXPECT_EQ(DefaultTierForDevice("AMD Radeon RX 6600 (radeonsi, navi23)"), GraphicsTier::High);
    EXPECT_EQ(DefaultTierForDevice(""), GraphicsTier::High);

    // The highest tier gives up nothing.
    const RenderQuality high = RenderQuality::ForTier(GraphicsTier::High);
    EXPECT_TRUE(high.shadows);
    EXPECT_EQ(high.shadowSamples, 4);
    EXPECT_FALSE(high.perVertexLighting);
    EXPECT_EQ(high.renderScale, 1.0f);
    EXPECT_EQ(high.shadowDistanceScale, 1.0f);
    // The tier's limit must not fall below the default map size, or the highest tier would shrink
    // the shadow map.
    EXPECT_GE(high.maxShadowMapSize, RenderSettings{}.shadowMapSize);
}

TEST(GraphicsTier, TheChoiceIsRememberedAndNonsenseIsIgnored) {
    platform::MemoryPreferenceStore store;
    EXPECT_EQ(LoadGraphicsTier(store), std::nullopt);
    SaveGraphicsTier(store, GraphicsTier::Medium);
    EXPECT_EQ(LoadGraphicsTier(store), GraphicsTier::Medium);
    // 7 matches no tier. Loading reports that as no choice, and does not repair or erase the
    // stored number.
    store.SetInt("Graphics.Tier", 7);
    EXPECT_EQ(LoadGraphicsTier(store), std::nullopt);
    EXPECT_EQ(store.GetInt("Graphics.Tier"), 7);  // left as it was
}

TEST(GraphicsTier, AHeadlessRendererStartsHighAndClampsWhatItIsGiven) {
    ManualClock clock;
    Scene scene(&clock);
    Renderer renderer(scene);
    EXPECT_EQ(renderer.GetGraphicsTier(), GraphicsTier::High);
    RenderQuality q;
    // Both values lie outside what the renderer accepts: a scale of 0.1 is raised to 0.5, and 3
    // shadow samples become 1, not 4.
    q.renderScale = 0.1f;
    q.shadowSamples = 3;
    renderer.SetQuality(q);
    EXPECT_EQ(renderer.GetQuality().renderScale, 0.5f);
    EXPECT_EQ(renderer.GetQuality().shadowSamples, 1);
}

}  // namespace
}  // namespace engine::render
