/*
 * Drives the rider on a bike: feeds the animator, pins hands and feet to the bike, decides when a
 * hit throws the rider off and puts him back afterwards. A contact reported to OnBikeCrash either
 * crashes at once or opens a short evaluation that FixedUpdate settles by comparing speeds.
 * DoCrash detaches the rider, turns the ragdoll on and starts a countdown, which LateUpdate runs
 * until it calls Respawn. LateUpdate also refreshes Speed, which both the crash evaluation and
 * OnAnimatorIK read. Awake must run first, since it caches the components and the seat pose that
 * Respawn restores.
 */
#include "game/vehicles/BikeAnimation.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/CloneMap.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/camera/CameraManager.h"
#include "game/core/GameManager.h"
#include "game/input/InputManager.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/Ragdoll.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace openmoto {
namespace {

using engine::Node;
using engine::Vec3;
using engine::anim::Animator;
using engine::anim::IKGoal;
using engine::physics::Rigidbody;

// Both ends of the range are included.
bool Within(float value, float low, float high) {
    return value >= low && value <= high;
}

// A missing pin leaves the goal's weights alone, so that limb simply keeps its animated pose.
void Pin(Animator& animator, IKGoal goal, const Node* pin) {
    if (pin == nullptr) {
        return;
    }
    animator.SetIKPosition(goal, pin->GetPosition());
    animator.SetIKRotation(goal, pin->GetRotation());
    animator.SetIKPositionWeight(goal, 1.0f);
    animator.SetIKRotationWeight(goal, 1.0f);
}

}  // namespace

float BikeAnimation::TimeSinceLevelEnter() const {
    if (const GameManager* game = GameManager::Instance) {
        return game->TimeSinceLevelEnter;
    }
    return static_cast<float>(GetTime().GetTimeSinceLevelLoad());
}

void BikeAnimation::SetActiveFollowTarget(Node* target) {
    if (Hooks.SetActiveFollowTarget) {
        Hooks.SetActiveFollowTarget(target);
        return;
    }
    if (CameraManager::Instance != nullptr) {
        CameraManager::Instance->ActiveFollowTarget = target;
        return;
    }
    StandIns.ActiveFollowTarget = target;
}

// ---------------------------------------------------------------------------------------
// Creation

void BikeAnimation::Awake() {
    if (Node* bike = SelfBike.Get()) {
        BikeScript = bike->GetComponent<BikeControl>();
        BikeRigidbody = bike->GetComponent<Rigidbody>();
    }
    if (Node* player = Player.Get()) {
        SelfAnimator = player->GetComponent<Animator>();
        // The seat pose is stored relative to the parent while the rider is still seated; Respawn
        // needs it after the ragdoll has moved him.
        SelfPosition = player->GetLocalPosition();
        SelfRotation = player->GetLocalRotation();
        RememberSkeleton();
    }
    DisableRagdoll(false);
}

// Records the local position of each node that carries a rigidbody, inactive ones included, since
// those are what the ragdoll can displace. Clearing first keeps a second call from adding
// duplicates.
void BikeAnimation::RememberSkeleton() {
    mBoneRest.clear();
    Node* player = Player.Get();
    if (player == nullptr) {
        return;
    }
    for (Rigidbody* body : player->GetComponentsInChildren<Rigidbody>(true)) {
        Node& bone = body->GetNode();
        mBoneRest.emplace_back(&bone, bone.GetLocalPosition());
    }
}

void BikeAnimation::RestoreSkeleton() {
    for (auto& [bone, position] : mBoneRest) {
        // A bone that no longer exists is skipped.
        if (Node* node = bone.Get()) {
            node->SetLocalPosition(position);
        }
    }
}

// After cloning, the references still name the source's objects. Each is redirected to its
// counterpart in the copy, otherwise the copy would animate and crash the original's rider. The
// stored bone positions are local, so they stay valid. A new node or component reference in this
// class needs a line here too.
void BikeAnimation::OnCloned(const engine::CloneMap& map) {
    for (engine::Ref<Node>* node : {&IKPoints.RightHand, &IKPoints.LeftHand, &IKPoints.RightFoot,
                                    &IKPoints.LeftFoot, &SelfBike, &Player, &Pelvis}) {
        *node = map.Remap(node->Get());
    }
    for (auto& [bone, position] : mBoneRest) {
        bone = map.Remap(bone.Get());
    }
    SelfAnimator = map.Remap(SelfAnimator.Get());
    PelvisRigidbody = map.Remap(PelvisRigidbody.Get());
    BikeRigidbody = map.Remap(BikeRigidbody.Get());
    BikeScript = map.Remap(BikeScript.Get());
    CrashSound = map.Remap(CrashSound.Get());
    PainAudioSource = map.Remap(PainAudioSource.Get());
}

// ---------------------------------------------------------------------------------------
// Ragdoll and crash

void BikeAnimation::DisableRagdoll(bool active) {
    // The argument is the wanted ragdoll state, whatever the method's name suggests: true lets the
    // body fall, false hands it back to the animation.
    Node* player = Player.Get();
    if (player == nullptr) {
        return;
    }
    // A Ragdoll component takes over the switching entirely, so the bodies and colliders are
    // handled by hand only when there is none.
    if (auto* ragdoll = player->GetComponent<Ragdoll>()) {
        ragdoll->SetActive(active);
        return;
    }
    for (Rigidbody* body : player->GetComponentsInChildren<Rigidbody>(true)) {
        body->SetMaxDepenetrationVelocity(1.0f);
        // While riding, the bodies are kinematic and their colliders off, so that physics neither
        // moves the limbs nor makes them hit the bike.
        body->SetKinematic(!active);
    }
    for (auto* collider : player->GetComponentsInChildren<engine::physics::Collider>(true)) {
        collider->SetEnabled(active);
    }
}

void BikeAnimation::OnBikeCrash(bool terrainCollision,
                                const engine::physics::Collision* /*collisionData*/,
                                bool higherSensitivity) {
    const Rigidbody* bikeBody = BikeRigidbody.Get();
    const BikeControl* bike = BikeScript.Get();
    if (bikeBody == nullptr || bike == nullptr) {
        return;
    }
    // Saved at the moment of contact because the crash may be confirmed a few physics steps later,
    // when the impact has already changed the velocity.
    CrashVelocity = bikeBody->GetVelocity();
    CrashAngVelocity = bikeBody->GetAngularVelocity();

    // Already on its nose or its side: whatever was touched, the rider is off.
    const Vec3 euler = bikeBody->GetNode().GetLocalEulerAngles();
    const float pitch = std::abs(euler.x);
    const float roll = std::abs(euler.z);
    // This check ignores speed and the kind of surface. A roll reading of 180, upside down,
    // crashes at once; a reading of 45 goes on to the speed test.
    if (Within(pitch, 80.0f, 90.0f) || Within(roll, 90.0f, 275.0f)) {
        DoCrash();
        return;
    }
    // Touching terrain never opens an evaluation by itself. A new qualifying contact restarts one
    // that is running, with a fresh reference speed.
    if (!terrainCollision && bike->Speed() >= kCrashEvaluationSpeed) {
        FramesSinceCrash = 0;
        // The factor scales the reference, which shifts both the measured difference and the limit
        // derived from it.
        CrashSpeed = Speed * (higherSensitivity ? kHigherSensitivityFactor : 1.0f);
        IsEvaluatingCrash = true;
    }
}

void BikeAnimation::FixedUpdate() {
    if (!IsEvaluatingCrash) {
        return;
    }
    // A quarter of the reference speed, at least 10 mph, lost (or gained) within four steps.
    const float limit = std::max(CrashSpeed / 40.0f * 10.0f, 10.0f);
    const float drop = std::abs(CrashSpeed - Speed);
    // Counts 0, 1 and 2 may crash early or wait one more step; the fourth step gives the final
    // verdict and closes the evaluation either way.
    if (FramesSinceCrash <= 2) {
        if (drop >= limit) {
            DoCrash();
            EndCrashEvaluation();
        } else {
            ++FramesSinceCrash;
        }
        return;
    }
    if (drop >= limit) {
        DoCrash();
    }
    EndCrashEvaluation();
}

void BikeAnimation::EndCrashEvaluation() {
    IsEvaluatingCrash = false;
    // The value left here is not used, since OnBikeCrash sets the counter to 0 before it opens an
    // evaluation.
    FramesSinceCrash = 1;
}

void BikeAnimation::DoCrash() {
    BikeControl* bike = BikeScript.Get();
    // Ignores crashes just after the level starts and while the bike is already crashed, so one
    // accident cannot restart the countdown or the sounds.
    if (TimeSinceLevelEnter() <= kLevelEntryGrace || (bike != nullptr && bike->Crashed())) {
        return;
    }
    PlayPainSound();
    Node* player = Player.Get();
    // The crash sound and the detaching happen only while the rider still has a parent; a free
    // rider no longer follows the bike's node.
    if (player != nullptr && player->GetParent() != nullptr) {
        if (auto* sound = CrashSound.Get()) {
            sound->Play();
        }
        player->SetParent(nullptr, true);
    }
    DisableRagdoll(true);
    if (Animator* animator = SelfAnimator.Get()) {
        // An enabled animator would keep writing the bones over the ragdoll's motion. Switching it
        // off also makes LateUpdate stop before its animation part.
        animator->SetEnabled(false);
    }
    if (bike != nullptr) {
        bike->SetCrashed(true);
    }
    StillTimer = 0.0f;
    Timer = RestTime;

    // Zero means that no contact velocity is waiting. Both values are cleared after use, so a
    // later crash cannot launch the bike with old motion.
    if (CrashVelocity != Vec3(0.0f)) {
        // Bike and rider fly on with the motion they had when they touched, not what the
        // impact left of it. The whole body gets it: given to the pelvis alone, the joints
        // would share it out over the rider's whole mass and he would only flop off.
        if (Rigidbody* bikeBody = BikeRigidbody.Get()) {
            bikeBody->SetVelocity(CrashVelocity);
            bikeBody->SetAngularVelocity(CrashAngVelocity);
            // The blast is centred below the bike, so it pushes upwards.
            bikeBody->AddExplosionForce(
                kCrashExplosionForce,
                bikeBody->GetPosition() - Vec3(0.0f, kCrashExplosionDepth, 0.0f),
                kCrashExplosionRadius);
        }
        auto* ragdoll = player != nullptr ? player->GetComponent<Ragdoll>() : nullptr;
        if (ragdoll != nullptr) {
            ragdoll->Launch(CrashVelocity, CrashAngVelocity);
        } else if (Rigidbody* pelvis = PelvisRigidbody.Get()) {
            pelvis->SetVelocity(CrashVelocity);
            pelvis->SetAngularVelocity(CrashAngVelocity);
        }
        CrashVelocity = Vec3(0.0f);
        CrashAngVelocity = Vec3(0.0f);
    }
    // The camera follows the thrown rider from here on, until Respawn gives it the bike again.
    SetActiveFollowTarget(Pelvis.Get());
}

void BikeAnimation::PlayPainSound() {
    engine::audio::AudioSource* source = PainAudioSource.Get();
    // A cry that is still playing is not cut off, and an empty list would leave nothing to pick
    // from.
    if (source == nullptr || source->IsPlaying() || PainSources.empty()) {
        return;
    }
    // The index has to stay below the list's size, so this relies on Range leaving out its upper
    // bound for integers.
    source->SetClip(
        PainSources[static_cast<size_t>(mRandom.Range(0, static_cast<int>(PainSources.size())))]);
    source->Play();
}

void BikeAnimation::Respawn() {
    Animator* animator = SelfAnimator.Get();
    if (animator == nullptr) {
        return;
    }
    animator->SetEnabled(true);
    // The ragdoll is switched off before the rider is moved, so that physics does not go on
    // pushing the bones out of the seat pose.
    DisableRagdoll(false);
    BikeControl* bike = BikeScript.Get();
    Node* player = Player.Get();
    if (player != nullptr && bike != nullptr) {
        if (Node* mainBody = bike->BikeSettings.MainBody.Get()) {
            // The parent is set first because the stored seat position and rotation are relative
            // to the main body.
            if (player->GetParent() != mainBody) {
                player->SetParent(mainBody, false);
            }
            player->SetLocalPosition(SelfPosition);
            player->SetLocalRotation(SelfRotation);
            RestoreSkeleton();
        }
    }
    // Runs only for the first call after a crash; later calls find the flag cleared and leave the
    // bike's rotation and the camera alone.
    if (bike != nullptr && bike->Crashed()) {
        // It stands up where it lies, facing the way the rider now sits.
        if (Rigidbody* bikeBody = BikeRigidbody.Get()) {
            // Only the heading is kept: angles of (85, 120, 10) become (0, 120, 0).
            bikeBody->SetRotation(engine::math::Euler(0.0f, GetNode().GetEulerAngles().y, 0.0f));
        }
        bike->SetCrashed(false);
        // The active vehicle's camera mount; the bike's root until vehicles carry one.
        SetActiveFollowTarget(SelfBike.Get());
    }
}

// ---------------------------------------------------------------------------------------
// Each frame

void BikeAnimation::LateUpdate() {
    const float dt = GetTime().GetDeltaTime();
    if (Timer > 0.0f) {
        Timer -= dt;
        const Rigidbody* pelvis = PelvisRigidbody.Get();
        // The stillness must be unbroken, as any faster moment resets it. Without a pelvis body it
        // never builds up, and the rider waits for the full countdown.
        if (pelvis != nullptr && glm::length(pelvis->GetVelocity()) <= kStillSpeed) {
            StillTimer += dt;
        } else {
            StillTimer = 0.0f;
        }
        // After a respawn for stillness the clock runs on, and the calls until it runs out
        // only put the rider back in his seat.
        if (Timer <= 0.0f || StillTimer >= kStillTimeToRespawn) {
            Respawn();
        }
    }

    Animator* animator = SelfAnimator.Get();
    const BikeControl* bike = BikeScript.Get();
    if (animator == nullptr || !animator->IsEnabled() || bike == nullptr) {
        return;
    }
    // Grounded still holds the previous frame's value here. Off the ground or too slow, the lean
    // eases back at 10 units a second, so a full lean of 1 is gone in 0.1 seconds.
    Steer = bike->Speed() > kLeanSpeed && Grounded
                ? bike->Steer()
                : engine::math::MoveTowards(Steer, 0.0f, dt * 10.0f);
    if (bike->Grounded()) {
        Grounded = true;
        // Falling from 2 at 10 units a second, this keeps Grounded true for about 0.2 seconds
        // after take-off, so small bumps do not flip the rider into his airborne pose.
        GroundedTime = 2.0f;
    } else {
        GroundedTime = engine::math::MoveTowards(GroundedTime, 0.0f, dt * 10.0f);
        if (GroundedTime <= 0.0f) {
            Grounded = false;
        }
    }
    // Speed is negative only when the bike rolls backwards in gear 0 or below; OnAnimatorIK relies
    // on that sign to recognise reversing.
    Speed = bike->CurrentGear() <= 0 && bike->Backwards() ? -bike->Speed() : bike->Speed();
    animator->SetFloat("speed", Speed);
    animator->SetFloat("right", Steer);
    animator->SetBool("grounded", Grounded);
    // The raw input, not the bike's wheelie angle: the rider pulls before the front lifts.
    InputManager* input = InputManager::Instance;
    animator->SetFloat("wheelie", input != nullptr ? input->GetWheelie() : bike->InputVertical);
}

void BikeAnimation::OnAnimatorIK(Animator& animator) {
    // The animator has cleared every goal's weights; only the goals set here are pinned, so
    // a limb left free this frame keeps its animated pose instead of reaching for a goal
    // from an earlier frame.
    if (!IKActive) {
        return;
    }
    Pin(animator, IKGoal::LeftHand, IKPoints.LeftHand.Get());
    // Reversing, the rider looks back over the right shoulder and walks the bike.
    if (Speed <= -1.0f) {
        return;
    }
    Pin(animator, IKGoal::RightHand, IKPoints.RightHand.Get());
    Pin(animator, IKGoal::RightFoot, IKPoints.RightFoot.Get());
    const BikeControl* bike = BikeScript.Get();
    // At or below this speed the left foot stays with the animation instead of being held on its
    // peg.
    if (bike != nullptr && bike->Speed() > kLeftFootPinSpeed) {
        Pin(animator, IKGoal::LeftFoot, IKPoints.LeftFoot.Get());
    }
}

}  // namespace openmoto
