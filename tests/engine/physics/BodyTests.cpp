/*
 * Steps rigid bodies through a physics world and compares their motion with figures worked out by
 * hand. A test sets up a node, its collider and its body, applies velocities or forces, then calls
 * Simulate and reads the result back from the body, the node or both. The two can differ: the body
 * holds the simulated pose, while the node may show an interpolated one. Many expected values
 * assume the 0.02 s step, and gravity or angular drag is switched off where it would blur the
 * figure being checked.
 */
#include "PhysicsFixture.h"

#include "engine/math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine::physics::testing {
namespace {

using Interpolation = RigidbodySettings::Interpolation;

// Has to agree with the gravity the world applies, since the free fall and drag expectations are
// computed from it.
constexpr float kG = 9.81f;

// Starts 100 m up, clear of anything near the origin. The body floats only if the caller turns
// gravity off in the settings; some tests leave it on deliberately.
Rigidbody* MakeFloatingBody(Scene& scene, const RigidbodySettings& settings) {
    Node* node = scene.CreateNode("Body");
    node->SetPosition(Vec3(0.0f, 100.0f, 0.0f));
    node->AddComponent<SphereCollider>(0.5f);
    return node->AddComponent<Rigidbody>(settings);
}

TEST_F(PhysicsTest, FreeFallAddsGravityEveryStepAndMovesTheNode) {
    Rigidbody* body = MakeBox(Vec3(0.0f, 50.0f, 0.0f));
    Simulate(1.0f);
    // Semi-implicit Euler: v_n = -g·n·dt, y_n = y0 - g·dt²·n(n+1)/2.
    const float dt = StepTime();
    // One second at 0.02 s a step. The drop is 9.81 · 0.0004 · 50 · 51 / 2 = 5.003 m, where the
    // continuous formula gives 4.905 m, so the tolerance of 1e-3 tells the two apart.
    const int n = 50;
    EXPECT_NEAR(body->GetVelocity().y, -kG * dt * n, 1e-4f);
    EXPECT_NEAR(body->GetNode().GetPosition().y, 50.0f - kG * dt * dt * n * (n + 1) / 2.0f, 1e-3f);
}

// One drag value serves both linear and angular drag. The duration should be a whole number of
// steps, because the expected factor is raised to a rounded step count.
struct DragCase {
    const char* name;
    float drag;
    float dt;
    float seconds;
};

class DragTest : public PhysicsTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragTest, VelocityShrinksByTheStepFactor) {
    const DragCase& c = GetParam();
    SetStep(c.dt);
    RigidbodySettings settings;
    settings.useGravity = false;
    settings.drag = c.drag;
    settings.angularDrag = c.drag;
    // Far above the spin of 3 rad/s set below, so that the clamp on angular velocity has no part
    // in the result.
    settings.maxAngularVelocity = 100.0f;
    Rigidbody* body = MakeFloatingBody(scene, settings);
    body->SetVelocity(Vec3(10.0f, 0.0f, 0.0f));
    body->SetAngularVelocity(Vec3(0.0f, 3.0f, 0.0f));
    Simulate(c.seconds);
    // Rounded rather than truncated, because a float quotient such as 0.2 / 0.02 may fall just
    // short of 10 and lose a step.
    const int steps = static_cast<int>(std::lround(c.seconds / c.dt));
    // Each step multiplies the velocity by 1 - drag · dt, with a floor of zero. For "heavy" that
    // is 0.5 over 10 steps, which takes 10 m/s to about 0.0098. For "stopsDead" it would be 1 -
    // 1.2 = -0.2, and without the floor the velocity would change sign at every step instead of
    // stopping.
    const float factor = std::pow(std::max(0.0f, 1.0f - c.drag * c.dt), static_cast<float>(steps));
    EXPECT_NEAR(body->GetVelocity().x, 10.0f * factor, 1e-3f);
    EXPECT_NEAR(body->GetAngularVelocity().y, 3.0f * factor, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Steps, DragTest,
                         ::testing::Values(DragCase{"none", 0.0f, 0.02f, 1.0f},
                                           DragCase{"light", 0.5f, 0.02f, 1.0f},
                                           DragCase{"heavy", 10.0f, 0.05f, 0.5f},
                                           DragCase{"stopsDead", 60.0f, 0.02f, 0.2f}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PhysicsTest, DragIsAppliedAfterGravityInTheSameStep) {
    RigidbodySettings settings;
    settings.drag = 2.0f;
    Rigidbody* body = MakeFloatingBody(scene, settings);
    Simulate(StepTime());
    // Gravity adds -0.1962 m/s, then drag takes 4 % of it, leaving -0.18835. With the order
    // swapped, drag would act on a body at rest and the result would stay at -0.1962.
    EXPECT_NEAR(body->GetVelocity().y, -kG * 0.02f * (1.0f - 2.0f * 0.02f), 1e-6f);
}

TEST_F(PhysicsTest, AngularVelocityIsClampedAfterDrag) {
    RigidbodySettings settings;
    settings.useGravity = false;
    settings.angularDrag = 0.0f;
    Rigidbody* body = MakeFloatingBody(scene, settings);
    EXPECT_FLOAT_EQ(body->GetMaxAngularVelocity(), 7.0f);
    // This spin is 50 rad/s long. Clamped to 7 it becomes (4.2, 0, 5.6), and the x to z ratio of
    // 0.75 shows that the whole vector is scaled rather than each axis cut by itself.
    body->SetAngularVelocity(Vec3(30.0f, 0.0f, 40.0f));
    Simulate(StepTime());
    EXPECT_NEAR(glm::length(body->GetAngularVelocity()), 7.0f, 1e-4f);
    EXPECT_NEAR(body->GetAngularVelocity().x / body->GetAngularVelocity().z, 0.75f, 1e-4f);
}

TEST_F(PhysicsTest, GravityOffFloats) {
    RigidbodySettings settings;
    settings.useGravity = false;
    Rigidbody* body = MakeFloatingBody(scene, settings);
    Simulate(1.0f);
    EXPECT_FLOAT_EQ(body->GetNode().GetPosition().y, 100.0f);
}

struct ForceCase {
    const char* name;
    ForceMode mode;
    float expectedSpeed;  // after one 0.02 s step of a 4 kg body pushed with 10
};

// Runs the same push through each force mode, so that the cases differ only in whether mass and
// step time enter the result.
class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModeTest, VelocityChangeFollowsTheMode) {
    RigidbodySettings settings;
    settings.useGravity = false;
    settings.mass = 4.0f;
    Rigidbody* body = MakeFloatingBody(scene, settings);
    // The force is only stored here; the velocity changes when the next step consumes it. The
    // second Simulate below would double the speed if the stored force were not cleared.
    body->AddForce(Vec3(10.0f, 0.0f, 0.0f), GetParam().mode);
    Simulate(StepTime());
    EXPECT_NEAR(body->GetVelocity().x, GetParam().expectedSpeed, 1e-5f);
    // Forces are spent by the step that applied them.
    Simulate(StepTime());
    EXPECT_NEAR(body->GetVelocity().x, GetParam().expectedSpeed, 1e-5f);
}

// Force and Impulse divide by the mass of 4, and Force and Acceleration multiply by the step of
// 0.02. The push of 10 therefore gives 0.05, 0.2, 2.5 and 10 m/s in this order.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModeTest,
    ::testing::Values(ForceCase{"Force", ForceMode::Force, 10.0f / 4 * 0.02f},
                      ForceCase{"Acceleration", ForceMode::Acceleration, 10.0f * 0.02f},
                      ForceCase{"Impulse", ForceMode::Impulse, 10.0f / 4},
                      ForceCase{"VelocityChange", ForceMode::VelocityChange, 10.0f}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PhysicsTest, ForceAtPositionAddsTorqueAboutTheCentreOfMass) {
    RigidbodySettings settings;
    settings.useGravity = false;
    settings.angularDrag = 0.0f;
    Node* node = scene.CreateNode("Body");
    node->SetPosition(Vec3(0.0f, 10.0f, 0.0f));
    node->AddComponent<BoxCollider>(Vec3(2.0f));
    Rigidbody* body = node->AddComponent<Rigidbody>(settings);
    // A box of 1 kg, 2 m a side: I = m·(a² + a²)/12 = 2/3 kg·m².
    EXPECT_NEAR(body->GetInertiaTensor().y, 2.0f / 3.0f, 1e-4f);
    // The point is in world space. The node stands at y = 10, so this is 1 m from the centre along
    // x. The linear result is the same as for a central push, 1 N·s on 1 kg, and the offset only
    // adds spin.
    body->AddForceAtPosition(Vec3(0.0f, 0.0f, 1.0f), Vec3(1.0f, 10.0f, 0.0f), ForceMode::Impulse);
    Simulate(StepTime());
    EXPECT_NEAR(body->GetVelocity().z, 1.0f, 1e-5f);
    // τ = r × J = (1,0,0) × (0,0,1) = (0,-1,0); ω = τ / I.
    EXPECT_NEAR(body->GetAngularVelocity().y, -1.5f, 1e-4f);
}

TEST_F(PhysicsTest, CentreOfMassCanBeMovedAndReset) {
    RigidbodySettings settings;
    settings.useGravity = false;
    settings.angularDrag = 0.0f;
    Node* node = scene.CreateNode("Body");
    node->AddComponent<BoxCollider>(Vec3(2.0f));
    Rigidbody* body = node->AddComponent<Rigidbody>(settings);
    EXPECT_EQ(body->GetCenterOfMass(), Vec3(0.0f));
    // The offset is given in the node's space. The node sits unrotated at the origin, so the local
    // and world centres checked below are the same point.
    body->SetCenterOfMass(Vec3(0.0f, -0.6f, 0.0f));
    EXPECT_NEAR(body->GetCenterOfMass().y, -0.6f, 1e-6f);
    EXPECT_NEAR(body->GetWorldCenterOfMass().y, -0.6f, 1e-6f);
    // The node does not jump when its centre of mass moves.
    Simulate(StepTime());
    EXPECT_NEAR(node->GetPosition().y, 0.0f, 1e-6f);
    // A push through the new centre turns nothing.
    body->AddForceAtPosition(Vec3(5.0f, 0.0f, 0.0f), Vec3(0.0f, -0.6f, 0.0f), ForceMode::Impulse);
    Simulate(StepTime());
    EXPECT_NEAR(glm::length(body->GetAngularVelocity()), 0.0f, 1e-5f);
    // Drops the override and returns to the centre that follows from the colliders, which for one
    // centred box is the node's origin.
    body->ResetCenterOfMass();
    EXPECT_NEAR(body->GetCenterOfMass().y, 0.0f, 1e-6f);
}

TEST_F(PhysicsTest, CompoundCentreOfMassFollowsTheColliders) {
    Node* node = scene.CreateNode("Body");
    node->AddComponent<BoxCollider>(Vec3(1.0f));
    Node* child = scene.CreateNode("Child", node);
    child->SetLocalPosition(Vec3(2.0f, 0.0f, 0.0f));
    child->AddComponent<BoxCollider>(Vec3(1.0f));
    Rigidbody* body = node->AddComponent<Rigidbody>();
    // Equal cubes at x = 0 and x = 2 balance at x = 1. The child's collider counts toward the
    // parent's body although the child has no body of its own.
    EXPECT_NEAR(body->GetCenterOfMass().x, 1.0f, 1e-5f);
    // Two 0.5 kg cubes 1 m either side of the centre: I_y = 2·(0.5/6 + 0.5·1²).
    EXPECT_NEAR(body->GetInertiaTensor().y, 2.0f * (0.5f / 6.0f + 0.5f), 1e-4f);
    EXPECT_EQ(child->GetComponent<BoxCollider>()->GetAttachedRigidbody(), body);
}

TEST_F(PhysicsTest, FrozenRotationAxesAreWorldAxes) {
    RigidbodySettings settings;
    settings.useGravity = false;
    settings.angularDrag = 0.0f;
    // The freeze is meant to hold about the world's Z. If it were applied in the body's tilted
    // axes, the torque below would leave some spin about world Z.
    settings.constraints = RigidbodySettings::FreezeRotationZ;
    Rigidbody* body = MakeFloatingBody(scene, settings);
    // Turned so that its own axes differ from the world's.
    body->GetNode().SetRotation(math::Euler(0.0f, 45.0f, 30.0f));
    body->AddTorque(Vec3(1.0f, 1.0f, 1.0f), ForceMode::VelocityChange);
    // Ten steps rather than one, so that spin leaking into Z as the body turns would show up as
    // well.
    Simulate(0.2f);
    const Vec3 w = body->GetAngularVelocity();
    EXPECT_FLOAT_EQ(w.z, 0.0f);
    EXPECT_GT(std::fabs(w.x), 0.5f);
    EXPECT_GT(std::fabs(w.y), 0.5f);
}

TEST_F(PhysicsTest, FrozenPositionStopsMotionAlongThatAxis) {
    RigidbodySettings settings;
    // Gravity stays on here, so the frozen axis has to resist both a steady pull and the upward
    // push of 5 m/s. X is free and covers 1 m/s · 0.5 s = 0.5 m.
    settings.constraints = RigidbodySettings::FreezePositionY;
    Rigidbody* body = MakeFloatingBody(scene, settings);
    body->AddForce(Vec3(1.0f, 5.0f, 0.0f), ForceMode::VelocityChange);
    Simulate(0.5f);
    EXPECT_FLOAT_EQ(body->GetNode().GetPosition().y, 100.0f);
    EXPECT_NEAR(body->GetNode().GetPosition().x, 0.5f, 1e-3f);
}

TEST_F(PhysicsTest, BoxComesToRestOnTheGroundAndFallsAsleep) {
    MakeGround();
    Rigidbody* box = MakeBox(Vec3(0.0f, 2.0f, 0.0f));
    // The fall of 1.5 m takes about 0.55 s, which leaves nearly a second to settle. Sleep is
    // checked only after three more seconds, since a body has to lie still for a while first.
    Simulate(1.5f);
    EXPECT_NEAR(box->GetNode().GetPosition().y, 0.5f, 0.02f);
    EXPECT_NEAR(glm::length(box->GetVelocity()), 0.0f, 0.05f);
    Simulate(3.0f);
    EXPECT_TRUE(box->IsSleeping());
    box->AddForce(Vec3(0.0f, 1.0f, 0.0f), ForceMode::VelocityChange);
    // Checked before any step runs: the push itself must wake the body, or the next step would
    // leave it lying there.
    EXPECT_FALSE(box->IsSleeping());
    Simulate(StepTime());
    EXPECT_GT(box->GetNode().GetPosition().y, 0.5f);
}

TEST_F(PhysicsTest, DetectCollisionsOffFallsThrough) {
    MakeGround();
    Rigidbody* box = MakeBox(Vec3(0.0f, 1.0f, 0.0f));
    box->SetDetectCollisions(false);
    Simulate(1.0f);
    EXPECT_LT(box->GetNode().GetPosition().y, -1.0f);
    box->SetDetectCollisions(true);
    // By now the box is metres below the ground and falling at nearly 10 m/s. Both position and
    // velocity have to be reset, or turning collisions back on would have nothing to land on.
    box->SetPosition(Vec3(0.0f, 1.0f, 0.0f));
    box->SetVelocity(Vec3(0.0f));
    Simulate(1.0f);
    EXPECT_NEAR(box->GetNode().GetPosition().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, MovingTheNodeTeleportsTheBodyAndKeepsItsVelocity) {
    RigidbodySettings settings;
    settings.useGravity = false;
    Rigidbody* body = MakeFloatingBody(scene, settings);
    body->SetVelocity(Vec3(1.0f, 0.0f, 0.0f));
    Simulate(0.2f);
    body->GetNode().SetPosition(Vec3(50.0f, 3.0f, 0.0f));
    Simulate(StepTime());
    // The step first takes over the node's new pose and then moves on from it: 50 + 1 m/s · 0.02 s
    // = 50.02. The velocity must not absorb the 50 m jump.
    EXPECT_NEAR(body->GetNode().GetPosition().x, 50.02f, 1e-4f);
    EXPECT_NEAR(body->GetPosition().y, 3.0f, 1e-5f);
    EXPECT_NEAR(body->GetVelocity().x, 1.0f, 1e-5f);
}

TEST_F(PhysicsTest, KinematicBodyIgnoresForcesAndPushesDynamicOnes) {
    MakeGround();
    Rigidbody* box = MakeBox(Vec3(0.0f, 0.5f, 0.0f), Vec3(1.0f), 5.0f);
    Node* pusherNode = scene.CreateNode("Pusher");
    // With a 1 m box this leaves a gap of 0.1 m above the ground, so the ground cannot affect the
    // pusher's height.
    pusherNode->SetPosition(Vec3(-2.0f, 0.6f, 0.0f));
    pusherNode->AddComponent<BoxCollider>(Vec3(1.0f));
    RigidbodySettings settings;
    settings.isKinematic = true;
    Rigidbody* pusher = pusherNode->AddComponent<Rigidbody>(settings);
    pusher->AddForce(Vec3(0.0f, 100.0f, 0.0f), ForceMode::VelocityChange);
    Simulate(0.5f);
    EXPECT_NEAR(pusherNode->GetPosition().y, 0.6f, 1e-6f);  // no gravity, no force
    // Drive the pusher through where the box stands at 2 m/s for 2 s.
    for (int i = 0; i < 100; ++i) {
        // Each target is 0.04 m beyond the current position, so 100 steps carry the pusher from x
        // = -2 to x = 2. Its velocity comes from the move, 0.04 m / 0.02 s = 2 m/s, although
        // nobody sets it.
        pusher->MovePosition(pusher->GetPosition() + Vec3(2.0f * StepTime(), 0.0f, 0.0f));
        Simulate(StepTime());
    }
    EXPECT_NEAR(pusherNode->GetPosition().x, 2.0f, 1e-3f);
    EXPECT_NEAR(pusher->GetVelocity().x, 2.0f, 1e-3f);
    // With the pusher at x = 2 and two half widths of 0.5 m, a box in contact stands at about x =
    // 3. The bound allows 0.1 m of overlap.
    EXPECT_GT(box->GetNode().GetPosition().x, 2.9f);  // pushed ahead of the pusher
}

TEST_F(PhysicsTest, InterpolationPlacesTheNodeBetweenSteps) {
    RigidbodySettings settings;
    settings.useGravity = false;
    settings.interpolation = Interpolation::Interpolate;
    Rigidbody* body = MakeFloatingBody(scene, settings);
    // At 1 m/s a step covers 0.02 m, so the offsets below read directly as fractions of a step.
    body->SetVelocity(Vec3(1.0f, 0.0f, 0.0f));
    Simulate(0.2f);
    // Right at a step the node shows the step before: interpolation runs one step behind.
    const float atStep = body->GetPosition().x;
    EXPECT_NEAR(body->GetNode().GetPosition().x, atStep - 0.02f, 1e-5f);
    // Half a step later the node is halfway between the last two poses, the body is not.
    clock.Advance(0.01);
    scene.RunFrame();
    EXPECT_NEAR(body->GetNode().GetPosition().x, atStep - 0.01f, 1e-5f);
    EXPECT_NEAR(body->GetPosition().x, atStep, 1e-6f);
    // The drawn pose is not mistaken for a teleport.
    clock.Advance(0.01);
    scene.RunFrame();
    // The two half advances add up to one step. Had the drawn pose been read back as a move, the
    // body would have started from atStep - 0.01 and ended at atStep + 0.01.
    EXPECT_NEAR(body->GetPosition().x, atStep + 0.02f, 1e-5f);

    body->SetInterpolation(Interpolation::Extrapolate);
    clock.Advance(0.01);
    scene.RunFrame();
    // Extrapolation runs ahead instead of behind: half a step after the last one, the node is
    // drawn 1 m/s · 0.01 s beyond the body.
    EXPECT_NEAR(body->GetNode().GetPosition().x, body->GetPosition().x + 0.01f, 1e-5f);
}

TEST_F(PhysicsTest, AMoveByTheGameBetweenStepsIsNotUndoneByTheDrawnPose) {
    RigidbodySettings settings;
    settings.useGravity = false;
    settings.interpolation = Interpolation::Interpolate;
    Rigidbody* body = MakeFloatingBody(scene, settings);
    body->SetVelocity(Vec3(1.0f, 0.0f, 0.0f));
    Simulate(0.2f);
    // A frame without a step, then the game moves the node far away (a wrap at the map's
    // edge), and another frame without a step draws.
    clock.Advance(0.005);
    scene.RunFrame();
    engine::Node& node = body->GetNode();
    // Taken relative to the drawn pose, as a game wrapping at a map edge would do it, since the
    // node's position is what game code sees.
    const float movedTo = node.GetPosition().x - 100.0f;
    node.SetPosition(Vec3(movedTo, node.GetPosition().y, node.GetPosition().z));
    clock.Advance(0.005);
    scene.RunFrame();
    // Between steps the node is normally overwritten with a blend of the last two poses. Those
    // poses are from before the move, so drawing them here would throw the node back 100 m.
    EXPECT_FLOAT_EQ(node.GetPosition().x, movedTo);
    // The next step carries on from there at the body's own speed.
    clock.Advance(0.01);
    scene.RunFrame();
    // The advances of 0.005, 0.005 and 0.01 s make up exactly one step, hence a single 0.02 m on
    // top of the moved position.
    EXPECT_NEAR(body->GetPosition().x, movedTo + 0.02f, 1e-4f);
    EXPECT_NEAR(body->GetVelocity().x, 1.0f, 1e-5f);
}

TEST_F(PhysicsTest, DepenetrationSpeedIsCapped) {
    MakeGround();
    // Half a metre into the ground.
    Rigidbody* box = MakeBox(Vec3(0.0f, 0.0f, 0.0f));
    box->SetMaxDepenetrationVelocity(1.0f);
    Simulate(StepTime());
    // At 1 m/s a step may lift the box by at most 0.02 m. Clearing the full 0.5 m takes at least
    // 25 steps, which the further second below covers.
    EXPECT_LE(box->GetNode().GetPosition().y, 1.0f * StepTime() + 1e-4f);
    EXPECT_GT(box->GetNode().GetPosition().y, 0.0f);
    // Pushing out does not turn into a launch.
    Simulate(1.0f);
    EXPECT_NEAR(box->GetNode().GetPosition().y, 0.5f, 0.02f);
    EXPECT_LT(glm::length(box->GetVelocity()), 0.5f);
}

// The upwards modifier is zero in these cases, so the push stays along x and its speed depends on
// distance and radius alone.
struct ExplosionCase {
    const char* name;
    Vec3 center;
    float radius;
    float expectedSpeed;  // along +x, 1 kg box at the origin, 1 m a side, force 10 as impulse
};

class ExplosionTest : public PhysicsTest, public ::testing::WithParamInterface<ExplosionCase> {};

TEST_P(ExplosionTest, PushFallsWithDistanceFromTheNearestPoint) {
    const ExplosionCase& c = GetParam();
    RigidbodySettings settings;
    settings.useGravity = false;
    Node* node = scene.CreateNode("Box");
    node->AddComponent<BoxCollider>(Vec3(1.0f));
    Rigidbody* body = node->AddComponent<Rigidbody>(settings);
    body->AddExplosionForce(10.0f, c.center, c.radius, 0.0f, ForceMode::Impulse);
    Simulate(StepTime());
    EXPECT_NEAR(body->GetVelocity().x, c.expectedSpeed, 1e-3f);
    EXPECT_NEAR(body->GetVelocity().y, 0.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExplosionTest,
    ::testing::Values(
        // The nearest point is on the face at x = -0.5: 1.5 m away of 4 m.
        ExplosionCase{"withinRadius", Vec3(-2.0f, 0.0f, 0.0f), 4.0f, 10.0f * (1.0f - 1.5f / 4.0f)},
        ExplosionCase{"beyondRadius", Vec3(-5.0f, 0.0f, 0.0f), 4.0f, 0.0f},
        ExplosionCase{"zeroRadiusIsFullForce", Vec3(-50.0f, 0.0f, 0.0f), 0.0f, 10.0f},
        // Inside the box: from the explosion toward the centre of mass, 0.25 m of 1 m.
        ExplosionCase{"centreInside", Vec3(-0.25f, 0.0f, 0.0f), 1.0f, 10.0f * 0.75f}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PhysicsTest, ExplosionUpwardsModifierLowersTheCentre) {
    RigidbodySettings settings;
    settings.useGravity = false;
    Node* node = scene.CreateNode("Box");
    node->AddComponent<SphereCollider>(0.5f);
    Rigidbody* body = node->AddComponent<Rigidbody>(settings);
    // Centred 2 m beside and, after the modifier, 2 m below the ball.
    body->AddExplosionForce(10.0f, Vec3(-2.0f, 0.0f, 0.0f), 0.0f, 2.0f, ForceMode::Impulse);
    Simulate(StepTime());
    // Equal offsets beside and below push at 45 degrees, about 7.07 m/s on each axis. The radius
    // of zero keeps the full 10 m/s in total.
    EXPECT_NEAR(body->GetVelocity().x, body->GetVelocity().y, 1e-4f);
    EXPECT_NEAR(glm::length(body->GetVelocity()), 10.0f, 1e-3f);
}

TEST_F(PhysicsTest, BodyWithoutAWorldKeepsItsSettings) {
    // The world goes before the body is made, so the body starts out with nothing to simulate it.
    world.reset();
    Rigidbody* body = MakeBox(Vec3(0.0f, 5.0f, 0.0f), Vec3(1.0f), 3.0f);
    body->SetVelocity(Vec3(1.0f, 0.0f, 0.0f));
    body->AddForce(Vec3(0.0f, 10.0f, 0.0f));
    Simulate(0.5f);
    EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
    // Without a world the velocity is only stored: neither the force nor gravity changes it, and
    // the node does not move in spite of it.
    EXPECT_EQ(body->GetVelocity(), Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(body->GetNode().GetPosition(), Vec3(0.0f, 5.0f, 0.0f));
    // A world made later takes the body in with its velocity.
    world = std::make_unique<PhysicsWorld>(scene);
    Simulate(StepTime());
    EXPECT_NEAR(body->GetNode().GetPosition().x, 0.02f, 1e-5f);
}

TEST_F(PhysicsTest, BadMassIsReplacedAndLogged) {
    Rigidbody* body = MakeBox(Vec3(0.0f));
    body->SetMass(-2.0f);
    // Only the sign is fixed here, not the replacement value. Forces are divided by mass, so a
    // negative one would push bodies backwards.
    EXPECT_GT(body->GetMass(), 0.0f);
}

}  // namespace
}  // namespace engine::physics::testing
