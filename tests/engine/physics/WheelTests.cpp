#include "PhysicsFixture.h"

#include "engine/physics/TireModel.h"
#include "engine/physics/WheelCollider.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace engine::physics::testing {
namespace {

constexpr float kG = 9.81f;

// ---------------------------------------------------------------------------------------
// The formulas

TEST(WheelFrictionCurveTest, RisesToTheExtremumThenSettlesOnTheAsymptote) {
    const WheelFrictionCurve curve{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    struct Point {
        float slip;
        float value;
    };
    for (const Point& p :
         {Point{0.0f, 0.0f}, Point{0.2f, 0.75f}, Point{0.4f, 1.0f}, Point{0.6f, 0.75f},
          Point{0.8f, 0.5f}, Point{3.0f, 0.5f}, Point{-0.2f, 0.75f}}) {
        EXPECT_NEAR(curve.Evaluate(p.slip), p.value, 1e-6f) << "slip " << p.slip;
    }
    EXPECT_NEAR(curve.Slope(0.4f), 0.0f, 1e-6f);
    EXPECT_NEAR(curve.Slope(0.8f), 0.0f, 1e-6f);
    EXPECT_NEAR(curve.Slope(0.0f), 5.0f, 1e-5f);
    // The slope matches the curve.
    const float h = 1e-3f;
    for (float s : {0.1f, 0.3f, 0.5f, 0.7f}) {
        EXPECT_NEAR(curve.Slope(s), (curve.Evaluate(s + h) - curve.Evaluate(s - h)) / (2 * h),
                    1e-2f);
    }
}

TEST(TireModelTest, LongitudinalSlipDividesByTheLargerSpeed) {
    struct Case {
        float wheel;
        float ground;
        bool driven;
        float slip;
    };
    for (const Case& c : {Case{10.0f, 10.0f, false, 0.0f}, Case{12.0f, 10.0f, true, 2.0f / 12.1f},
                          Case{0.0f, 10.0f, true, -10.0f / 10.1f},
                          Case{1.0f, 0.0f, false, 1.0f / 4.0f},  // slow free rolling: at least 4
                          Case{1.0f, 0.0f, true, 1.0f / 1.1f}, Case{-6.0f, 0.0f, false, -1.0f}}) {
        EXPECT_NEAR(tire::LongitudinalSlip(c.wheel, c.ground, c.driven), c.slip, 1e-6f)
            << c.wheel << " over " << c.ground;
    }
}

TEST(TireModelTest, LateralSlipIsAnAngle) {
    EXPECT_FLOAT_EQ(tire::LateralSlip(0.0f, 20.0f), 0.0f);
    EXPECT_NEAR(tire::LateralSlip(1.0f, 0.0f), std::numbers::pi_v<float> / 4.0f, 1e-6f);
    EXPECT_NEAR(tire::LateralSlip(-3.0f, -2.0f), -std::numbers::pi_v<float> / 4.0f, 1e-6f);
}

TEST(TireModelTest, SpinFollowsTheTorquesAndTheBrakeNeverReversesIt) {
    // Plain formula: (ω + dt/I·τ) / (1 + c·dt/I).
    EXPECT_NEAR(tire::IntegrateSpin(10.0f, 0.01f, 2.5f, 100.0f, -20.0f, 0.0f, 0.25f, 0.0f),
                (10.0f + 0.01f / 2.5f * 80.0f) / (1.0f + 0.25f * 0.01f / 2.5f), 1e-5f);
    // A strong brake stops the wheel at 0 rather than spinning it backwards.
    EXPECT_FLOAT_EQ(tire::IntegrateSpin(1.0f, 0.02f, 2.5f, 0.0f, 0.0f, 5000.0f, 0.25f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(tire::IntegrateSpin(-1.0f, 0.02f, 2.5f, 0.0f, 0.0f, 5000.0f, 0.25f, 0.0f),
                    0.0f);
    // A held wheel stays held while the brake outweighs the motor, and turns once it does not.
    EXPECT_FLOAT_EQ(tire::IntegrateSpin(0.0f, 0.02f, 2.5f, 400.0f, 0.0f, 500.0f, 0.25f, 0.0f),
                    0.0f);
    EXPECT_GT(tire::IntegrateSpin(0.0f, 0.02f, 2.5f, 600.0f, 0.0f, 500.0f, 0.25f, 0.0f), 0.0f);
    // The tyre's stiffness damps only the response, not the balance: with a tyre torque that
    // vanishes at ω*, the implicit form approaches ω* without overshoot.
    float omega = 0.0f;
    const float target = 20.0f;
    const float k = 1000.0f;  // N·m·s: a stiff tyre on a 2.5 kg·m² wheel
    for (int i = 0; i < 50; ++i) {
        const float tyre = -k * (omega - target);
        omega = tire::IntegrateSpin(omega, 0.01f, 2.5f, 0.0f, tyre, 0.0f, 0.0f, k);
        EXPECT_LE(omega, target + 1e-3f);
    }
    EXPECT_NEAR(omega, target, 1e-2f);
}

TEST(TireModelTest, SprungMassesBalanceAboutTheCentreOfMass) {
    struct Case {
        const char* name;
        std::vector<Vec3> wheels;
        Vec3 center;
        std::vector<float> masses;
    };
    const std::vector<Case> cases = {
        {"bikeCentred", {{0, 0, 1}, {0, 0, -1}}, {0, 0, 0}, {50, 50}},
        {"bikeNoseHeavy", {{0, 0, 1}, {0, 0, -1}}, {0, -0.6f, 0.5f}, {75, 25}},
        {"carSquare",
         {{-1, 0, 1.5f}, {1, 0, 1.5f}, {-1, 0, -1.5f}, {1, 0, -1.5f}},
         {0, 0, 0},
         {25, 25, 25, 25}},
        {"carRearHeavy",
         {{-1, 0, 1.5f}, {1, 0, 1.5f}, {-1, 0, -1.5f}, {1, 0, -1.5f}},
         {0, 0, -0.75f},
         {12.5f, 12.5f, 37.5f, 37.5f}},
        // Ahead of the front wheel: the rear carries nothing, never a negative mass.
        {"beyondTheWheels", {{0, 0, 1}, {0, 0, -1}}, {0, 0, 3}, {100, 0}},
        {"single", {{0, 0, 0}}, {0, 0, 5}, {100}},
    };
    for (const Case& c : cases) {
        const auto masses = tire::SprungMasses(c.wheels, c.center, 100.0f);
        ASSERT_EQ(masses.size(), c.masses.size()) << c.name;
        for (size_t i = 0; i < masses.size(); ++i) {
            EXPECT_NEAR(masses[i], c.masses[i], 1e-3f) << c.name << " wheel " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Vehicles

/// A box body on two wheels (a bike: front and back on the mid-line, rolling kept upright)
/// or four, on a flat mesh.
class WheelTest : public PhysicsTest {
protected:
    static constexpr float kMass = 200.0f;
    static constexpr float kRadius = 0.3f;
    static constexpr float kSpring = 35000.0f;
    // Full-compression centre at the body node; resting base 0.15 + 0.3 below it.
    static constexpr float kRestHeight = 0.45f;

    /// `grip` multiplies both friction curves.
    void Build(int wheelCount, float comZ = 0.0f, float height = kRestHeight, float grip = 1.0f) {
        MakeMeshGround();
        body = scene.CreateNode("Vehicle");
        body->SetPosition(Vec3(0.0f, height, 0.0f));
        Node* shell = scene.CreateNode("Shell", body);
        shell->SetLocalPosition(Vec3(0.0f, 0.3f, 0.0f));
        shell->AddComponent<BoxCollider>(Vec3(1.2f, 0.4f, 3.0f));
        RigidbodySettings settings;
        settings.mass = kMass;
        if (wheelCount == 2) {
            settings.constraints = RigidbodySettings::FreezeRotationZ;
        }
        rigidbody = body->AddComponent<Rigidbody>(settings);
        rigidbody->SetCenterOfMass(Vec3(0.0f, 0.0f, comZ));
        std::vector<Vec3> places;
        if (wheelCount == 2) {
            places = {{0.0f, 0.0f, 1.2f}, {0.0f, 0.0f, -1.2f}};
        } else {
            places = {
                {-0.8f, 0.0f, 1.2f}, {0.8f, 0.0f, 1.2f}, {-0.8f, 0.0f, -1.2f}, {0.8f, 0.0f, -1.2f}};
        }
        WheelSettings wheelSettings;
        wheelSettings.radius = kRadius;
        wheelSettings.suspensionSpring = JointSpring{kSpring, 4500.0f, 0.5f};
        wheelSettings.suspensionDistance = 0.3f;
        wheelSettings.forwardFriction.stiffness = grip;
        wheelSettings.sidewaysFriction.stiffness = grip;
        for (const Vec3& place : places) {
            Node* node = scene.CreateNode("Wheel", body);
            node->SetLocalPosition(place);
            wheels.push_back(node->AddComponent<WheelCollider>(wheelSettings));
        }
    }

    float Speed() const { return glm::length(rigidbody->GetVelocity()); }

    Node* body = nullptr;
    Rigidbody* rigidbody = nullptr;
    std::vector<WheelCollider*> wheels;
};

/// Adds a constant force every physics step.
class Load : public Copyable<Load> {
public:
    explicit Load(Vec3 force) : mForce(force) {}
    void FixedUpdate() override { GetComponent<Rigidbody>()->AddForce(mForce); }

private:
    Vec3 mForce;
};

struct RestCase {
    const char* name;
    int wheels;
    float dt;
    float comZ;
};

class RestingTest : public WheelTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(RestingTest, WheelsCarryTheirShareAndTheSpringTakesExtraLoad) {
    const RestCase& c = GetParam();
    SetStep(c.dt);
    Build(c.wheels, c.comZ);
    Simulate(4.0f);
    float sprungTotal = 0.0f;
    for (WheelCollider* wheel : wheels) {
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        sprungTotal += wheel->GetSprungMass();
        // The spring's preload carries the wheel's weight share: it rests at its target.
        EXPECT_NEAR(hit.force, wheel->GetSprungMass() * kG, 0.01f * kMass * kG);
        EXPECT_NEAR(wheel->GetCompression(), 0.0f, 0.003f);
    }
    EXPECT_NEAR(sprungTotal, kMass, 1e-2f);
    EXPECT_NEAR(body->GetPosition().y, kRestHeight, 0.005f);
    EXPECT_LT(Speed(), 0.02f);

    // Weight beyond the sprung masses compresses each spring by its share over the rate.
    const float extra = 0.04f * kSpring * static_cast<float>(c.wheels);
    body->AddComponent<Load>(Vec3(0.0f, -extra, 0.0f));
    Simulate(4.0f);
    for (WheelCollider* wheel : wheels) {
        const float share = extra * wheel->GetSprungMass() / kMass;
        EXPECT_NEAR(wheel->GetCompression(), share / kSpring, 0.004f);
    }
    EXPECT_LT(Speed(), 0.02f);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RestingTest,
    ::testing::Values(RestCase{"bike0175", 2, 0.0175f, 0.0f}, RestCase{"bike02", 2, 0.02f, 0.0f},
                      RestCase{"bike04", 2, 0.04f, 0.0f}, RestCase{"bike05", 2, 0.05f, 0.0f},
                      RestCase{"bikeNoseHeavy02", 2, 0.02f, 0.4f},
                      RestCase{"bikeNoseHeavy05", 2, 0.05f, 0.4f},
                      RestCase{"car0175", 4, 0.0175f, 0.0f}, RestCase{"car02", 4, 0.02f, 0.0f},
                      RestCase{"car04", 4, 0.04f, 0.0f}, RestCase{"car05", 4, 0.05f, 0.0f},
                      RestCase{"carRearHeavy04", 4, 0.04f, -0.5f}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(WheelTest, NoseHeavyBodyPutsMoreOnTheFrontWheel) {
    Build(2, 0.6f);
    Simulate(2.0f);
    EXPECT_NEAR(wheels[0]->GetSprungMass(), kMass * 0.75f, 0.5f);
    EXPECT_NEAR(wheels[1]->GetSprungMass(), kMass * 0.25f, 0.5f);
}

class DropTest : public WheelTest, public ::testing::WithParamInterface<float> {};

TEST_P(DropTest, BodyDroppedOntoItsWheelsSettlesWithoutBouncingAway) {
    SetStep(GetParam());
    Build(4, 0.0f, kRestHeight + 1.0f);
    float highest = 0.0f;
    bool landed = false;
    for (int i = 0; i < static_cast<int>(std::lround(5.0f / GetParam())); ++i) {
        Simulate(GetParam());
        landed = landed || wheels[0]->IsGrounded();
        if (landed) {
            highest = std::max(highest, body->GetPosition().y);
        }
    }
    EXPECT_TRUE(landed);
    EXPECT_LT(highest, kRestHeight + 0.3f);  // it may rebound a little, never away
    EXPECT_NEAR(body->GetPosition().y, kRestHeight, 0.005f);
    EXPECT_LT(Speed(), 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Steps, DropTest, ::testing::Values(0.0175f, 0.02f, 0.04f, 0.05f));

// Standing still is where a tyre's grip is stiffest: the slip's divisor is smallest and a held
// or braked wheel counts as driven. Whatever the step, the grip or the brake, a body set down
// on its wheels stays about where it was put.
struct StillCase {
    float dt;
    int wheels;
    float grip;
    float brake;   // N·m on every wheel
    float height;  // m above the resting height at the start
};

class StandingStillTest : public WheelTest, public ::testing::WithParamInterface<StillCase> {};

TEST_P(StandingStillTest, StaysWhereItWasPut) {
    const StillCase& c = GetParam();
    SetStep(c.dt);
    Build(c.wheels, 0.0f, kRestHeight + c.height, c.grip);
    for (WheelCollider* wheel : wheels) {
        wheel->SetBrakeTorque(c.brake);
    }
    // Never set down quite still: a drift that grip stops within a few centimetres (free
    // wheels roll on, so only sideways for them), and that an unstable tyre would grow.
    rigidbody->SetVelocity(Vec3(0.05f, 0.0f, c.brake > 0.0f ? 0.05f : 0.0f));
    float farthest = 0.0f;
    float fastest = 0.0f;
    for (int i = 0; i < static_cast<int>(std::lround(4.0f / c.dt)); ++i) {
        Simulate(c.dt);
        Vec3 velocity = rigidbody->GetVelocity();
        velocity.y = 0.0f;
        Vec3 position = body->GetPosition();
        position.y = 0.0f;
        farthest = std::max(farthest, glm::length(position));
        fastest = std::max(fastest, glm::length(velocity));
    }
    EXPECT_LT(farthest, 0.03f);
    EXPECT_LT(fastest, 0.5f);
    EXPECT_NEAR(body->GetPosition().y, kRestHeight, 0.01f);
    EXPECT_LT(Speed(), 0.05f);
    EXPECT_GT(body->GetUp().y, 0.999f);
}

std::vector<StillCase> StillCases() {
    std::vector<StillCase> cases;
    for (float dt : {0.0175f, 0.02f, 0.04f, 0.05f}) {
        for (int count : {2, 4}) {
            // Ordinary grip set down a few millimetres high, free and lightly braked; a grip
            // fifty times the curve's (a vehicle's launch tuning) placed and dropped.
            cases.push_back({dt, count, 1.0f, 0.0f, 0.005f});
            cases.push_back({dt, count, 1.0f, 40.0f, 0.005f});
            cases.push_back({dt, count, 50.0f, 40.0f, 0.005f});
            cases.push_back({dt, count, 50.0f, 0.0f, 0.5f});
            cases.push_back({dt, count, 50.0f, 40.0f, 0.5f});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Steps, StandingStillTest, ::testing::ValuesIn(StillCases()),
                         [](const auto& param) {
                             const StillCase& c = param.param;
                             std::string name = "dt" + std::to_string(std::lround(c.dt * 1e4f)) +
                                                (c.wheels == 2 ? "Bike" : "Car") + "Grip" +
                                                std::to_string(std::lround(c.grip)) +
                                                (c.brake > 0.0f ? "Braked" : "Free") +
                                                (c.height > 0.1f ? "Dropped" : "Placed");
                             return name;
                         });

TEST_F(WheelTest, BrakeStopsASpinningWheelWithoutReversingIt) {
    Build(4, 0.0f, 20.0f);  // high above the ground
    rigidbody->SetUseGravity(false);
    wheels[0]->SetMotorTorque(50.0f);
    Simulate(1.0f);
    EXPECT_FALSE(wheels[0]->IsGrounded());
    // I = ½·20·0.3² = 0.9 kg·m²; 50 N·m for a second.
    EXPECT_GT(wheels[0]->GetRpm(), 400.0f);
    wheels[0]->SetMotorTorque(0.0f);
    wheels[0]->SetBrakeTorque(100.0f);
    Simulate(2.0f);
    EXPECT_FLOAT_EQ(wheels[0]->GetRpm(), 0.0f);
}

TEST_F(WheelTest, BrakesStopARollingCar) {
    Build(4);
    Simulate(1.0f);
    rigidbody->SetVelocity(Vec3(0.0f, 0.0f, 10.0f));
    Simulate(0.5f);
    // Spinning the wheels up costs some speed; then they roll with the ground.
    EXPECT_GT(rigidbody->GetVelocity().z, 7.5f);
    EXPECT_NEAR(wheels[0]->GetRpm(),
                rigidbody->GetVelocity().z / kRadius * 60.0f / (2.0f * std::numbers::pi_v<float>),
                5.0f);
    for (WheelCollider* wheel : wheels) {
        wheel->SetBrakeTorque(1500.0f);
    }
    Simulate(4.0f);
    EXPECT_LT(Speed(), 0.05f);
    EXPECT_FLOAT_EQ(wheels[0]->GetRpm(), 0.0f);
}

TEST_F(WheelTest, SidewaysSlipGrowsWithLateralSpeed) {
    Build(4);
    Simulate(1.0f);
    float previous = 0.0f;
    for (float lateral : {0.25f, 0.5f, 1.0f, 2.0f, 4.0f}) {
        rigidbody->SetPosition(Vec3(0.0f, kRestHeight, 0.0f));
        rigidbody->SetVelocity(Vec3(lateral, 0.0f, 5.0f));
        rigidbody->SetAngularVelocity(Vec3(0.0f));
        Simulate(StepTime());
        WheelHit hit;
        ASSERT_TRUE(wheels[0]->GetGroundHit(hit));
        EXPECT_GT(hit.sidewaysSlip, previous) << "sliding right at " << lateral;
        EXPECT_LE(hit.sidewaysSlip, tire::LateralSlip(lateral, 5.0f) + 1e-4f);
        previous = hit.sidewaysSlip;
        // The tyre pushes back against the slide.
        EXPECT_LT(rigidbody->GetVelocity().x, lateral);
    }
}

TEST_F(WheelTest, MotorTorqueAcceleratesOnFlatGround) {
    Build(4);
    Simulate(1.0f);
    for (WheelCollider* wheel : wheels) {
        wheel->SetMotorTorque(150.0f);
    }
    Simulate(2.0f);
    const float early = rigidbody->GetVelocity().z;
    Simulate(2.0f);
    const float later = rigidbody->GetVelocity().z;
    EXPECT_GT(early, 1.0f);
    EXPECT_GT(later, early);
    EXPECT_NEAR(rigidbody->GetVelocity().x, 0.0f, 0.05f);
    WheelHit hit;
    ASSERT_TRUE(wheels[0]->GetGroundHit(hit));
    EXPECT_GT(hit.forwardSlip, 0.0f);
    EXPECT_GT(wheels[0]->GetRpm(), 0.0f);
}

TEST_F(WheelTest, BikeDrivenByItsRearWheelGoesStraight) {
    Build(2);
    Simulate(1.0f);
    wheels[1]->SetMotorTorque(200.0f);
    Simulate(3.0f);
    EXPECT_GT(rigidbody->GetVelocity().z, 2.0f);
    EXPECT_NEAR(rigidbody->GetVelocity().x, 0.0f, 0.05f);
    EXPECT_NEAR(body->GetPosition().y, kRestHeight, 0.02f);
}

TEST_F(WheelTest, PositiveSteerTurnsRight) {
    Build(4);
    Simulate(1.0f);
    rigidbody->SetVelocity(Vec3(0.0f, 0.0f, 8.0f));
    wheels[0]->SetSteerAngle(20.0f);
    wheels[1]->SetSteerAngle(20.0f);
    Simulate(1.0f);
    EXPECT_GT(rigidbody->GetAngularVelocity().y, 0.2f);  // +Z turning toward +X
    EXPECT_GT(body->GetPosition().x, 0.3f);
    WheelHit hit;
    ASSERT_TRUE(wheels[0]->GetGroundHit(hit));
    EXPECT_GT(hit.forwardDir.x, 0.0f);
}

TEST_F(WheelTest, DisabledWheelNeitherCarriesNorReports) {
    Build(4);
    Simulate(1.0f);
    for (WheelCollider* wheel : wheels) {
        wheel->SetEnabled(false);
    }
    Simulate(1.0f);
    WheelHit hit;
    EXPECT_FALSE(wheels[0]->GetGroundHit(hit));
    // The shell now rests on the ground itself: its bottom is 0.1 m above the body node.
    EXPECT_NEAR(body->GetPosition().y, -0.1f, 0.02f);
}

}  // namespace
}  // namespace engine::physics::testing
