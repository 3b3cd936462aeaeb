/*
 * Rides the fixture's bike and checks what a player would see and hear of it: dust and sound at
 * the wheels, skid strips on the road, the turning handlebar and the crash sound. The surface and
 * contact tests run from tables, whose rows set up the bike or the scene and name the outcome.
 * Settings go in through Build's callback, before the bike wakes, while audio sources can only be
 * added after Build, since they hang on the bike node. The skid mark rules are also tested on a
 * bare scene with no bike.
 */
#include "BikeControlFixture.h"

#include "engine/audio/AudioClip.h"
#include "engine/log/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/SkidStrip.h"
#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/WheelSkidmarks.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace openmoto::testing {
namespace {

using engine::Vec3;
using engine::audio::AudioClip;
using engine::audio::AudioSource;
using engine::render::ParticleEmitter;

// 2205 samples at 22050 Hz make a clip of 0.1 s, at a constant level that isn't silence.
std::shared_ptr<const AudioClip> Clip(const char* name) {
    return AudioClip::Create(name, 22050, 1, std::vector<float>(2205, 0.1f));
}

// ---------------------------------------------------------------------------------------
// Wheel surface effects

struct SurfaceCase {
    const char* name;
    // The fixture's road is tagged "street", so an entry with another tag never matches. Order
    // counts when several match.
    std::vector<HitGround> surfaces;
    BikeControl::Inputs ride;  ///< held once the bike is rolling at 20 mph
    bool frontEmits;
    bool rearEmits;
    /// The rear sound's clip: 0 none, 1 the ground sound, 2 the brake sound.
    int rearClip;
};

class BikeSurfaceTest : public BikeControlTest,
                        public ::testing::WithParamInterface<SurfaceCase> {};

// Shared by all surfaces, so the test can compare clips by pointer. It also means the clip can't
// tell which of two matching entries won; the laterWins row tells them apart by whether dust
// flies.
const std::shared_ptr<const AudioClip> kGroundSound = Clip("GroundRoll");
const std::shared_ptr<const AudioClip> kBrakeSound = Clip("BrakeSkid");

// `dust` lands in Grounded, which decides whether a tyre that merely rolls throws up particles.
// The sounds and the colour are the same either way.
HitGround Surface(const char* tag, bool dust) {
    HitGround surface;
    surface.Tag = tag;
    surface.Grounded = dust;
    surface.GroundSound = kGroundSound;
    surface.BrakeSound = kBrakeSound;
    surface.BrakeColor = engine::Color(0.5f, 0.4f, 0.3f, 1.0f);
    return surface;
}

TEST_P(BikeSurfaceTest, WheelEffectsFollowTheSurfaceUnderEachWheel) {
    const SurfaceCase& c = GetParam();
    // The prefab carries an emitter but no audio source, so the AudioSource found on each effect
    // below was added when the effect was made.
    Node* prefab = scene.CreateTemplate("Dust");
    prefab->AddComponent<ParticleEmitter>();
    Build([&](BikeControl& b) {
        b.BikeParticles.BrakeParticlePrefab = prefab;
        b.BikeSettings.HitGroundData = c.surfaces;
    });
    Run(0.5f);
    ASSERT_TRUE(control->ActiveParticles[0]) << "made on the first contact";
    ASSERT_TRUE(control->ActiveParticles[1]);
    // The rig has two wheels, so the third slot stays empty.
    EXPECT_FALSE(control->ActiveParticles[2]);
    for (int i = 0; i < 2; ++i) {
        Node* effect = control->ActiveParticles[static_cast<size_t>(i)].Get();
        EXPECT_EQ(effect->GetName(), "WheelParticle");
        EXPECT_EQ(effect->GetParent(), bike);
        EXPECT_NE(effect->GetComponent<AudioSource>(), nullptr);
    }
    input.Acceleration = 1.0f;
    // Every row gets up to speed the same way, and only then takes its own controls for 0.3 s, or
    // 15 frames. Rows that brake therefore start from a rolling bike.
    ASSERT_TRUE(RunUntil([&] { return control->Speed() > 20.0f; }, 20.0f));
    input = c.ride;
    Run(0.3f);
    // Guards the rows that brake: a bike that had already stopped would show no effects for the
    // wrong reason.
    ASSERT_GT(control->Speed(), 5.0f);

    Node* front = control->ActiveParticles[0].Get();
    Node* rear = control->ActiveParticles[1].Get();
    EXPECT_EQ(front->GetComponent<ParticleEmitter>()->IsEmitting(), c.frontEmits);
    EXPECT_EQ(rear->GetComponent<ParticleEmitter>()->IsEmitting(), c.rearEmits);
    // Indexed by rearClip. Entry 0 is null, which matches a source that was never given a clip.
    const std::shared_ptr<const AudioClip> clips[] = {nullptr, kGroundSound, kBrakeSound};
    const AudioSource* rearSound = rear->GetComponent<AudioSource>();
    EXPECT_EQ(rearSound->GetClip(), clips[c.rearClip]);
    if (c.rearClip != 0) {  // a surface matched
        // 0.5 is the red of the surface's BrakeColor, so the emitter was tinted from the matched
        // entry. With no match there is no colour to expect.
        EXPECT_EQ(rear->GetComponent<ParticleEmitter>()->GetStartColor().r, 0.5f);
    }
    if (c.rearEmits) {
        EXPECT_TRUE(rearSound->IsPlaying());
        EXPECT_GT(rearSound->GetVolume(), 0.0f);
    } else {
        // Checked as nearly silent rather than stopped, because the volume falls over several
        // frames.
        EXPECT_LT(rearSound->GetVolume(), 0.05f) << "fades out";
    }
}

BikeControl::Inputs Throttle() {
    BikeControl::Inputs inputs;
    inputs.Acceleration = 1.0f;
    return inputs;
}

// Keeps the throttle open, so the handbrake is the one difference from the rolling rows.
BikeControl::Inputs ThrottleAndHandbrake() {
    BikeControl::Inputs inputs = Throttle();
    inputs.Handbrake = 1.0f;
    return inputs;
}

// Its row uses a surface without dust, where rolling emits nothing, so particles there can come
// only from the skid. Brake() on the same surface is the counterpart without the handbrake.
BikeControl::Inputs BrakeAndHandbrake() {
    BikeControl::Inputs inputs;
    inputs.Acceleration = -1.0f;
    inputs.Handbrake = 1.0f;
    return inputs;
}

BikeControl::Inputs Brake() {
    BikeControl::Inputs inputs;
    inputs.Acceleration = -1.0f;
    return inputs;
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, BikeSurfaceTest,
    ::testing::Values(
        SurfaceCase{"dustRolling", {Surface("street", true)}, Throttle(), true, true, 1},
        SurfaceCase{"cleanRolling", {Surface("street", false)}, Throttle(), false, false, 1},
        // The handbrake skids the rear only; the front's effect is left as it was.
        SurfaceCase{"handbrake", {Surface("street", true)}, ThrottleAndHandbrake(), true, true, 2},
        // With the brake input as well, both wheels skid.
        SurfaceCase{
            "brakeAndHandbrake", {Surface("street", false)}, BrakeAndHandbrake(), true, true, 2},
        // The brake input alone is no skid: the tyres still roll.
        SurfaceCase{"brake", {Surface("street", false)}, Brake(), false, false, 1},
        SurfaceCase{"otherSurface", {Surface("dirt", true)}, Throttle(), false, false, 0},
        SurfaceCase{"noSurfaces", {}, Throttle(), false, false, 0},
        // A later matching entry overrides an earlier one.
        SurfaceCase{"laterWins",
                    {Surface("street", true), Surface("street", false)},
                    Throttle(),
                    false,
                    false,
                    1}),
    [](const ::testing::TestParamInfo<SurfaceCase>& param) {
        // GoogleTest accepts only letters, digits and underscores here, and the names must be
        // unique within the suite.
        return std::string(param.param.name);
    });

TEST_F(BikeControlTest, WithoutAPrefabNoWheelEffectsAreMade) {
    Build();
    Run(0.5f);
    EXPECT_TRUE(std::none_of(control->ActiveParticles.begin(), control->ActiveParticles.end(),
                             [](const engine::Ref<Node>& effect) { return bool(effect); }));
}

// ---------------------------------------------------------------------------------------
// Skid marks

TEST(BikeControlSkidmarksTest, MarksContinueTheirStripCapIntensityAndRejectNegatives) {
    // The scene keeps the clock's address, so the clock is declared first and outlives it.
    engine::ManualClock clock;
    engine::Scene scene{&clock};
    Skidmarks* marks = scene.CreateNode("Skidmarks")->AddComponent<Skidmarks>();
    EXPECT_EQ(Skidmarks::Instance, marks);
    // -1 as the previous mark starts a new strip. The index returned is what the next call passes
    // in to continue it.
    const int first = marks->AddSkidMark(Vec3(0, 0, 0), Vec3(0, 1, 0), 0.3f, -1);
    ASSERT_GE(first, 0);
    // An intensity of 4 is accepted but stored as 1.
    const int second = marks->AddSkidMark(Vec3(0, 0, 1), Vec3(0, 1, 0), 4.0f, first);
    ASSERT_GE(second, 0);
    const engine::render::SkidStrip& strip = *marks->GetStrip();
    EXPECT_EQ(strip.GetSection(second).lastIndex, first);
    EXPECT_FLOAT_EQ(strip.GetSection(second).intensity, 1.0f);
    // A negative intensity lays no mark, even with a valid previous one. The -1 returned is also
    // the "no previous mark" value, so a caller that passes it on starts a fresh strip.
    EXPECT_EQ(marks->AddSkidMark(Vec3(0, 0, 2), Vec3(0, 1, 0), -0.1f, second), -1);
    EXPECT_EQ(strip.GetMaxMarks(), 1024);
}

TEST_F(BikeControlTest, WithoutASkidmarksObjectTheWheelSaysSoOnce) {
    // Must be listening before Build, since the warning can come as early as the bike's waking.
    engine::log::Capture log;
    Build();
    Run(0.2f);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning,
                             "No skidmarks object found. Skidmarks will not be drawn"));
}

TEST_F(BikeControlTest, ASlidingRearWheelLaysOneStripAndRollingLaysNone) {
    // Made before Build, so that the wheels can find it once the bike wakes.
    Skidmarks* marks = scene.CreateNode("Skidmarks")->AddComponent<Skidmarks>();
    Build();
    Run(0.5f);
    input.Acceleration = 1.0f;
    ASSERT_TRUE(RunUntil([&] { return control->Speed() > 15.0f; }, 20.0f));
    EXPECT_EQ(marks->GetStrip()->GetMarkCount(), 0) << "rolling straight leaves nothing";
    WheelSkidmarks* skid = control->Wheels[1].SelfWheelSkidmarks.Get();
    // -1 means no strip is in progress.
    EXPECT_EQ(skid->lastSkidmark, -1);

    // Knock the bike sideways: the rear tyre slides well past the start slip.
    body->SetVelocity(body->GetVelocity() + Vec3(8.0f, 0.0f, 0.0f));
    // Five frames are enough for several marks, so there is a link between sections to check.
    Run(0.1f);
    const int count = marks->GetStrip()->GetMarkCount();
    EXPECT_GT(count, 1);
    ASSERT_GE(skid->lastSkidmark, 0);
    const auto& last = marks->GetStrip()->GetSection(skid->lastSkidmark);
    EXPECT_GE(last.lastIndex, 0) << "continues the strip";
    // The road lies at y = 0; the mark has to be on it, not at the axle.
    EXPECT_NEAR(last.position.y, 0.0f, 0.05f);
}

// ---------------------------------------------------------------------------------------
// Steering, handlebar and contact sound

TEST_F(BikeControlTest, SteeringGivesFullLockUpToMaxSteerAngleMphThenLess) {
    Build();
    Run(0.5f);
    // The bar's rest rotation, which steering is applied on top of.
    const engine::Quat handlebar = control->SteerRotation;
    input.Horizontal = 1.0f;
    Run(0.3f);
    EXPECT_FLOAT_EQ(control->Steer(), 1.0f);
    EXPECT_FLOAT_EQ(FrontWheel().GetSteerAngle(), 30.0f);
    EXPECT_FLOAT_EQ(RearWheel().GetSteerAngle(), 0.0f);
    // The rest rotation comes first in the product, so the 30 degrees turn about the bar's own
    // axis rather than its parent's.
    const engine::Quat expected = handlebar * engine::math::Euler(0.0f, 30.0f, 0.0f);
    EXPECT_LT(engine::math::Angle(control->BikeSettings.BikeSteer->GetLocalRotation(), expected),
              0.01f);
    EXPECT_LT(control->Steer2(), -20.0f) << "steering right swings Steer2 negative";

    input = {};
    input.Acceleration = 1.0f;
    ASSERT_TRUE(RunUntil([&] { return control->Speed() > 45.0f; }, 30.0f));
    input.Horizontal = 0.2f;
    Run(0.3f);
    // Up to 30 mph the divisor is held at 1 and the lock stays at 30 degrees. At 45 mph it is 1.5,
    // so the lock is 20 and an input of 0.2 gives 4 degrees, under the 4.2 allowed by the last
    // check.
    const float lock = 30.0f / std::clamp(control->Speed() / 30.0f, 1.0f, 30.0f);
    EXPECT_NEAR(FrontWheel().GetSteerAngle(), 0.2f * lock, 1e-3f);
    EXPECT_LT(FrontWheel().GetSteerAngle(), 0.2f * 30.0f * 0.7f);
}

struct ContactCase {
    const char* name;
    bool playerLayer;
    bool plays;
};

class BikeContactSoundTest : public BikeControlTest,
                             public ::testing::WithParamInterface<ContactCase> {};

TEST_P(BikeContactSoundTest, HittingAnythingButThePlayerPlaysTheCrash) {
    const ContactCase& c = GetParam();
    // Named before the bike wakes, so a lookup by layer name can succeed from the start.
    scene.GetLayers().SetName(9, "Player");
    Build();
    AudioSource* crash = AddSource("LowCrash");
    crash->SetClip(Clip("LowCrash"));
    control->BikeSounds.LowCrash = crash;
    Run(0.5f);
    // Standing on the road must not have set the sound off, or the box would prove nothing.
    ASSERT_FALSE(crash->IsPlaying());
    // Dropped from 2 m onto the shell, whose centre is near 0.85 m. Falling even those 1.15 m
    // takes about 0.5 s, well within the second that is run below.
    Node* box = scene.CreateNode("Box");
    box->SetLayer(c.playerLayer ? 9 : 0);
    box->SetPosition(Vec3(0.0f, 2.0f, 0.0f));
    box->AddComponent<engine::physics::BoxCollider>(Vec3(0.4f));
    engine::physics::RigidbodySettings settings;
    settings.mass = 5.0f;
    box->AddComponent<engine::physics::Rigidbody>(settings);
    Run(1.0f);
    EXPECT_EQ(crash->IsPlaying(), c.plays);
}

// The rows differ only in the box's layer, so the layer alone decides whether the sound plays.
INSTANTIATE_TEST_SUITE_P(Layers, BikeContactSoundTest,
                         ::testing::Values(ContactCase{"world", false, true},
                                           ContactCase{"player", true, false}),
                         [](const ::testing::TestParamInfo<ContactCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace openmoto::testing
