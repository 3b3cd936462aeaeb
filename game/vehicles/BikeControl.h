#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "engine/physics/ContactListener.h"
#include "game/vehicles/BikeRecords.h"

#include <array>
#include <functional>
#include <vector>

namespace engine::physics {
class Rigidbody;
struct WheelHit;
}  // namespace engine::physics

namespace openmoto {

class BikeAnimation;

/// Makes a motorbike rideable. Sits on the bike's root node, next to its Rigidbody, and
/// drives two physics wheels (front steers, rear drives): throttle, brake, steering,
/// wheelie and nitro become torques and steer angles; an automatic or manual gearbox runs
/// an engine-speed model; the bike leans into turns, pulls wheelies, pitches in the air and
/// hands the crash to the rider when it tips over; it plays the engine, gear, nitro and crash
/// sounds, throws wheel dust per surface, and wraps round the edges of a square map.
///
/// Update is the per-frame pass (input, lean, wheelie, tip-over, gearbox, sound); FixedUpdate
/// the per-step pass (speed, brakes, grip, nitro, suspension, engine speed, torque,
/// steering). Speeds are mph, angles degrees, engine speeds rpm.
class BikeControl : public engine::Copyable<BikeControl>, public engine::physics::ContactListener {
public:
    static constexpr float kMetresPerSecondToMph = 2.23694f;

    /// One frame's controls, each as the input manager reports it.
    struct Inputs {
        float Acceleration = 0.0f;  ///< -1..1; negative is brake/reverse
        float Handbrake = 0.0f;     ///< 0..1
        float Horizontal = 0.0f;    ///< -1..1; positive steers right
        float Vertical = 0.0f;      ///< -1..1; positive pulls the front up
        float Nitro = 0.0f;         ///< 0..1
    };

    /// Where the bike reaches the rider, the game manager and the missions until those exist.
    /// An empty hook falls back to its stand-in below, which records the call.
    struct BikeHooks {
        /// This frame's controls; empty reads InputManager::Instance (zeros without one).
        std::function<Inputs()> ReadInputs;
        /// The rider's crash; empty calls SelfBikeAnimation, and without one the stand-in
        /// records it.
        std::function<void()> DoCrash;
        /// The wrap at the map's edge; empty asks GameManager::Instance (which moves the bike
        /// and the camera by the offset), and without one the stand-in records the offset.
        std::function<void(const engine::Vec3& offset)> SeamlessTeleport;
    };

    /// What the empty hooks record, and the mission tutorial flags they stand in for.
    struct BikeStandIns {
        int CrashCalls = 0;
        std::vector<engine::Vec3> Teleports;
        /// MissionManager.HasPlayerTouchedControlsInLevel.
        bool HasPlayerTouchedControlsInLevel = false;
        /// MissionManager.IsMovementTutorialActive.
        bool IsMovementTutorialActive = false;
        /// Times MissionManager.MovementTutorialMessage would have been hidden.
        int MovementTutorialMessageHidden = 0;
    };

    // Scene data.

    BikeWheel BikeWheels;
    BikeSound BikeSounds;
    BikeParticle BikeParticles;
    /// Per wheel index, the wheel effect object made on first ground contact.
    std::array<engine::Ref<engine::Node>, 4> ActiveParticles;
    BikeSetting BikeSettings;
    /// The bike's rider: told when the bike tips over.
    engine::Ref<BikeAnimation> SelfBikeAnimation;

    // Running state.

    /// The handlebar's local rotation at creation.
    engine::Quat SteerRotation{1.0f, 0.0f, 0.0f, 0.0f};
    float MotorRotation = 0.0f;  ///< degrees of target lean
    /// Rear grip divisor; 1 = full grip. Starts at 0 and is eased before use, so the rear
    /// tyre starts very stiff and relaxes toward Stiffness.
    float Slip = 0.0f;
    /// Throttle in use, -1..1; inverted while rolling in reverse.
    float Acceleration = 0.0f;
    /// The nitro is armed (its charge passed 20 since it was last used up).
    bool ShiftMotor = false;
    /// Torque factor per engine-speed band of EfficiencyTableStep rpm.
    std::array<float, 21> EfficiencyTable{0.6f,  0.65f, 0.7f,  0.75f, 0.8f, 0.85f, 0.9f,
                                          1.0f,  1.0f,  0.95f, 0.8f,  0.7f, 0.6f,  0.5f,
                                          0.45f, 0.4f,  0.35f, 0.3f,  0.2f, 0.1f,  0.05f};
    float EfficiencyTableStep = 250.0f;  ///< rpm per table entry
    /// Level time before which no further shift is accepted.
    float ShiftDelay = 0.0f;
    float Pitch = 0.0f;       ///< engine sound pitch, 1..10
    float PitchDelay = 0.0f;  ///< Pitch of the previous sound update
    /// Shift sound hold: 1 after an up-shift, 2 after a down-shift, decays to 0.
    float ShiftTime = 0.0f;
    /// Smoothed target speed of the drive wheel, rpm.
    float WantedRPM = 0.0f;
    /// Spin angle of a freely rolling wheel, held while braking.
    float WheelRotation = 0.0f;
    engine::Ref<engine::physics::Rigidbody> SelfRigidbody;
    float Wheelie = 0.0f;                ///< degrees of wheelie pitch, 0..MaxWheelie
    float BikeTiltControl = 0.0f;        ///< wanted air pitch, degrees per frame
    float ActiveBikeTiltControl = 0.0f;  ///< applied air pitch, follows BikeTiltControl
    engine::Quat DeltaRotation1{1.0f, 0.0f, 0.0f, 0.0f};
    /// Edge length of the square world in metres; 0 or less disables wrapping.
    float MapSize = 4496.0f;
    /// Index 0 front, 1 rear; filled at creation.
    std::vector<WheelComponent> Wheels;
    float TimeOffGround = 0.0f;  ///< seconds since the bike last touched the ground
    float InputAcceleration = 0.0f;
    float InputHandbrake = 0.0f;
    float InputHorizontal = 0.0f;
    float InputVertical = 0.0f;
    float InputNitro = 0.0f;

    BikeHooks Hooks;
    BikeStandIns StandIns;

    BikeControl() = default;
    /// Copies the scene data and tuning; the copy starts with no wheels and no wheel
    /// effects, which it makes when it wakes. Copy bikes from a template that has not woken:
    /// a woken bike's subtree already holds its wheel objects.
    BikeControl(const BikeControl& other);

    bool Grounded() const { return mGrounded; }
    bool Crashed() const { return mCrashed; }
    /// Set by the rider when it crashes and cleared when it respawns.
    void SetCrashed(bool crashed) { mCrashed = crashed; }
    float Steer() const { return mSteer; }
    bool Braking() const { return mBraking; }
    bool Backwards() const { return mBackwards; }
    float Steer2() const { return mSteer2; }
    float CurTorque() const { return mCurTorque; }
    float PowerShift() const { return mPowerShift; }
    bool UsingNitro() const { return mUsingNitro; }
    float Speed() const { return mSpeed; }
    int CurrentGear() const { return mCurrentGear; }
    bool NeutralGear() const { return mNeutralGear; }
    float MotorRPM() const { return mMotorRPM; }
    bool BikeTouchingGround() const { return mBikeTouchingGround; }
    /// Written by the bike's crash trigger: some part of the body touches the world.
    void SetBikeTouchingGround(bool touching) { mBikeTouchingGround = touching; }

    void ShiftUp();
    void ShiftDown();
    /// Brings an angle into (-180, 180] degrees.
    static float FixDegrees(float angle);
    /// Builds one wheel: a child node on the "Wheel" layer at the wheel model's position with
    /// a physics wheel, and for the drive wheel a skid-mark component.
    WheelComponent SetWheelComponent(engine::Node* wheel, engine::Node* axle, bool drive,
                                     float maxSteer);

    /// The engine speed the step pass makes of the previous one and the drive wheel's
    /// speed, with the rev-limiter bounce.
    static float NextMotorRPM(float motorRPM, float driveWheelRPM, float gearRatio);
    /// The drive torque at an engine speed for a base torque and gear ratio, before the
    /// throttle cut.
    float DriveTorque(float motorRPM, float baseTorque, float gearRatio) const;

    void OnCloned(const engine::CloneMap& map) override;
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const engine::physics::Collision& collision) override;

private:
    Inputs ReadInputs() const;
    void CallDoCrash();
    void CallSeamlessTeleport(const engine::Vec3& offset);
    static bool IsGamePaused();
    bool IsWheelGrounded(size_t index) const;

    void WrapAtMapEdge();
    void RunGearbox();
    void UpdateEngineSound(float dt);
    void StepNitro(float dt);
    void RunWheelEffects(size_t index, WheelComponent& wheel, const engine::physics::WheelHit& hit,
                         float dt);

    bool mGrounded = false;
    bool mCrashed = false;
    float mSteer = 0.0f;
    bool mBraking = false;
    bool mBackwards = false;
    float mSteer2 = 0.0f;
    float mCurTorque = 0.0f;
    float mPowerShift = 0.0f;
    bool mUsingNitro = false;
    float mSpeed = 0.0f;
    int mCurrentGear = 0;
    bool mNeutralGear = false;
    float mMotorRPM = 0.0f;
    bool mBikeTouchingGround = false;
};

}  // namespace openmoto
