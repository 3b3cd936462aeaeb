/*
 * Moves a kinematic bike's trigger box onto and off obstacles and checks how CrashCollisionHandler
 * sorts the contacts: which ones raise TotalWorldCollisions and the ground flag on BikeControl,
 * and which go on to the rider as a crash. The fixture holds the clock, scene and physics world; a
 * test places boxes with Obstacle, moves the bike, then calls Frame, because the results appear
 * only once the scene has run. Crashes are recorded in StandIns unless the OnBikeCrash hook is
 * set. The last two tests build scenes of their own, one to probe the test ground's crash
 * obstacles by raycast and one to look for a logged name after a fall.
 */
#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/CollisionDebug.h"
#include "game/vehicles/CrashCollisionHandler.h"
#include "game/vehicles/TestGround.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace openmoto {
namespace {

using engine::Node;
using engine::Vec3;

// The fixture's constructor names these numbers in the scene's layer table; a collider on either
// layer is expected to be ignored, whatever its tag.
constexpr int kBikeLayer = 8;
constexpr int kPlayerLayer = 9;

/// A kinematic bike body with a trigger box and its handler, moved onto and off obstacles.
class CrashHandlerTest : public ::testing::Test {
protected:
    CrashHandlerTest() {
        scene.GetLayers().SetName(kBikeLayer, "Bike");
        scene.GetLayers().SetName(kPlayerLayer, "Player");
        bike = scene.CreateNode("Bike");
        bike->SetPosition(kAway);
        // The controller never wakes (it would want wheels); the handler only writes a flag.
        Node* controls = scene.CreateNode("Controls");
        // Switched off before the component is added, so there is no moment at which the
        // controller could wake.
        controls->SetActive(false);
        control = controls->AddComponent<BikeControl>();
        engine::physics::RigidbodySettings settings;
        settings.isKinematic = true;
        bike->AddComponent<engine::physics::Rigidbody>(settings);
        // A child of the bike, so moving the bike node carries the trigger along, while the
        // Rigidbody stays on the parent.
        Node* trigger = scene.CreateNode("CrashTrigger", bike);
        trigger->SetLayer(kBikeLayer);
        trigger->AddComponent<engine::physics::BoxCollider>(Vec3(0.5f, 1.0f, 1.6f))
            ->SetTrigger(true);
        handler = trigger->AddComponent<CrashCollisionHandler>();
        handler->SelfBikeControl = control;
    }

    void Frame() {
        clock.Advance(0.02f);
        scene.RunFrame();
    }

    /// A box at `at`, tagged and on a layer as given.
    Node* Obstacle(const Vec3& at, const std::string& tag, int layer = 0) {
        // The scene holds the node; the returned pointer lets a test destroy it before the next
        // case. An empty tag skips SetTag, leaving the node as untagged as a fresh one.
        Node* node = scene.CreateNode("Obstacle");
        node->SetPosition(at);
        if (!tag.empty()) {
            node->SetTag(tag);
        }
        node->SetLayer(layer);
        node->AddComponent<engine::physics::BoxCollider>(Vec3(1.0f));
        return node;
    }

    // High enough that the trigger's lower face, at y = 49.5, is far above the obstacles, which
    // stand around y = 0.
    static constexpr Vec3 kAway{0.0f, 50.0f, 0.0f};
    engine::ManualClock clock;
    engine::Scene scene{&clock};
    // Declared after the scene it is built on, so it is destroyed before that scene.
    std::unique_ptr<engine::physics::PhysicsWorld> world =
        std::make_unique<engine::physics::PhysicsWorld>(scene);
    Node* bike = nullptr;
    BikeControl* control = nullptr;
    CrashCollisionHandler* handler = nullptr;
};

// Each kind of collider the bike's trigger can meet: whether it counts as ground, whether it
// is handed to the rider and how.
TEST_F(CrashHandlerTest, SortsWhatTheBikeTouchesByTagAndLayer) {
    // The last two flags are compared only when crash is true, since without a crash there is no
    // record to read them from.
    struct Case {
        const char* name;
        std::string tag;
        int layer;
        bool counts;
        bool crash;
        bool terrain;
        bool easier;
    };
    // The first and last rows share the Street tag and differ in layer, which shows that the layer
    // can rule a collider out before its tag matters. The bump shows that counting as ground and
    // being a crash are separate decisions.
    const Case cases[] = {
        {"a kerb of the street", "Street", 0, true, true, true, false},
        {"an untagged wall", "", 0, true, true, false, false},
        {"a bump the rider never falls at", "PlayerWontFallOff", 0, true, false, false, false},
        {"a soft barrier", "PlayerEasierFallOff", 0, true, true, false, true},
        {"the rider", "", kPlayerLayer, false, false, false, false},
        {"another bike", "Street", kBikeLayer, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler is shared by the whole loop, so a crash left from an earlier case would
        // break the size check below.
        handler->StandIns.BikeCrashes.clear();
        Node* obstacle = Obstacle(Vec3(0.0f, 0.0f, 20.0f), c.tag, c.layer);
        // The trigger now spans y 0 to 1 and the obstacle y -0.5 to 0.5, so they overlap by half a
        // unit in height.
        bike->SetPosition(Vec3(0.0f, 0.5f, 20.0f));
        Frame();
        Frame();
        EXPECT_EQ(handler->TotalWorldCollisions, c.counts ? 1 : 0);
        EXPECT_EQ(control->BikeTouchingGround(), c.counts);
        // A wrong count ends the test here, so the indexing below cannot read an empty list.
        ASSERT_EQ(handler->StandIns.BikeCrashes.size(), c.crash ? 1u : 0u);
        if (c.crash) {
            EXPECT_EQ(handler->StandIns.BikeCrashes[0].TerrainCollision, c.terrain);
            EXPECT_EQ(handler->StandIns.BikeCrashes[0].HigherSensitivity, c.easier);
        }
        bike->SetPosition(kAway);
        Frame();
        Frame();
        EXPECT_EQ(handler->TotalWorldCollisions, 0) << "leaving takes it off again";
        EXPECT_FALSE(control->BikeTouchingGround());
        // Removed only after the bike has left, so the count drops through leaving and not through
        // the collider vanishing.
        scene.Destroy(obstacle);
        Frame();
    }
}

// Overlapping two world colliders keeps the bike on the ground until it has left both; the
// hook, when set, gets the touches instead of the stand-in.
TEST_F(CrashHandlerTest, CountsEveryOverlapAndCallsTheRidersHook) {
    int calls = 0;
    int terrainCalls = 0;
    handler->Hooks.OnBikeCrash = [&](bool terrain, const engine::physics::Collision* data,
                                     bool higher) {
        ++calls;
        terrainCalls += terrain ? 1 : 0;
        // A trigger overlap hands the hook no collision data, so a hook must cope with a null
        // pointer.
        EXPECT_EQ(data, nullptr);
        EXPECT_FALSE(higher);
    };
    // Along z the boxes cover 9.5 to 10.5 and 10.7 to 11.7. The trigger is 1.6 long, so at z =
    // 10.6 it covers 9.8 to 11.4 and reaches both.
    Obstacle(Vec3(0.0f, 0.0f, 10.0f), "Street");
    Obstacle(Vec3(0.0f, 0.0f, 11.2f), "");
    bike->SetPosition(Vec3(0.0f, 0.5f, 10.6f));
    Frame();
    Frame();
    EXPECT_EQ(handler->TotalWorldCollisions, 2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(terrainCalls, 1);
    // At z = 9.4 the trigger covers 8.6 to 10.2: still on the first box, clear of the second.
    bike->SetPosition(Vec3(0.0f, 0.5f, 9.4f));
    Frame();
    Frame();
    EXPECT_EQ(handler->TotalWorldCollisions, 1);
    EXPECT_TRUE(control->BikeTouchingGround());
    EXPECT_EQ(calls, 2) << "staying on is no new touch";
    EXPECT_TRUE(handler->StandIns.BikeCrashes.empty());
}

// The test ground offers one obstacle of each crash tag, each with a collider to touch.
TEST(CrashObstaclesTest, TheTestGroundHasABarrierAndAHumpForCrashes) {
    engine::ManualClock clock;
    engine::Scene scene(&clock);
    engine::physics::PhysicsWorld world(scene);
    Node* root = scene.CreateNode("TestGround");
    root->SetActive(false);
    TestGround::Build(*root, TestGround::View::Overview);
    root->SetActive(true);
    const Node* barrier = scene.FindNode("SoftBarrier");
    const Node* hump = scene.FindNode("GentleHump");
    ASSERT_NE(barrier, nullptr);
    ASSERT_NE(hump, nullptr);
    EXPECT_EQ(barrier->GetTag(), CrashCollisionHandler::kEasierFallOffTag);
    EXPECT_EQ(hump->GetTag(), CrashCollisionHandler::kWontFallOffTag);
    // A ray from above finds each where it stands.
    const auto onBarrier = world.Raycast(Vec3(-7.0f, 5.0f, 34.0f), Vec3(0, -1, 0));
    ASSERT_TRUE(onBarrier.has_value());
    EXPECT_EQ(onBarrier->node, barrier);
    // The hit lies on the collider's top, so this also pins the barrier's height at 1 m; the
    // hump's below is 0.15 m.
    EXPECT_NEAR(onBarrier->point.y, 1.0f, 0.01f);
    const auto onHump = world.Raycast(Vec3(-12.0f, 5.0f, -8.0f), Vec3(0, -1, 0));
    ASSERT_TRUE(onHump.has_value());
    EXPECT_EQ(onHump->node, hump);
    EXPECT_NEAR(onHump->point.y, 0.15f, 0.01f);
    // Quit runs while the physics world still exists, as the world, declared later, is destroyed
    // before the scene.
    scene.Quit();
}

// The crate's underside starts at y = 0.95 and the floor's top is at 0.5, a drop of 0.45 that
// takes about 0.3 s under normal gravity. The 50 frames give it one second, and the capture is
// opened before the first of them so the landing message is not missed.
TEST(CollisionDebugTest, LogsTheNameOfWhatItsBodyHits) {
    engine::ManualClock clock;
    engine::Scene scene(&clock);
    engine::physics::PhysicsWorld world(scene);
    Node* floor = scene.CreateNode("Floor");
    floor->AddComponent<engine::physics::BoxCollider>(Vec3(10.0f, 1.0f, 10.0f));
    Node* box = scene.CreateNode("Crate");
    box->SetPosition(Vec3(0.0f, 1.2f, 0.0f));
    box->AddComponent<engine::physics::BoxCollider>(Vec3(0.5f));
    box->AddComponent<engine::physics::Rigidbody>();
    box->AddComponent<CollisionDebug>();
    engine::log::Capture log;
    for (int i = 0; i < 50; ++i) {
        clock.Advance(0.02f);
        scene.RunFrame();
    }
    EXPECT_TRUE(log.Contains(engine::log::Level::Info, "'Floor'"));
}

}  // namespace
}  // namespace openmoto
