#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/synth/ClipLibrary.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameScenes.h"
#include "game/vehicles/BikeAnimation.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/CrashCollisionHandler.h"
#include "game/vehicles/PlayerCollisionHandler.h"
#include "game/vehicles/Ragdoll.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace openmoto {
namespace {

using engine::Node;
using engine::Vec3;
using engine::anim::IKGoal;
using engine::physics::Rigidbody;

constexpr float kMph = 1.0f / BikeControl::kMetresPerSecondToMph;  // m/s per mph
/// Where the bike floats while a test sets its speed: clear of everything on the ground.
const Vec3 kInTheAir(0.0f, 60.0f, 0.0f);

/// The test ground with its rider, past the level's first seconds. `Fly` floats the bike
/// high above the ground without gravity at a set speed, so a test can say exactly how fast
/// it goes from one step to the next; `Settle` leaves it on its wheels on the pad.
class BikeAnimationTest : public ::testing::Test {
protected:
    BikeAnimationTest() {
        RegisterGameScenes(scene.GetSceneLibrary());
        EXPECT_TRUE(scene.LoadSceneNow("TestGround"));
        rider = scene.FindFirstActive<BikeAnimation>();
        EXPECT_NE(rider, nullptr);
        rider->SelfAnimator->SetController(engine::anim::AnimatorController::Load(
            std::string(OPENMOTO_CONTENT_DIR) + "/riders/rider.json"));
        bike = rider->BikeScript.Get();
        body = rider->BikeRigidbody.Get();
        trigger = scene.FindFirstActive<CrashCollisionHandler>();
    }
    ~BikeAnimationTest() override { scene.Quit(); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            if (mFlying) {
                body->SetVelocity(mVelocity);
                body->SetAngularVelocity(Vec3(0.0f));
            }
            clock.Advance(0.02);
            scene.RunFrame();
        }
    }

    /// Past the grace of a level's first three seconds, the bike standing on the pad.
    void Settle() { Step(160); }

    /// Floats the bike, upright and heading along `heading`, at `mph`.
    void Fly(float mph, const Vec3& heading = Vec3(0.0f, 0.0f, 1.0f)) {
        if (!mFlying) {
            body->SetUseGravity(false);
            body->SetPosition(kInTheAir);
            body->SetRotation(engine::math::LookRotation(heading));
            // Out of reverse, where the rider would see the speed as backwards.
            bike->ShiftUp();
            EXPECT_EQ(bike->CurrentGear(), 1);
            mFlying = true;
        }
        mVelocity = glm::normalize(heading) * (mph * kMph);
    }

    /// Rides at `mph` long enough for the rider to have seen it.
    void Hold(float mph, int frames = 3) {
        Fly(mph, mVelocity == Vec3(0.0f) ? Vec3(0.0f, 0.0f, 1.0f) : mVelocity);
        Step(frames);
    }

    Node& Player() { return *rider->Player.Get(); }
    Ragdoll& RiderRagdoll() { return *Player().GetComponent<Ragdoll>(); }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::physics::PhysicsWorld physics{scene};
    BikeAnimation* rider = nullptr;
    BikeControl* bike = nullptr;
    Rigidbody* body = nullptr;
    CrashCollisionHandler* trigger = nullptr;
    bool mFlying = false;
    Vec3 mVelocity{0.0f};
};

TEST_F(BikeAnimationTest, IsWiredToItsBikeTheTriggerAndTheRagdollWhenCreated) {
    ASSERT_NE(bike, nullptr);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(bike->SelfBikeAnimation.Get(), rider);
    EXPECT_EQ(trigger->SelfBikeAnimation.Get(), rider);
    EXPECT_EQ(rider->SelfAnimator.Get(), Player().GetComponent<engine::anim::Animator>());
    EXPECT_EQ(rider->PelvisRigidbody.Get(), RiderRagdoll().GetPelvisBody());
    EXPECT_EQ(Player().GetParent()->GetName(), "MainBody");
    EXPECT_FALSE(RiderRagdoll().IsActive());
    EXPECT_TRUE(rider->PelvisRigidbody->IsKinematic());
    EXPECT_NE(rider->CrashSound.Get(), nullptr);
    EXPECT_NE(rider->PainAudioSource.Get(), nullptr);
    EXPECT_EQ(rider->StandIns.ActiveFollowTarget.Get(), nullptr);
    // Every knock of the ragdoll asks this rider for a cry.
    for (const Rigidbody* part : Player().GetComponentsInChildren<Rigidbody>(true)) {
        SCOPED_TRACE(part->GetNode().GetName());
        const auto* handler = part->GetNode().GetComponent<PlayerCollisionHandler>();
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->SelfBikeAnimation.Get(), rider);
    }
}

// A knock of anything but the road starts an evaluation from 20 mph up; the road never
// does while the bike is upright.
TEST_F(BikeAnimationTest, AKnockStartsAnEvaluationFromTwentyMphOffTheRoad) {
    Settle();
    struct Case {
        float mph;
        bool terrain;
        bool evaluates;
    };
    const Case cases[] = {{19.0f, false, false}, {20.0f, false, true}, {60.0f, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mph << " mph, road " << c.terrain);
        rider->IsEvaluatingCrash = false;
        // Just above, so the metres per second carried by the body read back as 20 mph.
        Hold(c.mph + 1e-3f);
        rider->OnBikeCrash(c.terrain, nullptr, false);
        EXPECT_EQ(rider->IsEvaluatingCrash, c.evaluates);
        if (c.evaluates) {
            EXPECT_EQ(rider->FramesSinceCrash, 0);
            EXPECT_NEAR(rider->CrashSpeed, c.mph, 0.01f);
        }
        EXPECT_FALSE(bike->Crashed());
    }
}

// The loss of speed that throws the rider: a quarter of the reference speed, at least 10 mph,
// within four steps of the knock; a barrier that throws easily judges it against 1.25 times
// the speed.
TEST_F(BikeAnimationTest, AKnockThrowsTheRiderWhenTheBikeLosesEnoughSpeedSoonEnough) {
    Settle();
    struct Case {
        const char* name;
        float mph;
        bool higher;
        float after;  ///< mph after the knock
        int delay;    ///< steps after the knock before the speed changes
        bool crash;
    };
    const Case cases[] = {
        {"40 mph losing 9", 40.0f, false, 31.0f, 0, false},
        {"40 mph losing 10", 40.0f, false, 30.0f, 0, true},
        {"80 mph losing 19", 80.0f, false, 61.0f, 0, false},
        {"80 mph losing 20", 80.0f, false, 60.0f, 0, true},
        {"80 mph, easier, held", 80.0f, true, 80.0f, 0, false},
        {"80 mph, easier, to 76", 80.0f, true, 76.0f, 0, false},
        {"80 mph, easier, to 75", 80.0f, true, 75.0f, 0, true},
        {"25 mph losing 10, the least that throws", 25.0f, false, 15.0f, 0, true},
        {"40 mph losing 10 on the fourth step", 40.0f, false, 30.0f, 2, true},
        {"40 mph losing 10 on the fifth step", 40.0f, false, 30.0f, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hold(c.mph);
        rider->OnBikeCrash(false, nullptr, c.higher);
        ASSERT_TRUE(rider->IsEvaluatingCrash);
        Hold(c.mph, c.delay);
        Hold(c.after, 6);
        EXPECT_FALSE(rider->IsEvaluatingCrash) << "an evaluation lasts at most four steps";
        EXPECT_EQ(bike->Crashed(), c.crash);
        EXPECT_EQ(Player().GetParent() == nullptr, c.crash);
        if (bike->Crashed()) {
            rider->Respawn();
            Step();
        }
    }
}

// On its side or its nose the bike throws the rider at the first touch, the road's too, at
// any speed; nose up in a wheelie it does not.
TEST_F(BikeAnimationTest, ATouchWhileTippedOverThrowsAtOnce) {
    Settle();
    struct Case {
        const char* name;
        Vec3 euler;
        bool crash;
    };
    const Case cases[] = {
        {"rolled 100 degrees", {0.0f, 0.0f, 100.0f}, true},
        {"rolled 100 degrees the other way", {0.0f, 0.0f, -100.0f}, true},
        {"leaned 80 degrees", {0.0f, 0.0f, 80.0f}, false},
        {"on its nose", {85.0f, 0.0f, 0.0f}, true},
        {"nose up 85 degrees", {-85.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fly(0.0f);
        Step();
        body->SetRotation(engine::math::Euler(c.euler));
        rider->OnBikeCrash(true, nullptr, false);
        EXPECT_EQ(bike->Crashed(), c.crash);
        EXPECT_FALSE(rider->IsEvaluatingCrash);
        if (bike->Crashed()) {
            rider->Respawn();
        }
        body->SetRotation(engine::math::LookRotation(Vec3(0.0f, 0.0f, 1.0f)));
        Step();
    }
}

// The crash hands the bike's motion at the touch to the whole rider, not to the pelvis
// alone, and turns the camera on the pelvis.
TEST_F(BikeAnimationTest, ACrashThrowsTheWholeRiderWithTheBikesMotionAtTheTouch) {
    Settle();
    Hold(50.0f);
    body->SetRotation(engine::math::Euler(0.0f, 0.0f, 120.0f));
    body->SetAngularVelocity(Vec3(0.0f));
    const Vec3 velocity = body->GetVelocity();
    rider->OnBikeCrash(false, nullptr, false);
    ASSERT_TRUE(bike->Crashed());
    EXPECT_EQ(Player().GetParent(), nullptr);
    EXPECT_TRUE(RiderRagdoll().IsActive());
    EXPECT_FALSE(rider->SelfAnimator->IsEnabled());
    EXPECT_FLOAT_EQ(rider->Timer, rider->RestTime);
    EXPECT_EQ(rider->CrashVelocity, Vec3(0.0f)) << "used up";
    EXPECT_EQ(rider->StandIns.ActiveFollowTarget.Get(), rider->Pelvis.Get());
    for (const Rigidbody* part : Player().GetComponentsInChildren<Rigidbody>()) {
        SCOPED_TRACE(part->GetNode().GetName());
        EXPECT_FALSE(part->IsKinematic());
        EXPECT_LT(glm::length(part->GetVelocity() - velocity), 0.01f);
    }
}

// A second crash while crashed changes nothing: the clock keeps running from the first.
TEST_F(BikeAnimationTest, ASecondCrashWhileCrashedIsIgnored) {
    Settle();
    rider->DoCrash();
    ASSERT_TRUE(bike->Crashed());
    Step(10);
    const float timer = rider->Timer;
    EXPECT_LT(timer, rider->RestTime);
    rider->DoCrash();
    EXPECT_FLOAT_EQ(rider->Timer, timer);
    EXPECT_EQ(Player().GetParent(), nullptr);
}

// The level's first three seconds throw no one.
TEST_F(BikeAnimationTest, NoCrashInTheFirstThreeSecondsOfALevel) {
    Step(145);
    ASSERT_NEAR(rider->TimeSinceLevelEnter(), 2.9f, 1e-3f);
    rider->DoCrash();
    EXPECT_FALSE(bike->Crashed());
    EXPECT_EQ(Player().GetParent()->GetName(), "MainBody");
    Step(6);
    rider->DoCrash();
    EXPECT_TRUE(bike->Crashed());
}

// A rider lying still for a second is back on the bike long before RestTime, the bike
// standing up where it lay and the camera back on it.
TEST_F(BikeAnimationTest, ARiderLyingStillRespawnsAfterASecond) {
    Settle();
    const Vec3 seat = Player().GetLocalPosition();
    rider->DoCrash();
    ASSERT_TRUE(bike->Crashed());
    // Knock the bike over while the rider drops off it.
    body->SetRotation(engine::math::Euler(0.0f, 30.0f, 80.0f));
    float elapsed = 0.0f;
    while (bike->Crashed() && elapsed < rider->RestTime + 1.0f) {
        Step();
        elapsed += 0.02f;
    }
    EXPECT_FALSE(bike->Crashed());
    EXPECT_LT(elapsed, rider->RestTime - 1.0f);
    EXPECT_GE(elapsed, BikeAnimation::kStillTimeToRespawn);
    EXPECT_EQ(Player().GetParent()->GetName(), "MainBody");
    EXPECT_LT(glm::length(Player().GetLocalPosition() - seat), 1e-4f);
    EXPECT_FALSE(RiderRagdoll().IsActive());
    EXPECT_TRUE(rider->SelfAnimator->IsEnabled());
    const Vec3 euler = body->GetNode().GetEulerAngles();
    EXPECT_NEAR(BikeControl::FixDegrees(euler.x), 0.0f, 0.5f);
    EXPECT_NEAR(BikeControl::FixDegrees(euler.z), 0.0f, 0.5f);
    EXPECT_EQ(rider->StandIns.ActiveFollowTarget.Get(), &bike->GetNode());
    // The clock runs out after all; the rider stays seated meanwhile.
    Step(static_cast<int>(rider->RestTime / 0.02f));
    EXPECT_LE(rider->Timer, 0.0f);
    EXPECT_EQ(Player().GetParent()->GetName(), "MainBody");
}

// A rider sliding on at more than 2 m/s (kept going here as if on ice) comes back only when
// RestTime runs out.
TEST_F(BikeAnimationTest, ASlidingRiderRespawnsWhenRestTimeRunsOut) {
    Settle();
    rider->DoCrash();
    ASSERT_TRUE(bike->Crashed());
    int frames = 0;
    while (bike->Crashed() && frames < 400) {
        RiderRagdoll().Launch(Vec3(4.0f, 0.0f, 0.0f), Vec3(0.0f));
        Step();
        ++frames;
    }
    EXPECT_FALSE(bike->Crashed());
    EXPECT_NEAR(frames * 0.02f, rider->RestTime, 0.021f);
}

// The test ground's obstacles as the bike's trigger meets them at 30 mph: the kerb and the
// hump only count as ground; the wall and the soft barrier start an evaluation, the barrier
// with a reference a quarter higher.
TEST_F(BikeAnimationTest, TheKerbTheHumpTheWallAndTheBarrierAtThirtyMph) {
    Settle();
    struct Case {
        const char* name;
        Vec3 at;  ///< the bike's root: its trigger reaches 0.1 m into the obstacle, its shell not
        Vec3 heading;
        bool evaluates;
        float crashSpeed;
    };
    const Case cases[] = {
        {"kerb", {10.15f, -0.23f, 5.0f}, {0, 0, 1}, false, 0.0f},
        {"hump", {-12.0f, -0.2f, -8.0f}, {0, 0, 1}, false, 0.0f},
        {"wall", {-17.15f, 0.2f, 12.0f}, {-1, 0, 0}, true, 30.0f},
        {"soft barrier", {-7.0f, 0.0f, 32.75f}, {0, 0, 1}, true, 37.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fly(30.0f, c.heading);
        body->SetPosition(kInTheAir);
        body->SetRotation(engine::math::LookRotation(c.heading));
        Step(3);
        ASSERT_EQ(trigger->TotalWorldCollisions, 0);
        rider->IsEvaluatingCrash = false;
        body->SetPosition(c.at);
        Step();
        EXPECT_GE(trigger->TotalWorldCollisions, 1);
        EXPECT_TRUE(bike->BikeTouchingGround());
        EXPECT_EQ(rider->IsEvaluatingCrash, c.evaluates);
        if (c.evaluates) {
            EXPECT_NEAR(rider->CrashSpeed, c.crashSpeed, 0.05f);
        }
        EXPECT_FALSE(bike->Crashed()) << "no speed was lost";
    }
}

// Only the goals set this frame are weighted: reversing leaves the right hand and both feet
// free, and below 30 mph the left foot keeps its animated pose.
TEST_F(BikeAnimationTest, PinsOnlyTheLimbsItSetsGoalsFor) {
    Settle();
    engine::anim::Animator& animator = *rider->SelfAnimator;
    struct Case {
        const char* name;
        float mph;
        float animationSpeed;
        bool ik;
        bool rightHand, rightFoot, leftFoot, leftHand;
    };
    const Case cases[] = {
        {"riding fast", 40.0f, 40.0f, true, true, true, true, true},
        {"riding slowly", 20.0f, 20.0f, true, true, true, false, true},
        {"reversing", 3.0f, -3.0f, true, false, false, false, true},
        {"without IK", 40.0f, 40.0f, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hold(c.mph);
        rider->Speed = c.animationSpeed;
        rider->IKActive = c.ik;
        for (IKGoal goal :
             {IKGoal::LeftHand, IKGoal::RightHand, IKGoal::LeftFoot, IKGoal::RightFoot}) {
            animator.SetIKPositionWeight(goal, 0.0f);
            animator.SetIKRotationWeight(goal, 0.0f);
        }
        rider->OnAnimatorIK(animator);
        const auto weighted = [&](IKGoal goal) {
            return animator.GetIKPositionWeight(goal) == 1.0f &&
                   animator.GetIKRotationWeight(goal) == 1.0f;
        };
        EXPECT_EQ(weighted(IKGoal::LeftHand), c.leftHand);
        EXPECT_EQ(weighted(IKGoal::RightHand), c.rightHand);
        EXPECT_EQ(weighted(IKGoal::RightFoot), c.rightFoot);
        EXPECT_EQ(weighted(IKGoal::LeftFoot), c.leftFoot);
    }
}

// A cry is picked from the rider's cries and not cut off by the next knock; without cries,
// or without a voice, a knock is silent.
TEST_F(BikeAnimationTest, APainCryPlaysUnlessOneIsPlaying) {
    auto library = std::make_shared<engine::audio::synth::ClipLibrary>(
        engine::audio::synth::ClipLibrary::BuiltIn());
    engine::audio::AudioSource& voice = *rider->PainAudioSource;
    rider->PainSources.clear();
    rider->PlayPainSound();
    EXPECT_FALSE(voice.IsPlaying());
    for (const char* name : {"PainCry1", "PainCry2", "PainCry3", "PainCry4"}) {
        auto clip = library->Request(name);
        ASSERT_NE(clip, nullptr) << name;
        rider->PainSources.push_back(clip);
    }
    rider->PlayPainSound();
    ASSERT_TRUE(voice.IsPlaying());
    const auto first = voice.GetClip();
    EXPECT_NE(first, nullptr);
    for (int i = 0; i < 5; ++i) {
        rider->PlayPainSound();
        EXPECT_EQ(voice.GetClip(), first);
    }
    // Every cry turns up in time.
    std::vector<const engine::audio::AudioClip*> heard;
    for (int i = 0; i < 200 && heard.size() < rider->PainSources.size(); ++i) {
        voice.Stop();
        rider->PlayPainSound();
        const auto* clip = voice.GetClip().get();
        if (std::find(heard.begin(), heard.end(), clip) == heard.end()) {
            heard.push_back(clip);
        }
    }
    EXPECT_EQ(heard.size(), rider->PainSources.size());
    rider->PainAudioSource = nullptr;
    rider->PlayPainSound();  // no voice: nothing to do
}

}  // namespace
}  // namespace openmoto
