/*
 * Moves the game's main camera through water volumes and checks that the detector and the
 * manager's underwater effect follow. Here the trigger events come from a running physics world,
 * not from calls made by the test. The fixture builds the camera, puts it in cut-scene mode so
 * that it stays where a test sets it, and runs a few frames after each move before anything is
 * checked.
 */
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ContactListener.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/camera/CameraManager.h"
#include "game/camera/CameraSetup.h"
#include "game/camera/WaterDetectionHandler.h"
#include "game/core/GameLayers.h"

#include <gtest/gtest.h>

namespace openmoto {
namespace {

using engine::Node;
using engine::Vec3;

/// Counts the triggers that report it.
class TriggerCount : public engine::Copyable<TriggerCount>,
                     public engine::physics::ContactListener {
public:
    void OnTriggerEnter(engine::physics::Collider& /*other*/) override { ++Enters; }
    int Enters = 0;
};

/// The game's main camera as the game scene builds it, held still (cut-scene mode) and
/// moved by hand through water boxes.
class CameraWaterProbe : public ::testing::Test {
protected:
    CameraWaterProbe() {
        GameLayers::Name(scene.GetLayers());
        Node* root = scene.CreateNode("Root");
        // The root is inactive while the camera is built beneath it, so its components wake
        // together once the whole camera is in place.
        root->SetActive(false);
        manager = BuildMainCamera(*root, nullptr);
        root->SetActive(true);
        manager->SetCameraMode(CameraManager::CameraMode::Cutscene);
        camera = &manager->GetNode();
        detector = manager->MainCameraWaterDetectionHandler.Get();
        // Starts well above the water boxes, whose tops are at y = 0. The wall and the car of the
        // last test are placed at this same point.
        MoveTo(Vec3(0.0f, 50.0f, 0.0f));
    }
    ~CameraWaterProbe() override { scene.Quit(); }

    /// A water box of 10 m around `centre`.
    Node* AddWater(const Vec3& centre) {
        Node* node = scene.CreateNode("WaterVolume");
        node->SetTag("Water");
        node->SetLayer(GameLayers::kWater);
        node->SetPosition(centre);
        node->AddComponent<engine::physics::BoxCollider>(Vec3(10.0f))->SetTrigger(true);
        return node;
    }

    // Triggers are reported by physics steps and the manager reads the result in a frame, so three
    // frames, 0.06 s in all, pass before a test looks.
    void MoveTo(const Vec3& position) {
        camera->SetPosition(position);
        Frames(3);
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock.Advance(0.02);
            scene.RunFrame();
        }
    }

    // Underwater and Dry both need the detector and the manager to agree. If they disagree both
    // are false, so neither may be replaced by the negation of the other.
    bool Underwater() const { return detector->IsInWater() && manager->UnderwaterEffectActive; }
    bool Dry() const { return !detector->IsInWater() && !manager->UnderwaterEffectActive; }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::physics::PhysicsWorld physics{scene};
    CameraManager* manager = nullptr;
    Node* camera = nullptr;
    WaterDetectionHandler* detector = nullptr;
};

TEST_F(CameraWaterProbe, TheViewGoesUnderAndComesUpWithTheCamera) {
    ASSERT_NE(detector, nullptr) << "the main camera carries its water detector";
    AddWater(Vec3(0.0f, -5.0f, 0.0f));  // the surface at y = 0
    // The checks at 0.5 above and 0.5 below the surface bracket it closely: a probe reaching half
    // a metre or more would already be wet at the first.
    MoveTo(Vec3(0.0f, 0.5f, 0.0f));
    EXPECT_TRUE(Dry()) << "just above the surface";
    MoveTo(Vec3(0.0f, -0.5f, 0.0f));
    EXPECT_TRUE(Underwater());
    MoveTo(Vec3(0.0f, 2.0f, 0.0f));
    EXPECT_TRUE(Dry());

    MoveTo(Vec3(0.0f, -2.0f, 0.0f));
    // The camera is still inside the volume after the reset. The single frame lets the manager
    // drop its effect, and the old overlap must not be reported as a new entry.
    detector->ResetState();
    Frames(1);
    EXPECT_TRUE(Dry()) << "reset in the water";
}

TEST_F(CameraWaterProbe, CrossingIntoAnOverlappingVolumeStaysUnderwater) {
    AddWater(Vec3(0.0f, -5.0f, 0.0f));  // x -5..5
    AddWater(Vec3(8.0f, -5.0f, 0.0f));  // x 3..13
    Node* far = AddWater(Vec3(40.0f, -5.0f, 0.0f));
    MoveTo(Vec3(0.0f, -1.0f, 0.0f));
    EXPECT_TRUE(Underwater());
    // At x = 4 the camera is in both volumes, which share 3 to 5. Going on to 8 leaves the first
    // after the second was entered, so one exit must not be taken for leaving the water.
    MoveTo(Vec3(4.0f, -1.0f, 0.0f));
    MoveTo(Vec3(8.0f, -1.0f, 0.0f));
    EXPECT_TRUE(Underwater()) << "left the first volume inside the second";
    MoveTo(Vec3(20.0f, -1.0f, 0.0f));
    EXPECT_TRUE(Dry());

    // The map goes away around the camera.
    MoveTo(Vec3(40.0f, -1.0f, 0.0f));
    ASSERT_TRUE(Underwater());
    // The camera does not move here; switching the volume off must count as leaving it.
    far->SetActive(false);
    Frames(1);
    EXPECT_TRUE(Dry());
}

// The probe should neither set off other objects' triggers nor take them for water.
TEST_F(CameraWaterProbe, TheProbeMeetsNothingButWater) {
    // A wall and a moving body where the camera is, each listening for triggers.
    Node* wall = scene.CreateNode("Wall");
    wall->SetPosition(Vec3(0.0f, 50.0f, 0.0f));
    wall->AddComponent<engine::physics::BoxCollider>(Vec3(4.0f));
    auto* wallHeard = wall->AddComponent<TriggerCount>();
    Node* car = scene.CreateNode("Car");
    car->SetPosition(Vec3(0.0f, 50.0f, 0.0f));
    engine::physics::RigidbodySettings driven;
    // A kinematic body is not moved by gravity, so it stays at the camera's position for all ten
    // frames.
    driven.isKinematic = true;
    car->AddComponent<engine::physics::Rigidbody>(driven);
    car->AddComponent<engine::physics::SphereCollider>(0.5f);
    auto* carHeard = car->AddComponent<TriggerCount>();
    Frames(10);
    EXPECT_EQ(wallHeard->Enters, 0);
    EXPECT_EQ(carHeard->Enters, 0);
    EXPECT_TRUE(Dry());
}

}  // namespace
}  // namespace openmoto
