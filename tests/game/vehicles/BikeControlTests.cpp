/*
 * Pins down the bike's formulas, wheel setup, gearbox and map wrap. The formula tests call
 * BikeControl directly with tables of inputs; the rest build a bike in the fixture's scene, change
 * settings through the callback given to Build, advance with Frame or Run and read the control's
 * state. Without a game manager a wrap request is only recorded in StandIns.Teleports; with one,
 * the manager moves the bike and the camera instead, and nothing is recorded.
 */
#include "BikeControlFixture.h"

#include "engine/math/Quaternion.h"
#include "game/core/GameManager.h"
#include "game/vehicles/VehicleManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace openmoto::testing {
namespace {

using engine::Vec3;

// The range is (-180, 180]: 180 stays as it is, while -180 becomes 180. Angles more than a turn
// away must come back too, so 725 loses two turns and gives 5, and -450 gains one and gives -90.
TEST(BikeControlFormulaTest, FixDegreesBringsAnglesIntoTheHalfOpenCircle) {
    struct Case {
        float in;
        float out;
    };
    for (const Case& c :
         {Case{0.0f, 0.0f}, Case{90.0f, 90.0f}, Case{180.0f, 180.0f}, Case{181.0f, -179.0f},
          Case{270.0f, -90.0f}, Case{360.0f, 0.0f}, Case{-90.0f, -90.0f}, Case{-180.0f, 180.0f},
          Case{725.0f, 5.0f}, Case{-450.0f, -90.0f}}) {
        EXPECT_FLOAT_EQ(BikeControl::FixDegrees(c.in), c.out) << c.in;
    }
}

// The next engine speed is 95% of the old one plus 5% of |wheel × ratio|, and a result above 5500
// is replaced by 5200. The limit applies to the blend, not to the inputs: 5500 and 5520 give 5225
// + 276 = 5501, which is just enough to bounce.
TEST(BikeControlFormulaTest, EngineSpeedAboveTheLimitBouncesBack) {
    struct Case {
        float motor;
        float wheel;
        float ratio;
        float next;
    };
    for (const Case& c : {
             Case{1000.0f, 100.0f, 9.0f, 1000.0f * 0.95f + 900.0f * 0.05f},
             Case{1000.0f, -100.0f, -10.0f, 1000.0f * 0.95f + 1000.0f * 0.05f},  // |a × ratio|
             Case{5500.0f, 5500.0f, 1.0f, 5500.0f},  // exactly at the limit stays
             Case{5500.0f, 5520.0f, 1.0f, 5200.0f},  // just above bounces
             Case{6000.0f, 6000.0f, 1.0f, 5200.0f},
         }) {
        EXPECT_FLOAT_EQ(BikeControl::NextMotorRPM(c.motor, c.wheel, c.ratio), c.next)
            << c.motor << " rpm, wheel " << c.wheel;
    }
}

// Torque is power × gear ratio × a factor looked up by engine speed in bands of 250 rpm. 2400 /
// 250 = 9.6 picks band 10 with factor 0.8, so 120 × 9 × 0.8 = 864. Exact halves go to the even
// band, which ordinary rounding away from zero would not do for 125. Speeds off either end, such
// as -300 and 9000, must still give a usable factor.
TEST(BikeControlFormulaTest, TorqueTablePicksTheNearestBandHalvesToEven) {
    const BikeControl control;
    struct Case {
        float rpm;
        float factor;
    };
    for (const Case& c : {Case{0.0f, 0.6f}, Case{125.0f, 0.6f},  // 0.5 rounds to 0
                          Case{375.0f, 0.7f},                    // 1.5 rounds to 2
                          Case{1750.0f, 1.0f}, Case{2000.0f, 1.0f}, Case{2400.0f, 0.8f},
                          Case{5000.0f, 0.05f}, Case{9000.0f, 0.05f}, Case{-300.0f, 0.6f}}) {
        EXPECT_FLOAT_EQ(control.DriveTorque(c.rpm, 120.0f, 9.0f), 120.0f * 9.0f * c.factor)
            << c.rpm << " rpm";
    }
    // The sign of the ratio carries through to the torque, and reverse is the gear with a negative
    // ratio.
    EXPECT_LT(control.DriveTorque(1800.0f, 120.0f, -10.0f), 0.0f) << "reverse drives backwards";
}

TEST_F(BikeControlTest, CreationBuildsTwoTunedWheelsInTheMidPlane) {
    // The callback has to run before the wheels are created, since the stiffness set here is
    // expected in each collider's forward friction below.
    Build([](BikeControl& c) { c.BikeSettings.Stiffness = 1.5f; });
    ASSERT_EQ(control->Wheels.size(), 2u);
    const WheelComponent& front = control->Wheels[0];
    const WheelComponent& rear = control->Wheels[1];
    EXPECT_FALSE(front.Drive);
    EXPECT_TRUE(rear.Drive);
    EXPECT_FLOAT_EQ(front.MaxSteer, 30.0f);
    EXPECT_FLOAT_EQ(rear.MaxSteer, 0.0f);
    EXPECT_FALSE(front.SelfWheelSkidmarks);
    EXPECT_TRUE(rear.SelfWheelSkidmarks);
    EXPECT_EQ(front.StartPos, Vec3(0.0f, 0.0f, 0.7f));
    for (const WheelComponent& wheel : control->Wheels) {
        const engine::physics::WheelCollider& collider = *wheel.Collider;
        EXPECT_EQ(&collider.GetNode().GetParent()[0], bike);
        EXPECT_FLOAT_EQ(collider.GetNode().GetLocalPosition().x, 0.0f);
        EXPECT_FLOAT_EQ(collider.GetRadius(), 0.3f);
        EXPECT_FLOAT_EQ(collider.GetMass(), 1000.0f);
        EXPECT_FLOAT_EQ(collider.GetSuspensionDistance(), 0.2f);
        EXPECT_FLOAT_EQ(collider.GetSuspensionSpring().spring, 3500.0f);
        EXPECT_FLOAT_EQ(collider.GetSuspensionSpring().damper, 4000.0f);
        EXPECT_FLOAT_EQ(collider.GetSuspensionSpring().targetPosition, 0.5f);
        EXPECT_FLOAT_EQ(collider.GetForwardFriction().extremumSlip, 0.4f);
        EXPECT_FLOAT_EQ(collider.GetForwardFriction().asymptoteSlip, 0.8f);
        EXPECT_FLOAT_EQ(collider.GetForwardFriction().asymptoteValue, 0.5f);
        EXPECT_FLOAT_EQ(collider.GetForwardFriction().stiffness, 1.5f);
        EXPECT_FLOAT_EQ(collider.GetSidewaysFriction().extremumSlip, 0.2f);
        EXPECT_FLOAT_EQ(collider.GetSidewaysFriction().asymptoteSlip, 0.5f);
        EXPECT_FLOAT_EQ(collider.GetSidewaysFriction().asymptoteValue, 0.75f);
    }
    EXPECT_FALSE(control->NeutralGear()) << "an automatic box has no neutral";
}

// CurrentGear is 0 in both reverse and neutral, so only NeutralGear tells the two apart. Code that
// needs to know whether the bike is in reverse must look at both.
TEST_F(BikeControlTest, ManualBoxWalksReverseNeutralFirstAndStopsAtTheEnds) {
    Build([](BikeControl& b) { b.BikeSettings.AutomaticGear = false; });
    EXPECT_TRUE(control->NeutralGear()) << "a manual box starts in neutral";
    EXPECT_EQ(control->CurrentGear(), 0);
    struct Step {
        const char* what;
        bool up;
        int gear;
        bool neutral;
    };
    // Each step starts from the gear the one before it left, so the order matters: up to second,
    // down through neutral into reverse, then up to fifth. The steps past either end must change
    // nothing.
    const Step steps[] = {
        {"neutral to first", true, 1, false},
        {"first to second", true, 2, false},
        {"second to first", false, 1, false},
        {"first to neutral", false, 0, true},
        {"neutral to reverse", false, 0, false},
        {"nothing below reverse", false, 0, false},
        {"reverse to neutral", true, 0, true},
        {"neutral to first", true, 1, false},
        {"2", true, 2, false},
        {"3", true, 3, false},
        {"4", true, 4, false},
        {"5", true, 5, false},
        {"nothing above the top", true, 5, false},
    };
    for (const Step& step : steps) {
        Run(1.1f);  // past either shift lock
        step.up ? control->ShiftUp() : control->ShiftDown();
        EXPECT_EQ(control->CurrentGear(), step.gear) << step.what;
        EXPECT_EQ(control->NeutralGear(), step.neutral) << step.what;
    }
}

// The delay depends on the direction of the last accepted shift. A refused attempt must not
// restart it: the try at 0.9 s fails, yet the one at 1.1 s succeeds although only 0.2 s have
// passed since the refusal.
TEST_F(BikeControlTest, ShiftLockHoldsASecondAfterAnUpShiftAndATenthAfterADownShift) {
    Build([](BikeControl& b) { b.BikeSettings.AutomaticGear = false; });
    control->ShiftUp();
    ASSERT_EQ(control->CurrentGear(), 1);
    Run(0.9f);
    control->ShiftUp();
    EXPECT_EQ(control->CurrentGear(), 1) << "locked for a second";
    Run(0.2f);
    control->ShiftUp();
    EXPECT_EQ(control->CurrentGear(), 2);
    // ShiftTime is expected to be exactly 1 right after this up shift and exactly 2 right after
    // the down shift below.
    EXPECT_FLOAT_EQ(control->ShiftTime, 1.0f);
    Run(1.1f);
    control->ShiftDown();
    EXPECT_EQ(control->CurrentGear(), 1);
    EXPECT_FLOAT_EQ(control->ShiftTime, 2.0f);
    control->ShiftDown();
    EXPECT_EQ(control->CurrentGear(), 1) << "locked for a tenth";
    Run(0.12f);
    control->ShiftDown();
    EXPECT_EQ(control->CurrentGear(), 0);
}

// Instantiating must redirect the node references held in the settings to the copy's own nodes;
// otherwise the copy would turn and move parts of the template. Only the copy creates wheels.
TEST_F(BikeControlTest, ACopyOfATemplateRidesOnItsOwnNodes) {
    BuildStreet();
    Node* original = scene.CreateTemplate("BikeTemplate");
    BuildRig(*original);
    Node* copy = scene.Instantiate(*original, Vec3(0.0f, kRideHeight, 0.0f),
                                   engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    // Build is not used here, so the fixture's pointers are set by hand to make its helpers act on
    // the copy.
    control = copy->GetComponent<BikeControl>();
    bike = copy;
    body = copy->GetComponent<engine::physics::Rigidbody>();
    ASSERT_NE(control, nullptr);
    for (Node* node :
         {control->BikeWheels.Wheels.WheelFront.Get(), control->BikeWheels.Wheels.AxleBack.Get(),
          control->BikeSettings.MainBody.Get(), control->BikeSettings.BikeSteer.Get()}) {
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->IsChildOf(*copy)) << node->GetName();
    }
    ASSERT_EQ(control->Wheels.size(), 2u);
    EXPECT_EQ(control->Wheels[0].Collider->GetNode().GetParent(), copy);
    EXPECT_TRUE(original->GetComponent<BikeControl>()->Wheels.empty()) << "the template sleeps";
    input.Acceleration = 1.0f;
    Run(2.0f);
    EXPECT_TRUE(control->Grounded());
    EXPECT_GT(ForwardVelocity(), 1.0f);
}

// One spot on the map and the teleport expected from it. The offset is compared only when fires is
// true.
struct WrapCase {
    const char* name;
    float x;
    float z;
    bool fires;
    Vec3 offset;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BikeWrapTest : public BikeControlTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(BikeWrapTest, CrossingAnEdgeAsksForTheOppositeEdge) {
    const WrapCase& c = GetParam();
    // The map is centred on the origin, so a size of 100 puts the edges at ±50. A bike at x = 51
    // is asked to move by -100, which lands it at -49.
    Build([](BikeControl& b) { b.MapSize = 100.0f; });
    bike->SetPosition(Vec3(c.x, 5.0f, c.z));
    Frame();
    if (!c.fires) {
        EXPECT_TRUE(control->StandIns.Teleports.empty());
        return;
    }
    // Crossing two edges at once must give a single request that carries both offsets, as in the
    // corner case.
    ASSERT_EQ(control->StandIns.Teleports.size(), 1u);
    EXPECT_EQ(control->StandIns.Teleports[0], c.offset);
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Edges, BikeWrapTest,
    ::testing::Values(WrapCase{"inside", 49.0f, -49.0f, false, {}},
                      WrapCase{"pastRight", 51.0f, 0.0f, true, {-100.0f, 0.0f, 0.0f}},
                      WrapCase{"pastLeft", -51.0f, 0.0f, true, {100.0f, 0.0f, 0.0f}},
                      WrapCase{"pastFront", 0.0f, 51.0f, true, {0.0f, 0.0f, -100.0f}},
                      WrapCase{"pastCorner", -51.0f, -51.0f, true, {100.0f, 0.0f, 100.0f}},
                      // On the edge the wrap fires but moves nothing along that axis.
                      WrapCase{"onRightEdge", 50.0f, 0.0f, true, {0.0f, 0.0f, 0.0f}},
                      WrapCase{"onEdgePastFront", 50.0f, 60.0f, true, {0.0f, 0.0f, -100.0f}}),
    [](const ::testing::TestParamInfo<WrapCase>& param) { return std::string(param.param.name); });

TEST_F(BikeControlTest, TheGameManagerCarriesTheBikeAndCameraAcrossTheEdgeOnce) {
    Node* managerNode = scene.CreateNode("GameManager");
    auto* manager = managerNode->AddComponent<GameManager>();
    std::vector<Vec3> cameraMoves;
    manager->CameraSeamlessTeleport = [&](const Vec3& movement) {
        cameraMoves.push_back(movement);
    };
    Build([](BikeControl& b) { b.MapSize = 100.0f; });
    // The game manager moves the roster's active vehicle.
    auto* roster = scene.CreateNode("Vehicles")->AddComponent<VehicleManager>();
    VehicleData ridden;
    ridden.BikeScript = control;
    // The bike has to be in the roster, or the manager would have no vehicle to carry across.
    roster->Vehicles = {ridden};
    Run(0.5f);
    input.Acceleration = 1.0f;
    // Five short of the edge at 50, with the height kept so that the bike stays on the street.
    bike->SetPosition(Vec3(0.0f, bike->GetPosition().y, 45.0f));
    // Ride over the far edge.
    int frames = 0;
    // The frame limit makes a bike that never arrives fail at the check below instead of hanging
    // the test.
    while (cameraMoves.empty() && frames++ < 60 * 30) {
        Frame();
    }
    ASSERT_EQ(cameraMoves.size(), 1u) << "never reached the edge";
    EXPECT_EQ(cameraMoves[0], Vec3(0.0f, 0.0f, -100.0f));
    EXPECT_TRUE(control->StandIns.Teleports.empty());
    const float speed = control->Speed();
    EXPECT_GT(speed, 5.0f);
    // The bike crosses slightly past 50 and moves by -100, so 50.2 would become -49.8; the
    // tolerance covers the overshoot of one frame.
    EXPECT_NEAR(bike->GetPosition().z, -50.0f, 1.0f);
    // It rides on from the opposite edge at the speed it had.
    Frame();
    EXPECT_GT(bike->GetPosition().z, -50.0f);
    EXPECT_NEAR(control->Speed(), speed, 1.0f);
    // Arriving just inside the opposite edge must not set off a wrap back.
    EXPECT_EQ(cameraMoves.size(), 1u);
}

// Zero switches wrapping off. Taken as a real size it would put both edges at the origin, and
// nearly every position would count as outside.
TEST_F(BikeControlTest, NoMapSizeNeverWraps) {
    Build([](BikeControl& b) { b.MapSize = 0.0f; });
    bike->SetPosition(Vec3(5000.0f, 5.0f, 0.0f));
    Frame();
    EXPECT_TRUE(control->StandIns.Teleports.empty());
}

}  // namespace
}  // namespace openmoto::testing
