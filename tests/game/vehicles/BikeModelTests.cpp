#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicles/BikeModel.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace openmoto {
namespace {

using engine::Node;
using engine::Vec3;

constexpr float kTolerance = 1e-4f;

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class BikeModelTest : public testing::TestWithParam<BikeModelSettings> {
protected:
    ~BikeModelTest() override { scene.Quit(); }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    Node& parent = *scene.CreateNode("Parent");
};

TEST_P(BikeModelTest, NamedNodesSitWhereTheRidingCodeExpectsThem) {
    const BikeModelSettings settings = GetParam();
    const BikeModel bike = BuildBikeModel(parent, settings);
    ASSERT_TRUE(bike.Root && bike.MainBody && bike.BikeSteer && bike.AxleFront && bike.AxleBack &&
                bike.WheelFront && bike.WheelBack);

    // Found by the names the riding code looks them up by.
    Node& root = *bike.Root;
    EXPECT_EQ(root.Find("MainBody"), bike.MainBody.Get());
    EXPECT_EQ(root.Find("MainBody/BikeSteer"), bike.BikeSteer.Get());
    EXPECT_EQ(root.Find("MainBody/BikeSteer/AxleFront/WheelFront"), bike.WheelFront.Get());
    EXPECT_EQ(root.Find("AxleBack/WheelBack"), bike.WheelBack.Get());

    // Wheel centres at wheel-radius height, the front one a wheelbase ahead along +Z, and the
    // wheels at their axles' origins with no turn of their own, so they spin about X.
    const float r = settings.WheelRadius;
    const float half = settings.Wheelbase * 0.5f;
    ExpectNear(bike.WheelFront->GetPosition(), Vec3(0.0f, r, half));
    ExpectNear(bike.WheelBack->GetPosition(), Vec3(0.0f, r, -half));
    for (const Node* wheel : {bike.WheelFront.Get(), bike.WheelBack.Get()}) {
        ExpectNear(wheel->GetLocalPosition(), Vec3(0.0f));
        ExpectNear(wheel->GetRight(), Vec3(1.0f, 0.0f, 0.0f));
        EXPECT_NE(wheel->GetComponent<engine::render::MeshRenderer>(), nullptr);
    }

    // The body tips about the rear axle.
    ExpectNear(bike.MainBody->GetPosition(), bike.AxleBack->GetPosition());

    // The steering axis leans back and runs through the front axle, so steering turns the
    // fork about the wheel rather than swinging it sideways.
    const Vec3 axis = bike.BikeSteer->GetUp();
    EXPECT_LT(axis.z, -0.3f);
    EXPECT_GT(axis.y, 0.8f);
    const Vec3 toAxle = bike.AxleFront->GetPosition() - bike.BikeSteer->GetPosition();
    EXPECT_NEAR(glm::length(glm::cross(axis, toAxle)), 0.0f, 1e-3f);
    EXPECT_GT(bike.BikeSteer->GetPosition().y, r + 0.4f);
}

TEST_P(BikeModelTest, TheBodyAndFenderWearThePaint) {
    const BikeModel bike = BuildBikeModel(parent, GetParam());
    for (const char* path : {"MainBody/Paintwork", "MainBody/BikeSteer/Fairing"}) {
        const Node* node = bike.Root->Find(path);
        ASSERT_NE(node, nullptr) << path;
        const auto* renderer = node->GetComponent<engine::render::MeshRenderer>();
        ASSERT_NE(renderer, nullptr) << path;
        EXPECT_EQ(renderer->GetColor().r, GetParam().Paint.r) << path;
        EXPECT_EQ(renderer->GetColor().b, GetParam().Paint.b) << path;
        EXPECT_GT(renderer->GetMesh()->GetTriangleCount(), 0u) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BikeModelTest,
    testing::Values(
        BikeModelSettings{}, BikeModelSettings{engine::Color::FromHex(0x2060D0), 0.36f, 1.55f},
        BikeModelSettings{engine::Color::FromHex(0xD01C24), 0.3f, 1.42f, BikeStyle::Sport},
        BikeModelSettings{engine::Color::FromHex(0x1C1C22), 0.32f, 1.66f, BikeStyle::Cruiser},
        BikeModelSettings{engine::Color::FromHex(0xF06A12), 0.36f, 1.46f, BikeStyle::Dirt},
        BikeModelSettings{engine::Color::FromHex(0xF2F4F7), 0.31f, 1.5f, BikeStyle::Police}));

// Only the police bike carries the light bar whose lamps the siren flashes.
TEST_P(BikeModelTest, OnlyThePoliceBikeHasSirenLamps) {
    const BikeModel bike = BuildBikeModel(parent, GetParam());
    const bool police = GetParam().Style == BikeStyle::Police;
    EXPECT_EQ(static_cast<bool>(bike.SirenLampLeft), police);
    EXPECT_EQ(static_cast<bool>(bike.SirenLampRight), police);
    if (police) {
        EXPECT_NE(bike.SirenLampLeft->GetComponent<engine::render::MeshRenderer>(), nullptr);
        EXPECT_NE(bike.SirenLampLeft.Get(), bike.SirenLampRight.Get());
    }
}

TEST(BikeModel, IsBuiltInItsParentsFrame) {
    engine::ManualClock clock;
    engine::Scene scene(&clock);
    Node* parent = scene.CreateNode("Parked");
    parent->SetLocalPosition(Vec3(10.0f, 2.0f, -5.0f));
    parent->SetLocalEulerAngles(Vec3(0.0f, 90.0f, 0.0f));  // facing +X
    const BikeModel bike = BuildBikeModel(*parent);
    ExpectNear(bike.AxleFront->GetPosition(), Vec3(10.7f, 2.3f, -5.0f));
    ExpectNear(bike.AxleBack->GetPosition(), Vec3(9.3f, 2.3f, -5.0f));
    scene.Quit();
}

}  // namespace
}  // namespace openmoto
