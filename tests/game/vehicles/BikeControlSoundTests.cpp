/*
 * Checks what the bike sounds, reads and shows, as opposed to how it is tuned or shifted. The
 * sound tests call CreateBikeSounds with a clip provider and inspect the sources it returns; the
 * others set controls or axes, advance the scene by frames and read the control's fields and its
 * wheel and axle nodes. Build must run before anything uses bike or control. Two tests also work
 * through the global GameManager and InputManager instances.
 */
#include "BikeControlFixture.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/synth/ClipLibrary.h"
#include "engine/log/Log.h"
#include "engine/math/Quaternion.h"
#include "game/core/GameManager.h"
#include "game/input/InputManager.h"
#include "game/vehicles/BikeSoundSetup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace openmoto::testing {
namespace {

using engine::audio::AudioSource;

TEST_F(BikeControlTest, BikeSoundsComeFromTheCatalogueWithLoopingEngineLayers) {
    auto library = std::make_shared<engine::audio::synth::ClipLibrary>(
        engine::audio::synth::ClipLibrary::BuiltIn());
    // The lambda holds its own share of the library, so the clips' owner lives as long as any copy
    // of the provider.
    const SoundClipProvider clips = [library](std::string_view name) {
        return library->Request(name);
    };
    Build();
    // Begun after Build, so that only messages from creating the sounds count.
    engine::log::Capture log;
    const BikeSound sounds = CreateBikeSounds(*bike, clips, true);
    EXPECT_FALSE(log.Contains(engine::log::Level::Warning, "no clip"));
    // Engine layers must already be running, looped and at zero volume, while the sounds in the
    // next loop must hold a clip but not play yet.
    for (const auto* source : {&sounds.IdleEngine, &sounds.LowEngine, &sounds.HighEngine}) {
        ASSERT_TRUE(*source);
        EXPECT_TRUE((*source)->GetLoop());
        EXPECT_TRUE((*source)->IsPlaying());
        EXPECT_FLOAT_EQ((*source)->GetVolume(), 0.0f);
        EXPECT_EQ((*source)->GetNode().GetParent(), bike);
    }
    for (const auto* source : {&sounds.LowCrash, &sounds.Nitro, &sounds.SwitchGear,
                               &sounds.StingerSiren, &sounds.WailSiren, &sounds.YelpSiren}) {
        ASSERT_TRUE(*source);
        EXPECT_NE((*source)->GetClip(), nullptr);
        EXPECT_FALSE((*source)->IsPlaying());
    }
    EXPECT_EQ(sounds.StingerSiren->GetClip()->GetName(), "SirenStinger");
    EXPECT_FALSE(sounds.LowCrash->GetLoop());

    // The last argument decides on the sirens: without it their handles stay empty, while the
    // nitro sound is still made.
    const BikeSound quiet = CreateBikeSounds(*bike, clips, false);
    EXPECT_FALSE(quiet.StingerSiren);
    EXPECT_FALSE(quiet.WailSiren);
    EXPECT_TRUE(quiet.Nitro);
}

TEST_F(BikeControlTest, AMissingClipIsLoggedAndLeavesThatSoundSilent) {
    Build();
    engine::log::Capture log;
    // An empty provider supplies no clip at all. The source must exist all the same, so that code
    // using the handle needs no special case for a missing clip.
    const BikeSound sounds = CreateBikeSounds(*bike, {}, false);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "Bike sound 'IdleEngine' has no clip"));
    ASSERT_TRUE(sounds.IdleEngine);
    EXPECT_EQ(sounds.IdleEngine->GetClip(), nullptr);
}

TEST_F(BikeControlTest, APausedGameSilencesTheEngine) {
    Build();
    control->BikeSounds.IdleEngine = AddSource("IdleEngine");
    control->BikeSounds.HighEngine = AddSource("HighEngine");
    GameManager manager;
    // The global points at a local object until it is restored at the end. Keep the checks in
    // between as EXPECT: a failing ASSERT would return early and leave the pointer dangling for
    // later tests.
    GameManager* previous = GameManager::Instance;
    GameManager::Instance = &manager;
    manager.IsPaused = true;
    input.Acceleration = 1.0f;
    Run(0.2f);
    EXPECT_FLOAT_EQ(control->BikeSounds.IdleEngine->GetVolume(), 0.0f);
    EXPECT_FLOAT_EQ(control->BikeSounds.HighEngine->GetVolume(), 0.0f);
    // The throttle is unchanged, so a volume that now rises shows that the pause caused the
    // silence.
    manager.IsPaused = false;
    Run(0.2f);
    EXPECT_GT(control->BikeSounds.IdleEngine->GetVolume(), 0.0f);
    GameManager::Instance = previous;
}

TEST_F(BikeControlTest, WithoutAHookTheControlsComeFromTheInputManager) {
    Node* inputNode = scene.CreateNode("Input");
    InputManager* manager = inputNode->AddComponent<InputManager>();
    ASSERT_EQ(InputManager::Instance, manager);
    Build();
    // With no hook set, the bike has to fall back to the input manager's axes.
    control->Hooks.ReadInputs = nullptr;
    manager->SetAxis("Vertical_TouchInput", 0.6f);
    manager->SetAxis("Horizontal_TouchInput", -0.4f);
    manager->SetAxis("Lean_TouchInput", 0.3f);
    Frame();
    // Three different values reveal a swapped axis: vertical feeds acceleration, horizontal feeds
    // steering and lean feeds InputVertical. The handbrake and nitro were never set and must read
    // zero.
    EXPECT_FLOAT_EQ(control->InputAcceleration, 0.6f);
    EXPECT_FLOAT_EQ(control->InputHorizontal, -0.4f);
    EXPECT_FLOAT_EQ(control->InputVertical, 0.3f);
    EXPECT_FLOAT_EQ(control->InputHandbrake, 0.0f);
    EXPECT_FLOAT_EQ(control->InputNitro, 0.0f);
}

TEST_F(BikeControlTest, WheelsSpinWithTheRoadAndLockedWheelsHoldOneAngle) {
    Build();
    Run(0.5f);
    input.Acceleration = 1.0f;
    ASSERT_TRUE(RunUntil([&] { return control->Speed() > 20.0f; }, 20.0f));
    Frame();
    for (const WheelComponent& wheel : control->Wheels) {
        // Rotation is an angle in degrees about the local x axis, kept in [0, 360), and the model
        // must be turned by just that angle.
        const engine::Quat expected = engine::math::Euler(wheel.Rotation, 0.0f, 0.0f);
        EXPECT_LT(engine::math::Angle(wheel.Wheel->GetLocalRotation(), expected), 0.01f);
        EXPECT_GE(wheel.Rotation, 0.0f);
        EXPECT_LT(wheel.Rotation, 360.0f);
    }
    // Both brakes lock the wheels: their models hold the one angle of the last free roll.
    input.Acceleration = -1.0f;
    ASSERT_TRUE(RunUntil(
        [&] { return FrontWheel().GetRpm() == 0.0f && RearWheel().GetRpm() == 0.0f; }, 2.0f));
    Frame();
    EXPECT_FLOAT_EQ(control->Wheels[0].Rotation, control->WheelRotation);
    EXPECT_FLOAT_EQ(control->Wheels[1].Rotation, control->WheelRotation);
}

TEST_F(BikeControlTest, AxlesFollowTheGroundWithinTheirTravel) {
    Build();
    Run(1.0f);
    for (const WheelComponent& wheel : control->Wheels) {
        const float y = wheel.Axle->GetLocalPosition().y;
        // The axle may move 0.2 either way from its start height, which matches the suspension
        // distance.
        EXPECT_GE(y, wheel.StartPos.y - 0.2f);
        EXPECT_LE(y, wheel.StartPos.y + 0.2f);
        // The model's rim rests on the street.
        EXPECT_NEAR(wheel.Wheel->GetPosition().y, 0.3f, 0.02f);
    }
    // In the air both hang fully extended.
    bike->SetPosition(engine::Vec3(0.0f, 20.0f, bike->GetPosition().z));
    // A tenth of a second is too short to fall back from a height of 20, so both wheels are still
    // clear of the ground when read.
    Run(0.1f);
    for (const WheelComponent& wheel : control->Wheels) {
        EXPECT_FLOAT_EQ(wheel.Axle->GetLocalPosition().y, wheel.StartPos.y - 0.2f);
    }
    EXPECT_FALSE(control->Grounded());
    EXPECT_GT(control->TimeOffGround, 0.0f);
}

}  // namespace
}  // namespace openmoto::testing
