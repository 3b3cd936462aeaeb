#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Bounds.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/Renderer.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include <string>

namespace engine::render {
namespace {

struct FrustumCase {
    const char* name;
    Bounds box;
    bool seen;
};

// A camera at the origin looking along +Z: 90° vertical, square, near 1, far 100, so the
// side planes are |x| = z and |y| = z.
TEST(Frustum, BoxesInsideOutsideAndStraddling) {
    const Frustum f =
        Frustum::FromMatrix(glm::perspectiveLH_NO(glm::radians(90.0f), 1.0f, 1.0f, 100.0f));
    const FrustumCase cases[] = {
        {"inside", {Vec3(-1, -1, 10), Vec3(1, 1, 12)}, true},
        {"behind", {Vec3(-1, -1, -12), Vec3(1, 1, -10)}, false},
        {"beyond far", {Vec3(-1, -1, 101), Vec3(1, 1, 110)}, false},
        {"left of view", {Vec3(-30, -1, 10), Vec3(-13, 1, 12)}, false},
        {"above view", {Vec3(-1, 13, 10), Vec3(1, 30, 12)}, false},
        {"across the left plane", {Vec3(-12, -1, 10), Vec3(-9, 1, 12)}, true},
        {"across the near plane", {Vec3(-1, -1, 0), Vec3(1, 1, 2)}, true},
        {"across the far plane", {Vec3(-1, -1, 95), Vec3(1, 1, 105)}, true},
        {"around the whole view", {Vec3(-500), Vec3(500)}, true},
        {"a flat box at the centre", {Vec3(-5, 0, 20), Vec3(5, 0, 30)}, true},
    };
    for (const FrustumCase& c : cases) {
        EXPECT_EQ(f.Intersects(c.box), c.seen) << c.name;
    }
}

TEST(Bounds, SquaredDistanceIsToTheNearestPoint) {
    const Bounds b{Vec3(0.0f), Vec3(10.0f, 4.0f, 10.0f)};
    EXPECT_FLOAT_EQ(b.SquaredDistanceTo(Vec3(5.0f, 2.0f, 5.0f)), 0.0f);    // inside
    EXPECT_FLOAT_EQ(b.SquaredDistanceTo(Vec3(5.0f, 2.0f, -3.0f)), 9.0f);   // off a face
    EXPECT_FLOAT_EQ(b.SquaredDistanceTo(Vec3(13.0f, 8.0f, 5.0f)), 25.0f);  // off an edge
}

struct DistanceCase {
    float distance;
    float own;
    float layer;
    bool drawn;
};

TEST(CullDistance, TheNearerLimitWinsAndZeroMeansNone) {
    const DistanceCase cases[] = {
        {5000.0f, 0.0f, 0.0f, true},                                  // no limits at all
        {40.0f, 50.0f, 0.0f, true},                                   // own limit only
        {60.0f, 50.0f, 0.0f, false},   {50.0f, 50.0f, 0.0f, true},    // at the limit is still drawn
        {60.0f, 0.0f, 80.0f, true},                                   // layer limit only
        {90.0f, 0.0f, 80.0f, false},   {60.0f, 50.0f, 80.0f, false},  // own nearer
        {60.0f, 100.0f, 55.0f, false},                                // layer nearer
        {60.0f, -5.0f, -1.0f, true},  // negative limits are no limits
    };
    for (const DistanceCase& c : cases) {
        EXPECT_EQ(WithinCullDistance(c.distance * c.distance, c.own, c.layer), c.drawn)
            << c.distance << " m under " << c.own << " / " << c.layer;
    }
}

class CullingTest : public ::testing::Test {
protected:
    CullingTest() {
        camera = scene.CreateNode("Camera")->AddComponent<Camera>();
        camera->SetFarClipPlane(1000.0f);
    }
    MeshRenderer* AddBox(const std::string& name, float z, int layer = 0) {
        Node* node = scene.CreateNode(name);
        node->SetLayer(layer);
        node->SetLocalPosition(Vec3(0.0f, 0.0f, z));
        return node->AddComponent<MeshRenderer>(box, Material::Create());
    }

    ManualClock clock;
    Scene scene{&clock};
    Renderer renderer{scene};
    Camera* camera = nullptr;
    std::shared_ptr<Mesh> box = MeshBuilder::Box(Vec3(1.0f));
};

TEST_F(CullingTest, SmallThingsGoBeyondTheirOwnOrTheirLayersDistance) {
    MeshRenderer* nearProp = AddBox("NearProp", 20.0f);
    MeshRenderer* farProp = AddBox("FarProp", 80.0f);
    MeshRenderer* building = AddBox("Building", 300.0f);
    MeshRenderer* farOnLayer = AddBox("Layer9", 200.0f, 9);
    for (MeshRenderer* prop : {nearProp, farProp}) {
        prop->SetCullDistance(50.0f);
    }
    camera->SetLayerCullDistance(9, 150.0f);
    clock.Advance(1.0 / 60.0);
    scene.RunFrame();
    EXPECT_TRUE(nearProp->IsVisible());
    EXPECT_FALSE(farProp->IsVisible());
    EXPECT_TRUE(building->IsVisible());
    EXPECT_FALSE(farOnLayer->IsVisible());
    EXPECT_EQ(renderer.GetStats().distanceCulled, 2);

    // The distance is to the nearest point of the box: a box reaching back towards the camera
    // is drawn although its centre is beyond the limit.
    farProp->GetNode().SetLocalScale(Vec3(1.0f, 1.0f, 70.0f));
    EXPECT_EQ(renderer.BuildView(*camera).opaque.front().instanceCount, 3u);
    EXPECT_EQ(camera->GetLayerCullDistance(40), 0.0f);  // out of range reads as no limit
}

TEST_F(CullingTest, WhatLiesWhollyBeyondTheFogsEndIsNotDrawn) {
    struct Case {
        bool fog;
        float z;       ///< the 1 m box's centre, metres ahead
        float length;  ///< its length along the view, reaching back towards the camera
        bool drawn;
    };
    const Case cases[] = {
        {true, 449.0f, 1.0f, true},   // its near face inside the fog, barely seen
        {true, 451.0f, 1.0f, false},  // all of it where the fog is complete
        {true, 480.0f, 80.0f, true},  // a long block reaching back out of the fog
        {false, 600.0f, 1.0f, true},  // without fog only the far plane limits
        {true, 700.0f, 1.0f, false},
    };
    renderer.GetSettings().fogStart = 100.0f;
    renderer.GetSettings().fogEnd = 450.0f;
    MeshRenderer* block = AddBox("Block", 0.0f);
    for (const Case& c : cases) {
        renderer.GetSettings().fog = c.fog;
        block->GetNode().SetLocalPosition(Vec3(0.0f, 0.0f, c.z - (c.length - 1.0f) * 0.5f));
        block->GetNode().SetLocalScale(Vec3(1.0f, 1.0f, c.length));
        EXPECT_EQ(renderer.BuildView(*camera).opaque.size(), c.drawn ? 1u : 0u)
            << "fog " << c.fog << ", " << c.z << " m";
    }
    // The shaders end the fog at the far plane when that comes first: off to the side, a box
    // inside the far plane but more than its distance away is fog alone.
    renderer.GetSettings().fogEnd = 5000.0f;
    block->GetNode().SetLocalScale(Vec3(1.0f));
    block->GetNode().SetLocalPosition(Vec3(600.0f, 0.0f, 900.0f));
    renderer.GetSettings().fog = false;
    EXPECT_EQ(renderer.BuildView(*camera).opaque.size(), 1u);
    renderer.GetSettings().fog = true;
    EXPECT_EQ(renderer.BuildView(*camera).opaque.size(), 0u);
}

TEST_F(CullingTest, TheFarMeshIsDrawnAndCastsFromItsSwitchDistance) {
    Node* sun = scene.CreateNode("Sun");
    sun->SetLocalEulerAngles(Vec3(50.0f, 0.0f, 0.0f));
    sun->AddComponent<Light>();
    const std::shared_ptr<Mesh> coarse = MeshBuilder::Box(Vec3(0.9f));
    MeshRenderer* block = AddBox("Block", 30.0f);
    block->SetFarMesh(coarse, 100.0f);

    CameraView view = renderer.BuildView(*camera);
    ASSERT_EQ(view.opaque.size(), 1u);
    EXPECT_EQ(view.opaque[0].mesh, box.get());
    ASSERT_EQ(view.shadowCasters.size(), 1u);
    EXPECT_EQ(view.shadowCasters[0].mesh, box.get());

    block->GetNode().SetLocalPosition(Vec3(0.0f, 0.0f, 10.0f));
    camera->GetNode().SetLocalPosition(Vec3(0.0f, 0.0f, -120.0f));
    view = renderer.BuildView(*camera);
    EXPECT_EQ(view.opaque[0].mesh, coarse.get());
    EXPECT_EQ(renderer.GetStats().farMeshes, 1);

    // A copy keeps both meshes and its limits; clearing the far mesh brings the near one back.
    block->SetCullDistance(400.0f);
    Node* copy = scene.Instantiate(block->GetNode());
    const auto* copied = copy->GetComponent<MeshRenderer>();
    EXPECT_EQ(copied->GetFarMesh(), coarse);
    EXPECT_EQ(copied->GetFarMeshDistance(), 100.0f);
    EXPECT_EQ(copied->GetCullDistance(), 400.0f);
    block->SetFarMesh(nullptr, 100.0f);
    EXPECT_EQ(block->MeshAt(1e6f), box.get());
}

TEST_F(CullingTest, WhatIsNotDrawnCastsNoShadowAndNoCasterMeansNoShadowPass) {
    Node* sun = scene.CreateNode("Sun");
    sun->SetLocalEulerAngles(Vec3(50.0f, 0.0f, 0.0f));
    sun->AddComponent<Light>();
    MeshRenderer* prop = AddBox("Prop", 30.0f);
    prop->SetCullDistance(10.0f);
    const CameraView view = renderer.BuildView(*camera);
    EXPECT_TRUE(view.opaque.empty());
    EXPECT_TRUE(view.shadowCasters.empty());
    EXPECT_FALSE(view.shadows);
}

}  // namespace
}  // namespace engine::render
