#pragma once

#include "engine/anim/IKListener.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Random.h"
#include "engine/math/Types.h"
#include "engine/physics/PhysicsTypes.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {
class Node;
}
namespace engine::anim {
class Animator;
}
namespace engine::audio {
class AudioClip;
class AudioSource;
}  // namespace engine::audio
namespace engine::physics {
class Rigidbody;
}

namespace openmoto {

class BikeControl;

/// Where the rider's hands and feet are pinned: nodes on the bike, each standing where the
/// wrist or ankle goes, turned as the hand or foot should be. Only LeftHand is needed.
struct IKPointsClass {
    engine::Ref<engine::Node> RightHand;
    engine::Ref<engine::Node> LeftHand;
    engine::Ref<engine::Node> RightFoot;
    engine::Ref<engine::Node> LeftFoot;
};

/// The rider of a player bike. While riding it feeds the rider's animation from the bike
/// (speed, steering, ground, wheelie input) and pins hands and feet to bars and pegs. A hard
/// enough knock throws the rider off: the rider becomes a ragdoll carrying the bike's
/// motion, the camera follows the pelvis, a pain cry plays; once the rider has lain still
/// for a second, or RestTime has passed, rider and bike are put back upright.
///
/// Sits on the rider's root (Player), next to its Animator and Ragdoll. The bike's
/// BikeControl calls DoCrash when the bike tips over, the bike's crash trigger OnBikeCrash on
/// every new touch of the world. Speeds are mph.
class BikeAnimation : public engine::Copyable<BikeAnimation>, public engine::anim::IKListener {
public:
    /// A crash this soon after entering a level is ignored, so a spawn on uneven ground
    /// cannot throw the rider. Seconds.
    static constexpr float kLevelEntryGrace = 3.0f;
    /// Below this, a knock of anything but the road starts no crash evaluation.
    static constexpr float kCrashEvaluationSpeed = 20.0f;
    /// A touch of a "PlayerEasierFallOff" object judges the loss of speed against this much
    /// more than the speed the bike had.
    static constexpr float kHigherSensitivityFactor = 1.25f;
    /// The pelvis counts as still at or below this speed, m/s...
    static constexpr float kStillSpeed = 2.0f;
    /// ...and the rider respawns after lying still this long, seconds.
    static constexpr float kStillTimeToRespawn = 1.0f;
    /// The kick that sends the crashed bike on: newtons for one step, from this far below
    /// its origin, reaching this far.
    static constexpr float kCrashExplosionForce = 1000.0f;
    static constexpr float kCrashExplosionDepth = 2.0f;
    static constexpr float kCrashExplosionRadius = 100.0f;
    /// The rider leans into the steering only above this speed.
    static constexpr float kLeanSpeed = 50.0f;
    /// Below this the left foot keeps its animated pose (put down on the road).
    static constexpr float kLeftFootPinSpeed = 30.0f;

    /// Where the rider points the camera. An empty hook sets CameraManager::Instance, and
    /// without one (the test ground) the stand-in below.
    struct AnimationHooks {
        /// CameraManager.ActiveFollowTarget.
        std::function<void(engine::Node* target)> SetActiveFollowTarget;
    };

    struct AnimationStandIns {
        /// The camera's follow target: the pelvis during a crash, the active vehicle's camera
        /// mount (the bike's root here) after a respawn; null before the first crash. The
        /// test ground's chase camera reads it.
        engine::Ref<engine::Node> ActiveFollowTarget;
    };

    // Scene data.

    /// The rider's animation; found on Player at creation.
    engine::Ref<engine::anim::Animator> SelfAnimator;
    /// Hands and feet are pinned to IKPoints.
    bool IKActive = true;
    /// Seconds after a crash until the rider is respawned at the latest.
    float RestTime = 5.0f;
    IKPointsClass IKPoints;
    /// The bike's root node.
    engine::Ref<engine::Node> SelfBike;
    /// The rider's root node: a child of the bike's MainBody while riding.
    engine::Ref<engine::Node> Player;
    /// The rider's pelvis bone: what the camera follows in a crash.
    engine::Ref<engine::Node> Pelvis;
    /// The pelvis bone's ragdoll body.
    engine::Ref<engine::physics::Rigidbody> PelvisRigidbody;
    /// Played when the rider is thrown off.
    engine::Ref<engine::audio::AudioSource> CrashSound;
    /// Found on SelfBike at creation.
    engine::Ref<engine::physics::Rigidbody> BikeRigidbody;
    engine::Ref<BikeControl> BikeScript;
    /// Plays the pain cries; may be absent (no cries).
    engine::Ref<engine::audio::AudioSource> PainAudioSource;
    std::vector<std::shared_ptr<const engine::audio::AudioClip>> PainSources;

    // Running state.

    /// Player's local pose on the bike at creation.
    engine::Vec3 SelfPosition{0.0f};
    engine::Quat SelfRotation{1.0f, 0.0f, 0.0f, 0.0f};
    /// Seconds left until the forced respawn; above 0 only after a crash.
    float Timer = 0.0f;
    /// Steering fed to the animation, -1..1.
    float Steer = 0.0f;
    /// Signed speed fed to the animation: the bike's, negated while rolling back in reverse.
    float Speed = 0.0f;
    /// Hold of the ground flag: 2 while the bike touches, falls by 10 a second.
    float GroundedTime = 0.0f;
    bool Grounded = false;
    /// The speed a running crash evaluation compares against.
    float CrashSpeed = 0.0f;
    /// Physics steps of the running evaluation.
    int FramesSinceCrash = 0;
    bool IsEvaluatingCrash = false;
    /// The bike body's motion at the last contact, m/s and rad/s; zero once used.
    engine::Vec3 CrashVelocity{0.0f};
    engine::Vec3 CrashAngVelocity{0.0f};
    /// Seconds the pelvis has been nearly still since the crash.
    float StillTimer = 0.0f;

    AnimationHooks Hooks;
    AnimationStandIns StandIns;

    /// A touch of the world that may throw the rider: `terrainCollision` for road-tagged
    /// ground, `higherSensitivity` for objects that throw more easily. `collisionData` is
    /// not used.
    void OnBikeCrash(bool terrainCollision, const engine::physics::Collision* collisionData,
                     bool higherSensitivity);
    /// Throws the rider off now; ignored early in a level and while already crashed.
    void DoCrash();
    /// Rider back on the bike, the bike upright where it lies.
    void Respawn();
    /// One random pain cry, unless one is playing.
    void PlayPainSound();
    /// Despite the name, `active` true turns the ragdoll on: bodies dynamic, colliders on.
    void DisableRagdoll(bool active);

    /// Seconds since the level was entered: the game manager's clock, or without one the
    /// scene's time since its level was loaded (the test ground).
    float TimeSinceLevelEnter() const;

    void Awake() override;
    /// The crash evaluation, one physics step at a time.
    void FixedUpdate() override;
    /// The respawn clock and the animation's parameters.
    void LateUpdate() override;
    void OnAnimatorIK(engine::anim::Animator& animator) override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void EndCrashEvaluation();
    void SetActiveFollowTarget(engine::Node* target);
    void RememberSkeleton();
    void RestoreSkeleton();

    /// The bones' local positions at creation: a ragdoll stretches its joints a little, and
    /// the animation writes only rotations.
    std::vector<std::pair<engine::Ref<engine::Node>, engine::Vec3>> mBoneRest;
    engine::Random mRandom{0x5EA7ull};
};

}  // namespace openmoto
