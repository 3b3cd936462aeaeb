/*
 * Checks how the rider sits on the bike and how the bike's state reaches its animator. The fixture
 * loads the test ground, finds the rider and gives its animator the riding controller; the tests
 * then step time and compare bone positions with the pin nodes on the bike. Poses are read only
 * after frames have run, since stepping the scene is what updates them.
 */
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/core/GameScenes.h"
#include "game/vehicles/BikeAnimation.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/TestRider.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace openmoto {
namespace {

using engine::Node;
using engine::Vec3;

/// The test ground with its rider playing the riding poses, settled on the pad.
class TestRiderScene : public testing::Test {
protected:
    // The physics member already exists when this body loads the scene. The checks are EXPECT
    // because a fatal assertion cannot be used in a constructor.
    TestRiderScene() {
        RegisterGameScenes(scene.GetSceneLibrary());
        EXPECT_TRUE(scene.LoadSceneNow("TestGround"));
        rider = scene.FindFirstActive<BikeAnimation>();
        EXPECT_NE(rider, nullptr);
        animator = rider->GetComponent<engine::anim::Animator>();
        animator->SetController(engine::anim::AnimatorController::Load(
            std::string(OPENMOTO_CONTENT_DIR) + "/riders/rider.json"));
    }
    ~TestRiderScene() override { scene.Quit(); }

    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.Advance(0.02);
            scene.RunFrame();
        }
    }
    // These lookups return references, so the name or path passed in must exist in the rig or on
    // the bike.
    Node& Bone(const char* name) { return *animator->FindBone(name); }
    Node& Pin(const char* name) { return *scene.FindNode("Bike")->Find(name); }
    Node& SteerPin(const char* name) {
        return *scene.FindNode("Bike")->Find(std::string("MainBody/BikeSteer/") + name);
    }

    // The order matters: the scene takes the clock and physics takes the scene, and destruction
    // runs in reverse.
    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::physics::PhysicsWorld physics{scene};
    BikeAnimation* rider = nullptr;
    engine::anim::Animator* animator = nullptr;
};

TEST_F(TestRiderScene, SitsOnTheBikeWithHandsOnTheGripsAndTheLeftFootDownWhenStill) {
    Step(100);
    EXPECT_EQ(rider->GetNode().GetParent()->GetName(), "MainBody");
    EXPECT_EQ(rider->SelfBike->GetName(), "Bike");
    EXPECT_TRUE(rider->Grounded);

    // The grips steer with the bars.
    for (const char* grip : {"GripL", "GripR"}) {
        EXPECT_EQ(SteerPin(grip).GetParent()->GetName(), "BikeSteer");
    }
    struct Pinned {
        const char* bone;
        Node* pin;
    };
    // FootL has no row because the left foot leaves its peg at a standstill; it is checked
    // separately below.
    const Pinned pinned[] = {{"HandL", &SteerPin("GripL")},
                             {"HandR", &SteerPin("GripR")},
                             {"FootR", &Pin("MainBody/PegR")}};
    for (const Pinned& p : pinned) {
        SCOPED_TRACE(p.bone);
        EXPECT_LT(glm::length(Bone(p.bone).GetPosition() - p.pin->GetPosition()), 1e-3f);
        EXPECT_LT(engine::math::Angle(Bone(p.bone).GetRotation(), p.pin->GetRotation()), 0.1f);
    }
    // Standing still, the left foot is put down toward the road, well below its peg.
    const Vec3 leftPeg = Pin("MainBody/PegL").GetPosition();
    const Vec3 leftFoot = Bone("FootL").GetPosition();
    // Two separate limits: with the peg at y = 0.5 the foot must be below 0.3 here, and the next
    // check still requires it under 0.2.
    EXPECT_LT(leftFoot.y, leftPeg.y - 0.2f);
    EXPECT_LT(leftFoot.y, 0.2f);
    // Knees forward of the hips, elbows below the shoulders.
    EXPECT_GT(Bone("LowerLegR").GetPosition().z, Bone("UpperLegR").GetPosition().z + 0.1f);
    EXPECT_LT(Bone("LowerArmL").GetPosition().y, Bone("UpperArmL").GetPosition().y);
}

TEST_F(TestRiderScene, FeedsTheBikesStateToTheAnimation) {
    Step(60);
    // Compared with the rider's own field rather than a fixed number, so this checks the
    // hand-over, whatever the speed is.
    EXPECT_FLOAT_EQ(animator->GetFloat("speed"), rider->Speed);
    EXPECT_TRUE(animator->GetBool("grounded"));
    EXPECT_FLOAT_EQ(animator->GetFloat("right"), 0.0f);

    // With the IK off, the hands keep their animated pose: off the grips.
    rider->IKActive = false;
    Step(1);
    // The 0.01 gap is ten times the 0.001 allowed for a pinned hand, so no pose can satisfy both
    // checks.
    EXPECT_GT(glm::length(Bone("HandL").GetPosition() - SteerPin("GripL").GetPosition()), 0.01f);
}

}  // namespace
}  // namespace openmoto
