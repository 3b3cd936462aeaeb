/*
 * Loads the test ground through the game's scene library and checks it as a tree of tagged, meshed
 * surfaces, as ground that the bike settles on and rays hit, and as what decides the wheel
 * effects. The scene tests share a fixture with a hand-moved clock, so simulated time is an exact
 * count of 0.02 s frames. Tests that need physics build the PhysicsWorld before loading the scene,
 * then run frames or sync transforms before they measure.
 */
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLibrary.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "game/core/GameScenes.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/TestGround.h"
#include "game/vehicles/TestRide.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <iterator>
#include <string_view>
#include <vector>

namespace openmoto {
namespace {

using engine::Node;
using engine::Vec3;

class TestGroundScene : public testing::Test {
protected:
    TestGroundScene() { RegisterGameScenes(scene.GetSceneLibrary()); }
    // Runs after the test body has returned, so a PhysicsWorld local to a test is already
    // destroyed when the scene quits.
    ~TestGroundScene() override { scene.Quit(); }

    // Declared before the scene, which is given its address: members are destroyed in reverse
    // order, so the clock outlives the scene.
    engine::ManualClock clock;
    engine::Scene scene{&clock};
};

TEST_F(TestGroundScene, EveryViewIsRegisteredWithTheGamesScenes) {
    for (const char* name :
         {"TestGround", "TestGroundSide", "TestGroundOverview", "TestGroundLoop"}) {
        EXPECT_TRUE(scene.GetSceneLibrary().Has(name)) << name;
    }
}

TEST_F(TestGroundScene, LoadsWithTaggedSurfacesThatCollidersCanBeMadeFrom) {
    ASSERT_TRUE(scene.LoadSceneNow("TestGround"));
    const Node* surfaces = scene.FindNode("Surfaces");
    ASSERT_NE(surfaces, nullptr);

    struct Expected {
        const char* name;
        std::string_view tag;
    };
    const Expected expected[] = {
        {"Grass", TestGround::kGrassTag},     {"Asphalt", TestGround::kStreetTag},
        {"LoopRoad", TestGround::kStreetTag}, {"AccessRoad", TestGround::kStreetTag},
        {"Kerb", TestGround::kStreetTag},     {"Ramp", TestGround::kStreetTag},
        {"Bumps", TestGround::kStreetTag},    {"Wall", "Untagged"},
    };
    // Comparing the count as well as the names makes a surface without a row in the table fail
    // too.
    EXPECT_EQ(surfaces->GetChildCount(), std::size(expected));
    for (const Expected& e : expected) {
        const Node* node = surfaces->Find(e.name);
        ASSERT_NE(node, nullptr) << e.name;
        EXPECT_EQ(node->GetTag(), e.tag) << e.name;
        const auto* renderer = node->GetComponent<engine::render::MeshRenderer>();
        ASSERT_NE(renderer, nullptr) << e.name;
        ASSERT_NE(renderer->GetMesh(), nullptr) << e.name;
        EXPECT_GT(renderer->GetMesh()->GetTriangleCount(), 0u) << e.name;
    }
    // Painted lines and scenery are only seen: nothing outside Surfaces carries a ground tag.
    for (const Node* street : scene.FindNodesWithTag(TestGround::kStreetTag)) {
        EXPECT_EQ(street->GetParent(), surfaces) << street->GetName();
    }

    ASSERT_EQ(scene.FindNodesWithTag("MainCamera").size(), 1u);
    EXPECT_NE(scene.FindNodesWithTag("MainCamera")[0]->GetComponent<engine::render::Camera>(),
              nullptr);
}

// Dropped onto its wheels, the bike settles on the pad, upright.
TEST_F(TestGroundScene, TheBikeStandsOnTheAsphalt) {
    engine::physics::PhysicsWorld physics(scene);
    ASSERT_TRUE(scene.LoadSceneNow("TestGround"));
    for (int frame = 0; frame < 100; ++frame) {
        clock.Advance(0.02);
        scene.RunFrame();
    }
    const Node* bike = scene.FindNode("Bike");
    ASSERT_NE(bike, nullptr);
    // The y of a unit up vector is the cosine of its tilt, so 0.99 allows a lean of about 8
    // degrees.
    EXPECT_GT(bike->GetUp().y, 0.99f);
    const Node* asphalt = scene.FindNode("Surfaces/Asphalt");
    ASSERT_NE(asphalt, nullptr);
    const engine::render::Bounds pad =
        asphalt->GetComponent<engine::render::MeshRenderer>()->GetWorldBounds();
    for (const char* wheel : {"MainBody/BikeSteer/AxleFront/WheelFront", "AxleBack/WheelBack"}) {
        const Node* node = bike->Find(wheel);
        ASSERT_NE(node, nullptr) << wheel;
        // Takes the point 0.3 straight below the wheel node as its contact. With the pad's top at
        // y = 0, the node would have to sit between 0.25 and 0.35.
        const Vec3 contact = node->GetPosition() - Vec3(0.0f, 0.3f, 0.0f);
        EXPECT_NEAR(contact.y, pad.max.y, 0.05f) << wheel;
        EXPECT_GT(contact.x, pad.min.x);
        EXPECT_LT(contact.x, pad.max.x);
        EXPECT_GT(contact.z, pad.min.z);
        EXPECT_LT(contact.z, pad.max.z);
    }
    // The layers the riding and crash code look up by name are there and used.
    const engine::Layers& layers = scene.GetLayers();
    EXPECT_EQ(bike->GetLayer(), layers.NameToLayer("Bike"));
    EXPECT_EQ(asphalt->GetLayer(), layers.NameToLayer("Road"));
    // Only direct children of the bike are counted; a node on the Wheel layer deeper in the tree
    // does not add to the two.
    int wheelObjects = 0;
    for (size_t i = 0; i < bike->GetChildCount(); ++i) {
        wheelObjects += bike->GetChild(i)->GetLayer() == layers.NameToLayer("Wheel") ? 1 : 0;
    }
    EXPECT_EQ(wheelObjects, 2);
    EXPECT_NE(layers.NameToLayer("Player"), -1);
}

TEST(TestGroundLoop, IsAClosedKilometre) {
    const std::vector<Vec3> line = TestGround::LoopCentreLine();
    ASSERT_GT(line.size(), 8u);
    // The last point repeats the first exactly, so the walk over neighbouring pairs below also
    // measures the segment that closes the loop.
    EXPECT_EQ(line.front(), line.back());
    float length = 0.0f;
    float longestStep = 0.0f;
    for (size_t i = 1; i < line.size(); ++i) {
        const float step = glm::length(line[i] - line[i - 1]);
        EXPECT_GT(step, 0.01f) << "repeated point at " << i;
        length += step;
        longestStep = std::max(longestStep, step);
    }
    EXPECT_NEAR(length, 1000.0f, 5.0f);
    // Steps of at most 10 m over at least 995 m mean 100 segments or more; the extra millimetre
    // absorbs rounding.
    EXPECT_LE(longestStep, 10.0f + 1e-3f);
}

// Wheels and riders meet the ground through its colliders: a ray from above lands on the
// surface drawn there, with that surface's tag.
TEST_F(TestGroundScene, RaysDownLandOnTheTaggedSurfaces) {
    engine::physics::PhysicsWorld physics(scene);
    ASSERT_TRUE(scene.LoadSceneNow("TestGround"));
    // No frame runs in this test, so the loaded transforms are handed to physics explicitly before
    // the rays are cast.
    physics.SyncTransforms();

    struct Case {
        float x, z;
        std::string_view tag;
    };
    const Case cases[] = {
        {5.0f, -15.0f, TestGround::kStreetTag},   // the pad, behind the bike
        {-60.0f, -60.0f, TestGround::kGrassTag},  // grass beyond the pad
    };
    for (const Case& c : cases) {
        const auto hit = physics.Raycast(Vec3(c.x, 50.0f, c.z), Vec3(0.0f, -1.0f, 0.0f), 100.0f);
        ASSERT_TRUE(hit.has_value()) << c.x << ", " << c.z;
        ASSERT_NE(hit->node, nullptr);
        EXPECT_EQ(hit->node->GetTag(), c.tag) << c.x << ", " << c.z << ": " << hit->node->GetName();
        EXPECT_GT(hit->normal.y, 0.9f);
    }
}

// The wheels know the ground they roll on: rolling over grass throws dust, a locked rear
// wheel on the road smokes, each in its surface's colour.
TEST_F(TestGroundScene, WheelsThrowDustOnGrassAndSmokeInASkidOnTheRoad) {
    engine::physics::PhysicsWorld physics(scene);
    ASSERT_TRUE(scene.LoadSceneNow("TestGround"));
    Node* bike = scene.FindNode("Bike");
    ASSERT_NE(bike, nullptr);
    auto* control = bike->GetComponent<BikeControl>();
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->BikeParticles.BrakeParticlePrefab.Get(), nullptr);
    const std::vector<HitGround> surfaces = TestGroundSurfaces({});
    // Expected colours come from the surface table, so recolouring a surface there needs no change
    // here. A tag without a row records a failure and yields white, because a lambda that returns
    // a value cannot use a fatal assertion.
    auto colourOf = [&](std::string_view tag) {
        for (const HitGround& surface : surfaces) {
            if (surface.Tag == tag) {
                return surface.BrakeColor;
            }
        }
        ADD_FAILURE() << "no surface for " << tag;
        return engine::Color::White();
    };
    BikeControl::Inputs controls;
    // The hook captures controls by reference and returns a copy, so an assignment to controls
    // below takes effect the next time the inputs are read.
    control->Hooks.ReadInputs = [&] { return controls; };
    auto run = [&](float seconds) {
        // The cast drops any part frame: 0.5 s gives 25 frames and 0.2 s gives 10, but 0.05 s
        // would give only 2.
        for (int frame = 0; frame < static_cast<int>(seconds / 0.02f); ++frame) {
            clock.Advance(0.02);
            scene.RunFrame();
        }
    };
    // Looks up the rear slot, index 1, afresh on each call, so it reports the effect held at that
    // moment, or null when there is none.
    auto rearEffect = [&]() -> engine::render::ParticleEmitter* {
        Node* effect = control->ActiveParticles[1].Get();
        return effect != nullptr ? effect->GetComponent<engine::render::ParticleEmitter>()
                                 : nullptr;
    };

    // Up the access road, then the handbrake locks the rear wheel.
    run(0.5f);
    bike->SetPosition(Vec3(0.0f, 0.1f, 45.0f));
    controls.Acceleration = 1.0f;
    run(3.0f);
    ASSERT_GT(control->Speed(), 5.0f);
    // The throttle stays at 1 from the run-up, so the handbrake is applied against it.
    controls.Handbrake = 1.0f;
    run(0.2f);
    ASSERT_NE(rearEffect(), nullptr);
    EXPECT_TRUE(rearEffect()->IsEmitting());
    EXPECT_EQ(rearEffect()->GetStartColor(), colourOf(TestGround::kStreetTag));

    // Moved onto the grass and rolling: dust.
    controls = {};
    // Neutral inputs for 150 frames separate the skid from the grass run, which then starts with
    // the handbrake released.
    run(3.0f);
    bike->SetPosition(Vec3(-60.0f, 0.1f, -60.0f));
    controls.Acceleration = 1.0f;
    run(1.5f);
    EXPECT_GT(control->Speed(), 5.0f);
    EXPECT_TRUE(rearEffect()->IsEmitting());
    EXPECT_EQ(rearEffect()->GetStartColor(), colourOf(TestGround::kGrassTag));
}

}  // namespace
}  // namespace openmoto
