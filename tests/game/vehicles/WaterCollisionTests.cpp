#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameLayers.h"
#include "game/ui/ScreenManager.h"
#include "game/vehicles/WaterCollisionHandler.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace openmoto {
namespace {

using engine::Node;
using engine::Vec3;
using Screen = ScreenManager::ScreenType;

/// A floating vehicle body with three colliders in a row along x (its own box at 0, a shell
/// at +2 and a wheel guard at +4, each a metre across), moved by hand through water boxes.
/// The screen manager shows the ride unless a test says otherwise.
class WaterCollision : public ::testing::Test {
protected:
    WaterCollision() {
        GameLayers::Name(scene.GetLayers());
        GameLayers::SetUpWaterCollisions(physics);
        screens = scene.CreateNode("Screens")->AddComponent<ScreenManager>();
        screens->ActiveScreens = {Screen::Ingame};

        bike = scene.CreateNode("Bike");
        bike->SetLayer(GameLayers::kBike);
        bike->SetPosition(Vec3(-40.0f, 0.0f, 0.0f));
        engine::physics::RigidbodySettings settings;
        settings.useGravity = false;
        body = bike->AddComponent<engine::physics::Rigidbody>(settings);
        bike->AddComponent<engine::physics::BoxCollider>(Vec3(1.0f));
        Node* shell = scene.CreateNode("Shell", bike);
        shell->SetLayer(GameLayers::kBike);
        shell->SetLocalPosition(Vec3(2.0f, 0.0f, 0.0f));
        shell->AddComponent<engine::physics::BoxCollider>(Vec3(1.0f));
        Node* guard = scene.CreateNode("Guard", bike);
        guard->SetLayer(GameLayers::kBike);
        guard->SetLocalPosition(Vec3(4.0f, 0.0f, 0.0f));
        guard->AddComponent<engine::physics::BoxCollider>(Vec3(1.0f));
        water = bike->AddComponent<WaterCollisionHandler>();
        Frames(2);
    }
    ~WaterCollision() override { scene.Quit(); }

    /// A water box of 10 m around `centre`.
    Node* AddWater(const char* name, const Vec3& centre) {
        Node* node = scene.CreateNode(name);
        node->SetTag("Water");
        node->SetLayer(GameLayers::kWater);
        node->SetPosition(centre);
        node->AddComponent<engine::physics::BoxCollider>(Vec3(10.0f))->SetTrigger(true);
        return node;
    }

    /// Puts the bike's own box at x and runs a few frames (the step after the move sees it).
    void MoveTo(float x, int frames = 3) {
        bike->SetPosition(Vec3(x, 0.0f, 0.0f));
        Frames(frames);
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock.Advance(0.02);
            scene.RunFrame();
        }
    }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::physics::PhysicsWorld physics{scene};
    ScreenManager* screens = nullptr;
    Node* bike = nullptr;
    engine::physics::Rigidbody* body = nullptr;
    WaterCollisionHandler* water = nullptr;
};

TEST_F(WaterCollision, OnePlungeOfSeveralCollidersSplashesAndDestroysOnce) {
    AddWater("Harbour", Vec3(0.0f));
    body->SetVelocity(Vec3(20.0f, 0.0f, 0.0f));
    MoveTo(-1.0f, 1);
    EXPECT_LE(glm::length(body->GetVelocity()), WaterCollisionHandler::kEntrySpeed + 1e-3f)
        << "the plunge slows the vehicle";
    body->SetVelocity(Vec3(0.0f));
    Frames(10);
    EXPECT_TRUE(water->IsTouchingWater());
    EXPECT_TRUE(water->HasScriptTriggered());
    EXPECT_EQ(water->VolumesTouched(), 1);
    EXPECT_EQ(water->SplashCount, 1);
    EXPECT_EQ(water->DestroyCount, 1);
    EXPECT_FLOAT_EQ(body->GetDrag(), WaterCollisionHandler::kSinkingDrag);
    EXPECT_FLOAT_EQ(body->GetAngularDrag(), WaterCollisionHandler::kSinkingAngularDrag);

    // The guard pokes out of the water and back in: the vehicle never left it.
    MoveTo(2.0f);
    EXPECT_TRUE(water->HasScriptTriggered());
    EXPECT_FLOAT_EQ(body->GetDrag(), WaterCollisionHandler::kSinkingDrag);
    MoveTo(-2.0f);
    EXPECT_EQ(water->SplashCount, 1);
    EXPECT_EQ(water->DestroyCount, 1);

    // Out with its last collider: dry, and the drag off.
    MoveTo(-40.0f);
    EXPECT_FALSE(water->IsTouchingWater());
    EXPECT_FALSE(water->HasScriptTriggered());
    EXPECT_EQ(water->VolumesTouched(), 0);
    EXPECT_FLOAT_EQ(body->GetDrag(), 0.0f);
    EXPECT_FLOAT_EQ(body->GetAngularDrag(), 0.0f);
    MoveTo(-1.0f);
    EXPECT_EQ(water->SplashCount, 2) << "a new plunge";
    EXPECT_EQ(water->DestroyCount, 2);
}

TEST_F(WaterCollision, AContactOffTheRideWaitsForTheRideToShow) {
    AddWater("Harbour", Vec3(0.0f));
    screens->ActiveScreens = {Screen::Ingame, Screen::Backscreen};
    MoveTo(-1.0f, 20);
    EXPECT_TRUE(water->IsTouchingWater());
    EXPECT_EQ(water->SplashCount, 1) << "the splash does not wait";
    EXPECT_FALSE(water->HasScriptTriggered());
    EXPECT_EQ(water->DestroyCount, 0);
    EXPECT_FLOAT_EQ(body->GetDrag(), 0.0f);

    screens->ActiveScreens = {Screen::Ingame};
    Frames(1);
    EXPECT_TRUE(water->HasScriptTriggered());
    EXPECT_EQ(water->DestroyCount, 1);
    EXPECT_FLOAT_EQ(body->GetDrag(), WaterCollisionHandler::kSinkingDrag);
}

TEST_F(WaterCollision, LeavingOneOfTwoOverlappingVolumesDriesTheVehicle) {
    // A spans x -5..5, B 3..13: the vehicle's three colliders (x+0, +2, +4) fit in either.
    AddWater("A", Vec3(0.0f));
    AddWater("B", Vec3(8.0f, 0.0f, 0.0f));
    MoveTo(-4.0f);
    ASSERT_EQ(water->DestroyCount, 1);
    MoveTo(0.0f);  // the guard reaches into B
    EXPECT_EQ(water->VolumesTouched(), 2);
    EXPECT_EQ(water->SplashCount, 1) << "no splash in water already";
    EXPECT_EQ(water->DestroyCount, 1);

    MoveTo(6.0f);  // out of A, wholly in B
    EXPECT_EQ(water->VolumesTouched(), 1);
    EXPECT_FALSE(water->IsTouchingWater());
    EXPECT_FALSE(water->HasScriptTriggered());
    EXPECT_FLOAT_EQ(body->GetDrag(), 0.0f);
    Frames(10);
    EXPECT_EQ(water->DestroyCount, 1) << "still in B, but that plunge was destroyed already";

    MoveTo(2.0f);  // back into A while in B: a contact, without a splash
    EXPECT_TRUE(water->IsTouchingWater());
    EXPECT_EQ(water->SplashCount, 1);
    EXPECT_EQ(water->DestroyCount, 2);
    MoveTo(40.0f);
    EXPECT_EQ(water->VolumesTouched(), 0);
    EXPECT_FALSE(water->IsTouchingWater());
}

TEST_F(WaterCollision, PuttingTheVehicleOrTheWaterAwayDriesIt) {
    Node* harbour = AddWater("Harbour", Vec3(0.0f));
    MoveTo(-1.0f);
    ASSERT_TRUE(water->HasScriptTriggered());

    // The roster hides the vehicle: its colliders leave without an exit.
    bike->SetActive(false);
    EXPECT_FALSE(water->IsTouchingWater());
    EXPECT_FALSE(water->HasScriptTriggered());
    EXPECT_FLOAT_EQ(body->GetDrag(), 0.0f);
    EXPECT_EQ(water->VolumesTouched(), 0);
    bike->SetActive(true);
    Frames(3);
    EXPECT_EQ(water->SplashCount, 2) << "shown in the water, it plunges again";
    EXPECT_EQ(water->DestroyCount, 2);

    // The handler alone switched off: reset, but it still hears the way out.
    water->SetEnabled(false);
    EXPECT_FALSE(water->HasScriptTriggered());
    MoveTo(-40.0f);
    EXPECT_EQ(water->VolumesTouched(), 0);
    water->SetEnabled(true);
    MoveTo(-1.0f);
    EXPECT_EQ(water->SplashCount, 3);
    EXPECT_EQ(water->DestroyCount, 3);

    // The map is put away with the vehicle in its water.
    harbour->SetActive(false);
    Frames(2);
    EXPECT_EQ(water->VolumesTouched(), 0);
    EXPECT_FALSE(water->IsTouchingWater());
    EXPECT_FLOAT_EQ(body->GetDrag(), 0.0f);
}

TEST_F(WaterCollision, OnlyWaterCounts) {
    Node* pond = AddWater("Pond", Vec3(0.0f));
    pond->SetTag("Untagged");
    MoveTo(-1.0f, 10);
    EXPECT_FALSE(water->IsTouchingWater());
    EXPECT_EQ(water->SplashCount, 0);
    EXPECT_EQ(water->VolumesTouched(), 0);
}

}  // namespace
}  // namespace openmoto
