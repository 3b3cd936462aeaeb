/*
 * Builds ragdolls on a test skeleton and checks them switched off, switched on, thrown and knocked
 * about. The fixture names the Player layer, then a test calls MakeRagdoll, switches the result
 * with SetActive and lets time pass with Simulate before it measures anything. Off means kinematic
 * bodies that follow the animated bones with their colliders disabled; on means simulated bodies
 * held together by joints. Momentum and JointGap supply the two physical measures, whether motion
 * is conserved and whether the body stays in one piece. The last test adds the pain handlers that
 * listen for the bodies' collisions.
 */
#include "RiderSkeleton.h"

#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/PlayerCollisionHandler.h"
#include "game/vehicles/Ragdoll.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace openmoto {
namespace {

using engine::Node;
using engine::Vec3;
using engine::physics::Collider;
using engine::physics::Joint;
using engine::physics::Rigidbody;
using Part = Ragdoll::Part;

// Has to be the layer that the fixture names "Player"; the ragdoll's colliders are checked against
// this number.
constexpr int kPlayerLayer = 9;

class RagdollTest : public ::testing::Test {
protected:
    // Names the layer before a test can build a ragdoll.
    RagdollTest() { scene.GetLayers().SetName(kPlayerLayer, "Player"); }

    // Runs whole frames of 0.02 s. The quotient is rounded, not truncated, so a float result just
    // under a whole number does not lose a frame: 0.1 s gives 5 frames and 1.5 s gives 75.
    void Simulate(float seconds) {
        const int frames = static_cast<int>(std::lround(seconds / 0.02f));
        for (int i = 0; i < frames; ++i) {
            clock.Advance(0.02f);
            scene.RunFrame();
        }
    }

    // The box is 1 thick and centred at y = -0.5, which puts its top at exactly y = 0, the height
    // the resting checks measure from.
    void MakeGround() {
        Node* ground = scene.CreateNode("Ground");
        ground->SetPosition(Vec3(0.0f, -0.5f, 0.0f));
        ground->AddComponent<engine::physics::BoxCollider>(Vec3(200.0f, 1.0f, 200.0f));
    }

    // Poses the skeleton before Build, so the ragdoll is made on the crouched bones. Each call
    // overwrites rider, so a test with two ragdolls must reach the first through its own node. The
    // result is null when Build refuses the skeleton.
    Ragdoll* MakeRagdoll(const Vec3& at, bool riding = false) {
        rider = testing::MakeRiderSkeleton(scene, at);
        if (riding) {
            testing::PoseRiding(*rider);
        }
        return Ragdoll::Build(*rider);
    }

    // Sums mass times velocity over the parts, which is linear momentum only; spin about a body's
    // own centre is left out. The cast relies on the parts being numbered from 0 without gaps.
    Vec3 Momentum(const Ragdoll& ragdoll) const {
        Vec3 sum(0.0f);
        for (size_t i = 0; i < Ragdoll::kPartCount; ++i) {
            const Rigidbody* body = ragdoll.GetBody(static_cast<Part>(i));
            sum += body->GetVelocity() * body->GetMass();
        }
        return sum;
    }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    // Declared after the scene, and so destroyed before it.
    std::unique_ptr<engine::physics::PhysicsWorld> world =
        std::make_unique<engine::physics::PhysicsWorld>(scene);
    Node* rider = nullptr;
};

// Distance between the two points a joint should hold together, each taken from its body's local
// anchor into world space. For example, an anchor at (0, 0.5, 0) on an unturned body at the origin
// meets a zero anchor on a node at (0, 0.5, 0), a gap of 0; if that node slips 0.03 sideways the
// gap is 0.03. The joint must have a connected body.
float JointGap(const Joint& joint) {
    const Node& node = joint.GetNode();
    const Node& other = joint.GetConnectedBody()->GetNode();
    const Vec3 own = node.GetPosition() + node.GetRotation() * joint.GetFrame().anchor;
    const Vec3 connected =
        other.GetPosition() + other.GetRotation() * joint.GetConnectedFrame().anchor;
    return glm::length(own - connected);
}

// Walks the parts by index and expects each body on the node that bears the part's name, kinematic
// as built. The pelvis is excused from the joint check because the other parts hang from it.
TEST_F(RagdollTest, BuildsABodyPerMajorBoneWithAPersonsMassOnThePlayerLayer) {
    Ragdoll* ragdoll = MakeRagdoll(Vec3(0.0f));
    ASSERT_NE(ragdoll, nullptr);
    EXPECT_NEAR(ragdoll->GetTotalMass(), 75.0f, 0.5f);
    for (size_t i = 0; i < Ragdoll::kPartCount; ++i) {
        const auto part = static_cast<Part>(i);
        const Rigidbody* body = ragdoll->GetBody(part);
        ASSERT_NE(body, nullptr) << Ragdoll::PartName(part);
        EXPECT_EQ(body->GetNode().GetName(), Ragdoll::PartName(part));
        EXPECT_TRUE(body->IsKinematic());
        if (part != Part::Pelvis) {
            EXPECT_NE(body->GetNode().GetComponent<Joint>(), nullptr) << Ragdoll::PartName(part);
        }
    }
    // Counting over the whole rider also catches a stray body on a bone that is not a part.
    EXPECT_EQ(rider->GetComponentsInChildren<Rigidbody>().size(), Ragdoll::kPartCount);
    // The hinges are the knees and elbows, which bend about one axis within limits.
    EXPECT_EQ(rider->GetComponentsInChildren<engine::physics::HingeJoint>().size(), 4u);
    EXPECT_EQ(rider->GetComponentsInChildren<engine::physics::BallJoint>().size(), 7u);
    // Hands and feet have no body of their own: their colliders are their forearm's and shin's.
    ragdoll->SetActive(true);
    // A collider sits on a child node of its bone, hence the comparison with the parent's name.
    for (const char* bone : {"HandL", "HandR", "FootL", "FootR"}) {
        std::vector<Collider*> colliders;
        for (Collider* c : rider->GetComponentsInChildren<Collider>()) {
            if (c->GetNode().GetParent()->GetName() == bone) {
                colliders.push_back(c);
            }
        }
        ASSERT_EQ(colliders.size(), 1u) << bone;
        const std::string name = colliders[0]->GetAttachedRigidbody()->GetNode().GetName();
        // Index 4 is the side letter in all four names, the L of HandL or the R of FootR, so a
        // left hand or foot must ride on a left limb.
        EXPECT_TRUE(name == std::string("LowerArm") + bone[4] ||
                    name == std::string("LowerLeg") + bone[4])
            << bone << " rides on " << name;
    }
    for (const Collider* c : rider->GetComponentsInChildren<Collider>()) {
        EXPECT_EQ(c->GetNode().GetLayer(), kPlayerLayer) << c->GetNode().GetName();
    }
}

// Switching covers every body and collider under the rider, the ragdoll's own and others.
TEST_F(RagdollTest, SetActiveSwitchesEveryBodyAndColliderUnderTheRider) {
    // The helmet joins the rider after Build, so SetActive has to look up bodies and colliders
    // when called and cannot rely on a list made while building.
    Ragdoll* ragdoll = MakeRagdoll(Vec3(0.0f));
    ASSERT_NE(ragdoll, nullptr);
    Node* prop = scene.CreateNode("Helmet", rider->Find("Pelvis/Spine/Chest/Neck/Head"));
    prop->AddComponent<engine::physics::BoxCollider>(Vec3(0.2f));
    engine::physics::RigidbodySettings loose;
    // Starts away from the expected 1, so the checks below pass only if switching rewrites it.
    loose.maxDepenetrationVelocity = 10.0f;
    auto* propBody = prop->AddComponent<Rigidbody>(loose);
    // Ends on a second switch-on, to show that turning off leaves nothing behind that blocks it.
    // The depenetration cap is expected to be 1 in both states.
    for (bool active : {true, false, true}) {
        SCOPED_TRACE(active ? "on" : "off");
        ragdoll->SetActive(active);
        EXPECT_EQ(ragdoll->IsActive(), active);
        for (const Rigidbody* body : rider->GetComponentsInChildren<Rigidbody>()) {
            EXPECT_EQ(body->IsKinematic(), !active) << body->GetNode().GetName();
            EXPECT_EQ(body->GetMaxDepenetrationVelocity(), 1.0f);
        }
        for (const Collider* c : rider->GetComponentsInChildren<Collider>()) {
            EXPECT_EQ(c->IsEnabled(), active) << c->GetNode().GetName();
        }
    }
    EXPECT_EQ(propBody->GetMaxDepenetrationVelocity(), 1.0f);
}

// The bone is removed at once, so Build already finds it gone. A refusal must name the bone in a
// warning and leave the rider as it was, with neither bodies nor a Ragdoll component.
TEST_F(RagdollTest, ASkeletonMissingABoneGetsNoRagdoll) {
    rider = testing::MakeRiderSkeleton(scene, Vec3(0.0f));
    scene.DestroyImmediate(rider->Find("Pelvis/Spine/Chest/UpperArmL/LowerArmL"));
    engine::log::Capture log;
    EXPECT_EQ(Ragdoll::Build(*rider), nullptr);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "LowerArmL"));
    EXPECT_TRUE(rider->GetComponentsInChildren<Rigidbody>().empty());
    EXPECT_EQ(rider->GetComponent<Ragdoll>(), nullptr);
}

// Standing or crouched as on the bike, switched on it collapses onto the ground and comes to
// rest there in one piece: joints closed, knees and elbows within their range, nothing sunk.
TEST_F(RagdollTest, FallsLimpAndRestsOnTheGroundInOnePiece) {
    MakeGround();
    for (bool riding : {false, true}) {
        SCOPED_TRACE(riding ? "riding crouch" : "standing");
        // The two riders land 10 apart, since the first still lies on the ground while the second
        // falls.
        Ragdoll* ragdoll =
            MakeRagdoll(Vec3(riding ? 5.0f : -5.0f, riding ? 0.5f : 0.0f, 0.0f), riding);
        ASSERT_NE(ragdoll, nullptr);
        ragdoll->SetActive(true);
        Simulate(4.0f);
        for (const Joint* joint : rider->GetComponentsInChildren<Joint>()) {
            EXPECT_TRUE(joint->IsHolding());
            EXPECT_LT(JointGap(*joint), 0.05f) << joint->GetNode().GetName();
        }
        for (const auto* hinge : rider->GetComponentsInChildren<engine::physics::HingeJoint>()) {
            // The limits may be overrun by 8 at either end, as the check is for limbs bending the
            // wrong way and not for exact stops.
            EXPECT_GE(hinge->GetAngle(), hinge->GetLowerLimit() - 8.0f);
            EXPECT_LE(hinge->GetAngle(), hinge->GetUpperLimit() + 8.0f);
        }
        for (const Rigidbody* body : rider->GetComponentsInChildren<Rigidbody>()) {
            // With the ground's top at 0, the lower bound catches a body sinking in and the upper
            // one a rider still propped up.
            EXPECT_GT(body->GetPosition().y, -0.05f) << body->GetNode().GetName();
            EXPECT_LT(body->GetPosition().y, 0.6f) << body->GetNode().GetName();
            EXPECT_LT(glm::length(body->GetVelocity()), 0.5f) << body->GetNode().GetName();
        }
    }
}

// Launched, the whole rider flies on with the velocity; given only to the pelvis (as a crash
// that knows only the pelvis does), the limbs are dragged along without tearing apart.
TEST_F(RagdollTest, CarriesAVelocityIntoTheAirWithoutComingApart) {
    // Without gravity or anything to hit, joints are left as the forces between bodies, and they
    // cannot change the total momentum. That makes the sums at the end comparable with the start.
    world->SetGravity(Vec3(0.0f));
    const Vec3 velocity(0.0f, 3.0f, 25.0f);
    Ragdoll* launched = MakeRagdoll(Vec3(-10.0f, 5.0f, 0.0f), true);
    Ragdoll* pushed = MakeRagdoll(Vec3(10.0f, 5.0f, 0.0f), true);
    launched->SetActive(true);
    launched->Launch(velocity, Vec3(0.0f, 0.0f, 2.0f));
    pushed->SetActive(true);
    pushed->GetPelvisBody()->SetVelocity(velocity);
    // The push reaches one body, so the total for the whole rider must stay at the pelvis's share
    // even after the limbs have been pulled up to speed.
    const Vec3 pelvisMomentum = velocity * pushed->GetPelvisBody()->GetMass();
    Simulate(1.0f);
    for (const Ragdoll* ragdoll : {launched, pushed}) {
        const Vec3 pelvis = ragdoll->GetPelvisBody()->GetPosition();
        // Goes through the ragdoll's own node because rider now points at the second one only.
        for (const Joint* joint : ragdoll->GetNode().GetComponentsInChildren<Joint>()) {
            EXPECT_LT(JointGap(*joint), 0.05f) << joint->GetNode().GetName();
            EXPECT_LT(glm::length(joint->GetNode().GetPosition() - pelvis), 1.2f);
        }
    }
    const Vec3 launchedMomentum = Momentum(*launched);
    // Allows 2% of 75 kg at 25 m/s, which is 37.5 kg m/s.
    EXPECT_LT(glm::length(launchedMomentum - velocity * 75.0f), 0.02f * 75.0f * 25.0f);
    // One second at 25 m/s from z = 0; the margin leaves room for the spin given at launch.
    EXPECT_NEAR(launched->GetPelvisBody()->GetPosition().z, 25.0f, 1.5f);
    EXPECT_LT(glm::length(Momentum(*pushed) - pelvisMomentum), 0.02f * glm::length(pelvisMomentum));
}

// While off, the bodies follow the animated bones; switched on, they start from that pose.
TEST_F(RagdollTest, FollowsTheAnimatedSkeletonWhileOff) {
    Ragdoll* ragdoll = MakeRagdoll(Vec3(0.0f));
    Simulate(0.1f);
    rider->SetPosition(Vec3(3.0f, 0.0f, 4.0f));
    testing::PoseRiding(*rider);
    Simulate(0.1f);
    for (const Rigidbody* body : rider->GetComponentsInChildren<Rigidbody>()) {
        EXPECT_LT(glm::length(body->GetPosition() - body->GetNode().GetPosition()), 1e-5f);
        // The jump to the new place is five frames old by now, so no speed from it may remain in
        // the bodies.
        EXPECT_EQ(glm::length(body->GetVelocity()), 0.0f);
    }
    const Vec3 pelvis = ragdoll->GetPelvisBody()->GetPosition();
    EXPECT_NEAR(pelvis.x, 3.0f, 1e-4f);
    ragdoll->SetActive(true);
    Simulate(0.02f);
    // One 0.02 s step of free fall covers only about 4 mm, so a larger shift would mean the body
    // did not start from the animated pose.
    EXPECT_LT(glm::length(ragdoll->GetPelvisBody()->GetPosition() - pelvis), 0.05f);
}

// The rider cries out when a body of his hits something, never while he rides (colliders off).
TEST_F(RagdollTest, TheRidersKnocksAskForAPainCry) {
    // The rider starts 0.3 above the ground, so there is a fall to cry about once he is switched
    // on.
    MakeGround();
    Ragdoll* ragdoll = MakeRagdoll(Vec3(0.0f, 0.3f, 0.0f));
    int cries = 0;
    PlayerCollisionHandler::PainHooks hooks;
    hooks.PlayPainSound = [&cries] { ++cries; };
    const auto handlers = PlayerCollisionHandler::AttachTo(*rider, hooks);
    EXPECT_EQ(handlers.size(), Ragdoll::kPartCount);
    // AttachTo gives one handler per body and may be called again without doubling them, which
    // would double the cries; the count over the rider below confirms it.
    EXPECT_EQ(PlayerCollisionHandler::AttachTo(*rider, hooks).size(), Ragdoll::kPartCount)
        << "attaching again reuses the handlers";
    EXPECT_EQ(rider->GetComponentsInChildren<PlayerCollisionHandler>().size(), Ragdoll::kPartCount);
    Simulate(0.5f);
    EXPECT_EQ(cries, 0) << "the animated rider touches nothing";
    ragdoll->SetActive(true);
    Simulate(1.5f);
    EXPECT_GT(cries, 0);

    // Without a hook the stand-in counts.
    handlers[0]->Hooks = {};
    handlers[0]->OnCollisionEnter({});
    EXPECT_EQ(handlers[0]->StandIns.PainSoundCalls, 1);
}

}  // namespace
}  // namespace openmoto
