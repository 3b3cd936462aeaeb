/*
 * Turns the rider's input into the motion, looks and sound of a two-wheeled bike. Awake builds a
 * wheel collider for each wheel model, front first. Update then samples the input once a frame,
 * leans and tilts the bike and settles throttle, brake, steer and gear, while FixedUpdate applies
 * those to the colliders and writes back the speed, engine speed and ground contact that the next
 * frame's decisions rest on. The two passes talk through member fields alone, so the meaning of a
 * field such as Acceleration has to hold in both. Crashes, teleports and input go through a test
 * hook if one is set, then the game's own objects, then a fallback.
 */
#include "game/vehicles/BikeControl.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Assert.h"
#include "engine/core/CloneMap.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleEmitter.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/input/InputManager.h"
#include "game/vehicles/BikeAnimation.h"
#include "game/vehicles/WheelSkidmarks.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <string>

namespace openmoto {

namespace {

using engine::Node;
using engine::Quat;
using engine::Vec3;
using engine::audio::AudioSource;
using engine::physics::RigidbodySettings;
using engine::physics::WheelCollider;
using engine::physics::WheelHit;
namespace math = engine::math;

// Also the engine speed that full throttle asks for: WantedRPM climbs toward Acceleration times
// this value.
constexpr float kMaxEngineRPM = 5500.0f;
constexpr float kRevLimiterRPM = 5200.0f;
// Applied while the throttle is exactly zero and no brake is held, so a bike left alone rolls to a
// halt.
constexpr float kRollingBrakeTorque = 3000.0f;
constexpr float kSpeedLimitBrakeTorque = 2000.0f;
// Speeds here are in mph, the unit mSpeed is kept in.
constexpr float kPowerSlideSpeed = 35.0f;
constexpr float kNitroSelfBurnSpeed = 130.0f;
constexpr float kNitroMinSpeed = 50.0f;
// The spin factor is deliberately 260 rather than 360: the wheel models read better turning
// a little slower than the ground passes.
constexpr float kSpinDegreesPerRevolution = 260.0f;
// Added from within the wheel loop, so a step in which both wheels find themselves airborne pushes
// with twice this force.
constexpr float kAirborneDownforce = -10000.0f;
const Vec3 kAirborneCenterOfMass(0.0f, 0.2f, 0.0f);

// Moves the volume a fraction t of the way to the target. A pause mutes at once and overwrites the
// volume, so after it the sound fades in again from zero. An unset source is skipped.
void LerpVolume(const engine::Ref<AudioSource>& source, float target, float t, bool paused) {
    if (AudioSource* s = source.Get()) {
        s->SetVolume(paused ? 0.0f : math::Lerp(s->GetVolume(), target, t));
    }
}

bool NearlyEqual(const Vec3& a, const Vec3& b) {
    return glm::length(a - b) < 1e-5f;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Hooks

BikeControl::Inputs BikeControl::ReadInputs() const {
    // A set hook replaces the input manager completely. With neither of them the
    // default-constructed inputs are returned.
    if (Hooks.ReadInputs) {
        return Hooks.ReadInputs();
    }
    Inputs inputs;
    if (InputManager* input = InputManager::Instance) {
        inputs.Acceleration = input->GetAcceleration();
        inputs.Handbrake = input->GetHandbrake();
        inputs.Horizontal = input->GetHorizontalTurn();
        inputs.Vertical = input->GetWheelie();
        inputs.Nitro = input->GetNitro();
    }
    return inputs;
}

// Update calls this while its fall test holds and mCrashed is still false, so a hook or rider that
// does not lead to mCrashed being set is called again on the next frame. The flag is set here just
// for the case without either.
void BikeControl::CallDoCrash() {
    if (Hooks.DoCrash) {
        Hooks.DoCrash();
        return;
    }
    if (BikeAnimation* rider = SelfBikeAnimation.Get()) {
        rider->DoCrash();
        return;
    }
    // Without a rider, stand in for it: a crash is what the rider would declare.
    ++StandIns.CrashCalls;
    mCrashed = true;
}

// Tries the hook, then the game manager. The last resort merely records the offset and leaves the
// bike where it is, so a bike beyond the edge adds another entry each frame.
void BikeControl::CallSeamlessTeleport(const Vec3& offset) {
    if (Hooks.SeamlessTeleport) {
        Hooks.SeamlessTeleport(offset);
        return;
    }
    if (GameManager::Instance != nullptr) {
        GameManager::Instance->SeamlessTeleport(offset);
        return;
    }
    StandIns.Teleports.push_back(offset);
}

// An index past the end or a wheel without a collider counts as off the ground.
bool BikeControl::IsWheelGrounded(size_t index) const {
    const WheelCollider* collider = index < Wheels.size() ? Wheels[index].Collider.Get() : nullptr;
    return collider != nullptr && collider->IsGrounded();
}

bool BikeControl::IsGamePaused() {
    return GameManager::Instance != nullptr && GameManager::Instance->IsPaused;
}

// ---------------------------------------------------------------------------------------
// Creation

BikeControl::BikeControl(const BikeControl& other)
    : engine::Copyable<BikeControl>(other),
      engine::physics::ContactListener(other),
      BikeWheels(other.BikeWheels),
      BikeSounds(other.BikeSounds),
      BikeParticles(other.BikeParticles),
      BikeSettings(other.BikeSettings),
      SelfBikeAnimation(other.SelfBikeAnimation),
      EfficiencyTable(other.EfficiencyTable),
      EfficiencyTableStep(other.EfficiencyTableStep),
      MapSize(other.MapSize),
      Hooks(other.Hooks) {}

// The copy constructor copies references that still point into the source bike. They are exchanged
// here for their counterparts in the clone; otherwise the clone would turn the source's wheels and
// play its sounds. A new reference to one of the bike's own nodes or components has to be added
// here as well.
void BikeControl::OnCloned(const engine::CloneMap& map) {
    ConnectWheel& wheels = BikeWheels.Wheels;
    for (engine::Ref<Node>* node :
         {&wheels.WheelFront, &wheels.WheelBack, &wheels.AxleFront, &wheels.AxleBack,
          &BikeSettings.MainBody, &BikeSettings.BikeSteer}) {
        *node = map.Remap(node->Get());
    }
    for (engine::Ref<AudioSource>* source :
         {&BikeSounds.IdleEngine, &BikeSounds.LowEngine, &BikeSounds.HighEngine,
          &BikeSounds.LowCrash, &BikeSounds.Nitro, &BikeSounds.SwitchGear, &BikeSounds.StingerSiren,
          &BikeSounds.WailSiren, &BikeSounds.YelpSiren}) {
        *source = map.Remap(source->Get());
    }
    // The effect template usually lives outside the bike and stays shared.
    BikeParticles.BrakeParticlePrefab = map.Remap(BikeParticles.BrakeParticlePrefab.Get());
    BikeParticles.ShiftParticle1 = map.Remap(BikeParticles.ShiftParticle1.Get());
    BikeParticles.ShiftParticle2 = map.Remap(BikeParticles.ShiftParticle2.Get());
    SelfBikeAnimation = map.Remap(SelfBikeAnimation.Get());
}

// Folds an angle into -180 (excluded) to 180 (included): 350 becomes -10, -190 becomes 170 and 360
// becomes 0. Non-finite input gives 0, since subtracting 360 from infinity would never end the
// loop.
float BikeControl::FixDegrees(float angle) {
    if (!std::isfinite(angle)) {
        return 0.0f;
    }
    while (angle < 0.0f) {
        angle += 360.0f;
    }
    while (angle > 360.0f) {
        angle -= 360.0f;
    }
    if (angle > 180.0f) {
        angle -= 360.0f;
    }
    return angle;
}

// The collider gets a node of its own under the bike instead of sitting on the wheel model,
// because the model is spun each step and the collider must not spin with it. StartPos keeps the
// axle's rest position, around which FixedUpdate later limits the suspension travel. Both nodes
// are dereferenced, so neither may be null.
WheelComponent BikeControl::SetWheelComponent(Node* wheel, Node* axle, bool drive, float maxSteer) {
    WheelComponent result;
    result.Wheel = wheel;
    result.Axle = axle;
    result.MaxSteer = maxSteer;
    result.Drive = drive;
    result.StartPos = axle->GetLocalPosition();

    Node* node = GetScene().CreateNode(wheel->GetName() + "Collider", &GetNode());
    const int wheelLayer = GetScene().GetLayers().NameToLayer("Wheel");
    if (wheelLayer >= 0) {
        node->SetLayer(wheelLayer);
    }
    node->SetPositionAndRotation(wheel->GetPosition(), GetNode().GetRotation());
    result.Collider = node->AddComponent<WheelCollider>();
    if (drive) {
        result.SelfWheelSkidmarks = node->AddComponent<WheelSkidmarks>();
    }
    return result;
}

void BikeControl::Awake() {
    // A manual box starts in neutral. With an automatic one the flag starts false, and the shift
    // methods leave it so.
    mNeutralGear = !BikeSettings.AutomaticGear;
    SelfRigidbody = GetComponent<engine::physics::Rigidbody>();
    if (!SelfRigidbody) {
        SelfRigidbody = GetNode().GetComponentInChildren<engine::physics::Rigidbody>();
    }
    if (Node* steer = BikeSettings.BikeSteer.Get()) {
        // The handlebar's rest pose; Update multiplies the steering angle onto it instead of
        // accumulating turns.
        SteerRotation = steer->GetLocalRotation();
    }

    const ConnectWheel& models = BikeWheels.Wheels;
    ENGINE_ASSERT(models.WheelFront && models.WheelBack && models.AxleFront && models.AxleBack,
                  "a bike needs both wheel models and both axles");
    // The order is relied on elsewhere: index 0 is the front wheel, whose angle turns the
    // handlebar, and index 1 is the rear, which drives and takes the handbrake.
    Wheels.clear();
    Wheels.push_back(SetWheelComponent(models.WheelFront.Get(), models.AxleFront.Get(), false,
                                       BikeSettings.MaxSteerAngle));
    Wheels.push_back(SetWheelComponent(models.WheelBack.Get(), models.AxleBack.Get(), true, 0.0f));

    const WheelSetting& setting = BikeWheels.Setting;
    for (WheelComponent& wheel : Wheels) {
        WheelCollider* physics = wheel.Collider.Get();
        if (physics == nullptr) {
            continue;
        }
        WheelCollider& collider = *physics;
        Node& node = collider.GetNode();
        const Vec3 local = node.GetLocalPosition();
        // Both colliders go on the bike's centre line, whatever sideways offset the models have,
        // so that suspension and drive forces do not act to one side.
        node.SetLocalPosition(Vec3(0.0f, local.y, local.z));

        collider.SetSuspensionDistance(setting.Distance);
        // Read, changed and written back, so that the spring's remaining fields keep their values.
        // The friction curves below are handled the same way.
        engine::physics::JointSpring spring = collider.GetSuspensionSpring();
        spring.spring = BikeSettings.Springs;
        spring.damper = BikeSettings.Dampers;
        collider.SetSuspensionSpring(spring);
        collider.SetRadius(setting.Radius);
        collider.SetMass(setting.Weight);
        engine::physics::WheelFrictionCurve forward = collider.GetForwardFriction();
        forward.asymptoteValue = 0.5f;
        forward.extremumSlip = 0.4f;
        forward.asymptoteSlip = 0.8f;
        // A starting value for both wheels; FixedUpdate rewrites the rear wheel's stiffness from
        // Slip in each step.
        forward.stiffness = BikeSettings.Stiffness;
        collider.SetForwardFriction(forward);
        engine::physics::WheelFrictionCurve sideways = collider.GetSidewaysFriction();
        sideways.asymptoteValue = 0.75f;
        sideways.extremumSlip = 0.2f;
        sideways.asymptoteSlip = 0.5f;
        sideways.stiffness = BikeSettings.Stiffness;
        collider.SetSidewaysFriction(sideways);
    }
}

// ---------------------------------------------------------------------------------------
// The per-frame pass

void BikeControl::WrapAtMapEdge() {
    // The map is centred on the origin, so it spans half its size each way. With a MapSize of
    // 1000, a bike at x = 510 is moved by -1000 and comes out at -490. A size of zero or less
    // turns wrapping off.
    if (MapSize <= 0.0f) {
        return;
    }
    const float half = MapSize * 0.5f;
    const Vec3 position = GetNode().GetPosition();
    if (position.x >= half || position.x <= -half || position.z >= half || position.z <= -half) {
        // The trigger includes the edge itself but the offset does not: a bike exactly on the
        // edge asks for a move of zero along that axis.
        Vec3 offset(0.0f);
        if (position.x > half) {
            offset.x = -MapSize;
        } else if (position.x < -half) {
            offset.x = MapSize;
        }
        if (position.z > half) {
            offset.z = -MapSize;
        } else if (position.z < -half) {
            offset.z = MapSize;
        }
        CallSeamlessTeleport(offset);
    }
}

void BikeControl::Update() {
    const float dt = GetTime().GetDeltaTime();
    const BikeSetting& s = BikeSettings;
    Node& bike = GetNode();

    WrapAtMapEdge();

    // Two smoothing stages lead from steering to lean: mSteer2 follows the steer in degrees, with
    // the sign turned, and MotorRotation follows that scaled by MaxTurn and speed, reaching full
    // effect at 100 mph. With full steer, a MaxSteerAngle of 30, a MaxTurn of 1.5 and 50 mph, the
    // lean aimed for is -30 * 1.5 * 0.5 = -22.5 degrees. mSteer is still last frame's value here.
    mSteer2 = math::LerpAngle(mSteer2, mSteer * -s.MaxSteerAngle, dt * 10.0f);
    MotorRotation = math::LerpAngle(
        MotorRotation, mSteer2 * s.MaxTurn * math::Clamp(mSpeed / 100.0f, 0.0f, 1.0f), dt * 5.0f);

    if (Node* steer = s.BikeSteer.Get(); steer != nullptr && !Wheels.empty()) {
        // Takes the angle from the collider, not from the input, so the handlebar shows the lock
        // as already narrowed for speed.
        if (const WheelCollider* front = Wheels[0].Collider.Get()) {
            steer->SetLocalRotation(SteerRotation *
                                    math::Euler(0.0f, front->GetSteerAngle(), 0.0f));
        }
    }

    // Both flags are rebuilt from scratch each frame; the crashed branch does not touch them, so a
    // crashed bike neither brakes nor burns nitro.
    mUsingNitro = false;
    mBraking = false;
    const Inputs inputs = ReadInputs();
    InputAcceleration = inputs.Acceleration;
    InputHandbrake = inputs.Handbrake;
    InputHorizontal = inputs.Horizontal;
    InputVertical = inputs.Vertical;
    InputNitro = inputs.Nitro;

    if (mCrashed) {
        if (Node* body = s.MainBody.Get()) {
            body->SetLocalRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
        }
        Wheelie = 0.0f;
        BikeTiltControl = 0.0f;
        mSteer = 0.0f;
    } else {
        if (!StandIns.HasPlayerTouchedControlsInLevel && InputAcceleration != 0.0f) {
            StandIns.HasPlayerTouchedControlsInLevel = true;
            if (StandIns.IsMovementTutorialActive) {
                ++StandIns.MovementTutorialMessageHidden;
                StandIns.IsMovementTutorialActive = false;
            }
        }

        const Vec3 euler = bike.GetLocalEulerAngles();
        const float pitch = euler.x;
        const float roll = euler.z;
        // The turn that would bring the bike back upright: a roll of 350 folds to -10, so this is
        // +10.
        const float upright = -FixDegrees(roll);
        const bool touching = mGrounded || mBikeTouchingGround;

        // With touching wheels this closes in on a roll equal to MotorRotation. The second pull
        // below adds the upright term again, so the two together change the roll by (MotorRotation
        // - 2 * roll) * dt and balance at half: for a MotorRotation of -20 the lean settles near
        // -10 degrees.
        DeltaRotation1 = math::Euler(0.0f, 0.0f, (MotorRotation + upright) * dt);
        if (touching) {
            bike.SetLocalRotation(bike.GetLocalRotation() * DeltaRotation1);
            TimeOffGround = 0.0f;
        } else {
            TimeOffGround += dt;
        }

        ActiveBikeTiltControl =
            math::MoveTowards(ActiveBikeTiltControl, BikeTiltControl, dt * 5.0f);

        if (touching) {
            // A second pull toward upright on top of the lean.
            bike.SetLocalRotation(bike.GetLocalRotation() * math::Euler(0.0f, 0.0f, upright * dt));
        } else {
            // The tilt is an angle per frame; dt was already multiplied in where BikeTiltControl
            // is set.
            bike.SetLocalRotation(bike.GetLocalRotation() *
                                  math::Euler(-ActiveBikeTiltControl, 0.0f, 0.0f));
        }

        if (Node* body = s.MainBody.Get()) {
            body->SetLocalRotation(math::Euler(-Wheelie, 0.0f, 0.0f));
        }

        // Ten units a second, so going from centre to full steer takes a tenth of a second.
        mSteer = math::MoveTowards(mSteer, InputHorizontal, dt * 10.0f);

        if (InputAcceleration < 0.0f && mSpeed >= kPowerSlideSpeed && InputHorizontal != 0.0f) {
            // Braking hard into a turn: a power slide on the throttle with the rear locked.
            Acceleration = 1.0f;
            // The throttle was set to 1 because FixedUpdate scales the loosening of the rear tyre
            // by Acceleration; a negative value would not loosen it. Without the handbrake the
            // rear locks at an input of exactly -1.
            mBraking = InputHandbrake > 0.0f || InputAcceleration == -1.0f;
        } else {
            Acceleration = InputAcceleration;
            mBraking = InputHandbrake > 0.0f;
        }

        // Merely a request: StepNitro clears it in the physics step if gear, speed or charge do
        // not allow the burn.
        mUsingNitro = mSpeed >= kNitroSelfBurnSpeed || InputNitro > 0.0f;

        // The wheel rises faster with speed: at 50 mph and full input by SpeedWheelie degrees a
        // second. Negative input lowers it, and the clamp stops it at level.
        if (InputVertical != 0.0f && touching && mSpeed >= 10.0f) {
            Wheelie = math::Clamp(Wheelie + (mSpeed / 50.0f) * dt * InputVertical * s.SpeedWheelie,
                                  0.0f, s.MaxWheelie);
        } else if (InputVertical != 0.0f) {
            // Off the ground or below 10 mph, a raised front is lowered first, at 2.6 times
            // SpeedWheelie a second; the input tilts the whole bike once Wheelie has reached
            // exactly zero.
            if (Wheelie != 0.0f) {
                Wheelie = math::MoveTowards(Wheelie, 0.0f, dt * s.SpeedWheelie * 2.0f * 1.3f);
                BikeTiltControl = 0.0f;
                ActiveBikeTiltControl = 0.0f;
            } else {
                // The tilt grows with time in the air, by 50 degrees a second for each second and
                // at most 300, which takes six seconds. On the ground TimeOffGround is zero, so a
                // slow or standing bike gets no tilt from this.
                BikeTiltControl =
                    dt * InputVertical * math::Clamp(TimeOffGround * 50.0f, 0.0f, 300.0f);
            }
        } else if (touching) {
            // In the air without input none of these branches runs, so BikeTiltControl keeps its
            // last value and the bike goes on rotating until it touches down.
            Wheelie = math::MoveTowards(Wheelie, 0.0f, dt * s.SpeedWheelie);
            BikeTiltControl = 0.0f;
            ActiveBikeTiltControl = 0.0f;
        }

        const float absPitch = std::abs(pitch);
        const float absRoll = std::abs(roll);
        // The angles are tested as read, not folded, so a roll of 275 is the same lean as -85.
        // Because mGrounded is required, going upside down in mid-air is no crash until the wheels
        // report contact.
        if (mGrounded &&
            ((absPitch >= 80.0f && absPitch <= 90.0f) || (absRoll >= 90.0f && absRoll <= 275.0f))) {
            CallDoCrash();
        }
    }

    // Has to run after the throttle is settled and before reverse flips its sign below: RunGearbox
    // takes a positive Acceleration as the wish to leave reverse.
    if (s.AutomaticGear) {
        RunGearbox();
    }

    if (mSpeed < 1.0f) {
        mBackwards = true;
    }
    // Gear 0 is reverse and its ratio is expected to be negative, which makes the speed bound
    // positive: a ratio of -10 lets the flip happen below 100 mph.
    if (mCurrentGear != 0) {
        mBackwards = false;
    } else if (mBackwards && !s.Gears.empty() && mSpeed < s.Gears[0] * -10.0f) {
        // In reverse the brake input drives backwards and the throttle brakes.
        Acceleration = -Acceleration;
    }

    if (GetTime().GetFrameCount() % 3 == 0) {
        UpdateEngineSound(dt);
    }
}

// The order of the cases matters. Gear 0 with throttle ends in the first one, so reverse is left
// below 5 mph or not at all, and changing from first to reverse needs less than 1 mph. The
// engine-speed cases come last, and their downshift stops at first gear. Calling this each frame
// is fine because the shift methods enforce their own delay.
void BikeControl::RunGearbox() {
    const BikeSetting& s = BikeSettings;
    if (mCurrentGear == 0 && Acceleration > 0.0f) {
        if (mSpeed < 5.0f) {
            ShiftUp();
        }
    } else if (mCurrentGear == 1 && Acceleration < 0.0f) {
        if (mSpeed < 1.0f) {
            ShiftDown();
        }
    } else if (mMotorRPM > s.ShiftUpRPM && Acceleration > 0.0f && mSpeed > 10.0f && !mBraking) {
        ShiftUp();
    } else if (mCurrentGear >= 2 && mMotorRPM < s.ShiftDownRPM) {
        ShiftDown();
    }
}

void BikeControl::UpdateEngineSound(float dt) {
    const BikeSetting& s = BikeSettings;
    const bool paused = IsGamePaused();
    const float span = s.ShiftUpRPM - s.IdleRPM;
    // Idle gives 1.2 and the shift-up speed 2.2. With IdleRPM 1000 and ShiftUpRPM 5000, 3000 rpm
    // gives 0.5 + 1.2 = 1.7. Equal settings would divide by zero, hence the span test.
    Pitch = math::Clamp((span != 0.0f ? (mMotorRPM - s.IdleRPM) / span : 0.0f) + 1.2f, 1.0f, 10.0f);
    ShiftTime = math::MoveTowards(ShiftTime, 0.0f, dt);
    if (Pitch != 1.0f && mCurrentGear != 0) {
        LerpVolume(BikeSounds.IdleEngine, 1.8f - Pitch, dt * 5.0f, paused);
        // PitchDelay holds the pitch of the previous pass, so rising revs or an open throttle
        // select the high sample. While ShiftTime is still running after a shift, the low one
        // plays instead.
        if ((Pitch > PitchDelay || Acceleration > 0.0f) && ShiftTime == 0.0f) {
            LerpVolume(BikeSounds.LowEngine, 0.0f, dt * 10.0f, paused);
            LerpVolume(BikeSounds.HighEngine, 1.0f, dt * 10.0f, paused);
        } else {
            LerpVolume(BikeSounds.LowEngine, 1.0f, dt * 10.0f, paused);
            LerpVolume(BikeSounds.HighEngine, 0.0f, dt * 10.0f, paused);
        }
        for (const auto& source : {BikeSounds.HighEngine, BikeSounds.LowEngine}) {
            if (AudioSource* a = source.Get()) {
                a->SetPitch(Pitch);
            }
        }
        PitchDelay = Pitch;
    } else {
        LerpVolume(BikeSounds.IdleEngine, 1.0f, dt * 5.0f, paused);
        LerpVolume(BikeSounds.LowEngine, 0.5f, dt * 5.0f, paused);
        LerpVolume(BikeSounds.HighEngine, 0.0f, dt * 5.0f, paused);
    }
}

// ---------------------------------------------------------------------------------------
// Gear shifting

void BikeControl::ShiftUp() {
    // ShiftDelay is a point in level time, not a duration: requests before it are dropped, not
    // queued.
    const auto t = static_cast<float>(GetTime().GetTimeSinceLevelLoad());
    if (t < ShiftDelay) {
        return;
    }
    const int gearCount = static_cast<int>(BikeSettings.Gears.size());
    // Ratios are indexed from reverse at 0, so the top gear is the table's size minus one.
    if (mCurrentGear >= gearCount - 1) {
        return;
    }
    if (AudioSource* sound = BikeSounds.SwitchGear.Get()) {
        sound->Play();
    }
    if (BikeSettings.AutomaticGear || mCurrentGear != 0) {
        ++mCurrentGear;
    } else {
        // Manual box from gear 0: reverse -> neutral -> first.
        if (mNeutralGear) {
            // In gear 0 mNeutralGear tells neutral from reverse. The first shift out of reverse
            // just sets the flag; the next one engages first and clears it.
            mCurrentGear = 1;
        }
        mNeutralGear = !mNeutralGear;
    }
    ShiftDelay = t + 1.0f;
    ShiftTime = 1.0f;
}

void BikeControl::ShiftDown() {
    const auto t = static_cast<float>(GetTime().GetTimeSinceLevelLoad());
    if (t < ShiftDelay) {
        return;
    }
    // True reverse is the bottom of the box. In a manual one, gear 0 with the neutral flag set can
    // still go one further down.
    if (mCurrentGear <= 0 && !mNeutralGear) {
        return;
    }
    if (AudioSource* sound = BikeSounds.SwitchGear.Get()) {
        sound->Play();
    }
    if (BikeSettings.AutomaticGear) {
        --mCurrentGear;
    } else if (mCurrentGear == 0) {
        mNeutralGear = false;
    } else if (mCurrentGear == 1) {
        // First drops to gear 0 with the neutral flag set, and the next downshift clears the flag
        // to engage reverse.
        if (!mNeutralGear) {
            mCurrentGear = 0;
        }
        mNeutralGear = true;
    } else {
        --mCurrentGear;
    }
    ShiftTime = 2.0f;
    // A much shorter lock than the full second after an upshift, so a braking bike can drop
    // through several gears quickly.
    ShiftDelay = t + 0.1f;
}

// ---------------------------------------------------------------------------------------
// The per-step pass

float BikeControl::NextMotorRPM(float motorRPM, float driveWheelRPM, float gearRatio) {
    // A twentieth of the way to the wheel-side speed per step; the absolute value keeps reverse's
    // negative ratio from giving negative revs. From 5400 rpm with 800 wheel rpm and a ratio of
    // 10, this gives 5130 + 400 = 5530, which is past the maximum, so 5200 is returned.
    float next = motorRPM * 0.95f + std::abs(driveWheelRPM * gearRatio) * 0.05f;
    if (next > kMaxEngineRPM) {
        // The rev limiter bounces the engine back rather than holding it at the limit.
        next = kRevLimiterRPM;
    }
    return next;
}

// Picks the nearest table entry: with a step of 250, 3000 rpm reads entry 12, and revs beyond the
// table use its last entry. The ratio keeps its sign, so reverse yields negative torque. The table
// must have at least one entry.
float BikeControl::DriveTorque(float motorRPM, float baseTorque, float gearRatio) const {
    const int last = static_cast<int>(EfficiencyTable.size()) - 1;
    const float step = EfficiencyTableStep != 0.0f ? EfficiencyTableStep : 1.0f;
    const int k = math::Clamp(math::RoundToInt(motorRPM / step), 0, last);
    return baseTorque * gearRatio * EfficiencyTable[static_cast<size_t>(k)];
}

// mPowerShift is the charge, 0 to 100. FixedUpdate calls this once per wheel, so the rates count
// twice a step: a full charge drains at 20 a second and lasts about five seconds, and it refills
// at 10 a second. Once empty, ShiftMotor blocks the burn until the charge is above 20, a little
// over two seconds later, which keeps nitro from stuttering on a trickle of charge.
void BikeControl::StepNitro(float dt) {
    const BikeSetting& s = BikeSettings;
    engine::render::ParticleEmitter* flame1 = BikeParticles.ShiftParticle1.Get();
    engine::render::ParticleEmitter* flame2 = BikeParticles.ShiftParticle2.Get();
    AudioSource* sound = BikeSounds.Nitro.Get();
    if (mUsingNitro && mCurrentGear >= 2 && mSpeed > kNitroMinSpeed && ShiftMotor) {
        mUsingNitro = true;
        if (mPowerShift == 0.0f) {
            ShiftMotor = false;
        }
        mPowerShift = math::MoveTowards(mPowerShift, 0.0f, dt * 10.0f);
        if (sound != nullptr) {
            sound->SetVolume(IsGamePaused() ? 0.0f
                                            : math::Lerp(sound->GetVolume(), 1.0f, dt * 10.0f));
            if (!sound->IsPlaying()) {
                sound->Play();
            }
        }
        mCurTorque = mPowerShift > 0.0f ? s.ShiftPower : s.BikePower;
        const float rate = mPowerShift > 0.0f ? 50.0f : 0.0f;
        for (engine::render::ParticleEmitter* flame : {flame1, flame2}) {
            if (flame != nullptr) {
                flame->SetRate(math::MoveTowards(flame->GetRate(), rate, dt * 10.0f));
            }
        }
    } else {
        mUsingNitro = false;
        if (mPowerShift > 20.0f) {
            ShiftMotor = true;
        }
        if (sound != nullptr) {
            sound->SetVolume(math::MoveTowards(sound->GetVolume(), 0.0f, 2.0f * dt));
            // The sound is stopped once it has faded to silence, so that it does not break off
            // audibly.
            if (sound->GetVolume() == 0.0f && sound->IsPlaying()) {
                sound->Stop();
            }
        }
        mPowerShift = math::MoveTowards(mPowerShift, 100.0f, dt * 5.0f);
        mCurTorque = s.BikePower;
        if (flame1 != nullptr && flame1->GetRate() > 0.0f) {
            for (engine::render::ParticleEmitter* flame : {flame1, flame2}) {
                if (flame != nullptr) {
                    flame->SetRate(math::MoveTowards(flame->GetRate(), 0.0f, dt * 10.0f));
                }
            }
        }
    }
}

void BikeControl::FixedUpdate() {
    const float dt = GetTime().GetDeltaTime();
    const BikeSetting& s = BikeSettings;
    engine::physics::Rigidbody* body = SelfRigidbody.Get();
    if (body == nullptr || Wheels.size() != 2) {
        return;
    }
    Node& bike = GetNode();

    mSpeed = glm::length(body->GetVelocity()) * kMetresPerSecondToMph;

    if (!mCrashed) {
        // The airborne case further down moves the centre of mass, so this also restores it at the
        // start of the next step. Roll is frozen for the physics because Update sets the lean
        // itself; a crash releases it and lets the bike tumble.
        if (!NearlyEqual(body->GetCenterOfMass(), s.ShiftCenter)) {
            body->SetConstraints(RigidbodySettings::FreezeRotationZ);
            body->SetCenterOfMass(s.ShiftCenter);
        }
    } else if (!NearlyEqual(body->GetCenterOfMass(), Vec3(0.0f))) {
        body->SetConstraints(RigidbodySettings::None);
        body->SetCenterOfMass(Vec3(0.0f));
    }

    // Approaches the throttle's share of 5500 by a tenth per step. It is the ceiling for wheel
    // speed: the drive wheel gets no motor torque while it spins faster than this.
    WantedRPM = Acceleration * kMaxEngineRPM * 0.1f + WantedRPM * 0.9f;

    float driveSum = 0.0f;
    int driveCount = 0;
    for (size_t i = 0; i < Wheels.size(); ++i) {
        WheelComponent& wheel = Wheels[i];
        WheelCollider* physics = wheel.Collider.Get();
        if (physics == nullptr) {
            continue;
        }
        WheelCollider& collider = *physics;
        const bool rear = i == 1;

        // Keep the suspension vertical whatever the lean, but keep the heading.
        Node& wheelNode = collider.GetNode();
        Vec3 heading = bike.GetForward();
        heading.y = 0.0f;
        // A bike pointing straight up or down has no flat heading to normalize; the wheel node
        // then keeps its last rotation.
        if (glm::length(heading) > 1e-4f) {
            wheelNode.SetRotation(math::LookRotation(glm::normalize(heading), Vec3(0, 1, 0)));
        }

        if (wheel.Drive) {
            float engineSide = collider.GetRpm();
            // In neutral the engine follows the throttle instead of the wheel, so it can be revved
            // at a standstill. Braking in the two lowest gears does the same at half the rate.
            if (mNeutralGear) {
                engineSide = s.IdleRPM * 2.0f * Acceleration;
            } else if (mBraking && mCurrentGear < 2) {
                engineSide = Acceleration * s.IdleRPM;
            }
            driveSum += engineSide;
            ++driveCount;
        }

        collider.SetEnabled(!mCrashed);
        if (Node* model = wheel.Wheel.Get()) {
            if (auto* own = model->GetComponent<engine::physics::Collider>()) {
                own->SetEnabled(true);
            }
        }

        // The handbrake alone acts on the rear: the front wheel then enters neither branch and
        // keeps the brake torque it had. A negative throttle brakes both wheels.
        if (!mBraking && Acceleration >= 0.0f) {
            collider.SetBrakeTorque(Acceleration == 0.0f ? kRollingBrakeTorque : 0.0f);
            Slip = math::Lerp(Slip, 1.0f, 0.02f);
            WheelRotation = wheel.Rotation;
        } else if (Acceleration < 0.0f || (mBraking && rear)) {
            if (mBraking && mSpeed >= kPowerSlideSpeed) {
                // Loosens only while the throttle is positive: handbrake with throttle, or
                // the power slide.
                Slip = math::Lerp(Slip, s.SlipBrake, Acceleration * 0.9f);
            } else {
                // Slip eases back toward 1 ten times more slowly while the bike still rolls, so
                // grip lost in a slide does not return at once.
                Slip = math::Lerp(Slip, 1.0f, mSpeed > 1.0f ? 0.002f : 0.02f);
            }
            // Takes the drive away under braking, and makes the wanted speed build up from zero
            // afterwards.
            WantedRPM = 0.0f;
            collider.SetBrakeTorque(s.BrakePower);
            // Puts the model back to the angle last stored while rolling, so that a braked wheel
            // looks locked although its collider may still turn.
            wheel.Rotation = WheelRotation;
        }

        if (rear) {
            // A Slip of 1 means full grip and 2 means half; the lower bound keeps the division
            // finite.
            const float stiffness = s.Stiffness / std::max(Slip, 1e-3f);
            engine::physics::WheelFrictionCurve forward = collider.GetForwardFriction();
            forward.stiffness = stiffness;
            collider.SetForwardFriction(forward);
            engine::physics::WheelFrictionCurve sideways = collider.GetSidewaysFriction();
            sideways.stiffness = stiffness;
            collider.SetSidewaysFriction(sideways);
        }

        StepNitro(dt);

        const float rpm = collider.GetRpm();
        wheel.Rotation =
            math::Repeat(wheel.Rotation + dt * rpm * kSpinDegreesPerRevolution / 60.0f, 360.0f);
        if (Node* model = wheel.Wheel.Get()) {
            model->SetLocalRotation(math::Euler(wheel.Rotation, 0.0f, 0.0f));
        }

        WheelHit hit;
        const bool hasHit = collider.GetGroundHit(hit);
        // During a wheelie the front counts as lifted even if its collider still reaches the
        // ground, as Wheelie tilts just the body model. mGrounded is written by each wheel in
        // turn, so after the loop it tells about the rear wheel.
        const bool contact = hasHit && (rear || Wheelie == 0.0f);
        Node* axle = wheel.Axle.Get();
        WheelSkidmarks* skid = wheel.SelfWheelSkidmarks.Get();
        if (contact) {
            if (BikeParticles.BrakeParticlePrefab) {
                RunWheelEffects(i, wheel, hit, dt);
            }
            if (axle != nullptr && wheel.Wheel) {
                // Distance from the contact to the wheel's centre along the bike's up axis. With a
                // radius of 0.3 and a distance of 0.35 the model hovers, so the axle goes down by
                // 0.05; the clamp holds it within the suspension travel around its rest position.
                const float d = glm::dot(wheel.Wheel->GetPosition() - hit.point, bike.GetUp());
                Vec3 local = axle->GetLocalPosition();
                local.y = math::Clamp(local.y - (d - BikeWheels.Setting.Radius),
                                      wheel.StartPos.y - BikeWheels.Setting.Distance,
                                      wheel.StartPos.y + BikeWheels.Setting.Distance);
                axle->SetLocalPosition(local);
            }
            body->SetAngularDrag(mCrashed ? 0.0f : 10.0f);
            mGrounded = true;
            if (skid != nullptr) {
                skid->SetEnabled(true);
            }
        } else {
            mGrounded = false;
            if (skid != nullptr) {
                skid->SetEnabled(false);
            }
            if (Node* effect = ActiveParticles[i].Get()) {
                if (auto* emitter = effect->GetComponent<engine::render::ParticleEmitter>()) {
                    emitter->SetEmitting(false);
                }
            }
            if (axle != nullptr) {
                Vec3 local = axle->GetLocalPosition();
                local.y = wheel.StartPos.y - BikeWheels.Setting.Distance;
                axle->SetLocalPosition(local);
            }
            // Asks the colliders directly, because mGrounded and a wheelie's lifted front say
            // nothing certain about the other wheel.
            if (!IsWheelGrounded(0) && !IsWheelGrounded(1)) {
                body->SetCenterOfMass(kAirborneCenterOfMass);
                body->SetAngularDrag(1.0f);
                body->AddForce(Vec3(0.0f, kAirborneDownforce, 0.0f));
            }
        }
    }

    const float a = driveCount < 2 ? driveSum : driveSum / static_cast<float>(driveCount);
    // A gear outside the table gets a ratio of zero and thus no torque.
    const float ratio = mCurrentGear >= 0 && mCurrentGear < static_cast<int>(s.Gears.size())
                            ? s.Gears[static_cast<size_t>(mCurrentGear)]
                            : 0.0f;
    mMotorRPM = NextMotorRPM(mMotorRPM, a, ratio);
    const float torque = DriveTorque(mMotorRPM, mCurTorque, ratio);

    // A second loop, because the torque depends on the drive wheel's speed and the nitro state
    // gathered in the first one.
    for (WheelComponent& wheel : Wheels) {
        WheelCollider* physics = wheel.Collider.Get();
        if (physics == nullptr) {
            continue;
        }
        WheelCollider& collider = *physics;
        if (wheel.Drive) {
            if (std::abs(collider.GetRpm()) > std::abs(WantedRPM)) {
                collider.SetMotorTorque(0.0f);
            } else if (mBraking || Acceleration == 0.0f || mNeutralGear) {
                collider.SetMotorTorque(0.0f);
            } else if ((mSpeed < s.LimitForwardSpeed && mCurrentGear > 0) ||
                       (mSpeed < s.LimitBackwardSpeed && mCurrentGear == 0)) {
                // Nine tenths of the previous torque is carried over, so a steady value builds up
                // over the steps: 100 becomes 100, 190, 271 and approaches 1000. Any case that
                // sets zero starts the build-up again.
                collider.SetMotorTorque(torque + collider.GetMotorTorque() * 0.9f);
            } else {
                collider.SetMotorTorque(0.0f);
                // Replaces the brake torque set earlier in this step, holding the bike at its
                // limit.
                collider.SetBrakeTorque(kSpeedLimitBrakeTorque);
            }
        }
        // Narrows the lock with speed: with a MaxSteerAngle of 30 the full lock lasts up to 30
        // mph, and at 90 mph it is 30 / 3 = 10 degrees. The rear wheel's MaxSteer is zero, so it
        // stays straight.
        const float lockScale = math::Clamp(mSpeed / s.MaxSteerAngle, 1.0f, s.MaxSteerAngle);
        collider.SetSteerAngle(mSteer * wheel.MaxSteer / lockScale);
    }
}

void BikeControl::RunWheelEffects(size_t index, WheelComponent& wheel, const WheelHit& hit,
                                  float dt) {
    Node& bike = GetNode();
    const Node* prefab = BikeParticles.BrakeParticlePrefab.Get();
    const Node* model = wheel.Wheel.Get();
    if (prefab == nullptr || model == nullptr) {
        return;
    }
    // Created on the wheel's first contact and then reused, switched on and off through its
    // emitter.
    if (!ActiveParticles[index]) {
        Node* effect =
            GetScene().Instantiate(*prefab, model->GetPosition(), Quat(1.0f, 0.0f, 0.0f, 0.0f));
        effect->SetName("WheelParticle");
        effect->SetParent(&bike);
        auto* source = effect->AddComponent<AudioSource>();
        if (SoundManager* sounds = SoundManager::Instance;
            sounds != nullptr && !sounds->AudioMixers.empty() && sounds->AudioMixers[0]) {
            const auto groups = sounds->AudioMixers[0]->FindMatchingGroups("Master");
            if (!groups.empty()) {
                source->SetOutputAudioMixerGroup(groups[0]);
            }
        }
        ActiveParticles[index] = effect;
    }
    Node* effect = ActiveParticles[index].Get();
    auto* particles =
        effect != nullptr ? effect->GetComponent<engine::render::ParticleEmitter>() : nullptr;
    auto* audio = effect != nullptr ? effect->GetComponent<AudioSource>() : nullptr;
    if (particles == nullptr || audio == nullptr) {
        return;
    }
    const float slide = std::abs(hit.sidewaysSlip);
    const bool paused = IsGamePaused();

    bool dust = false;
    const std::string* groundTag =
        hit.collider != nullptr ? &hit.collider->GetNode().GetTag() : nullptr;
    // The search does not stop at a match, so with duplicate tags the last entry decides.
    for (const HitGround& surface : BikeSettings.HitGroundData) {
        if (groundTag == nullptr || surface.Tag != *groundTag) {
            continue;
        }
        dust = surface.Grounded;
        // The braking clip replaces the current one at once, whereas the rolling clip waits until
        // the source has stopped playing.
        if ((mBraking || slide > 0.5f) && mSpeed > 1.0f) {
            audio->SetClip(surface.BrakeSound);
        } else if (audio->GetClip() != surface.GroundSound && !audio->IsPlaying()) {
            audio->SetClip(surface.GroundSound);
        }
        particles->SetStartColor(surface.BrakeColor);
    }

    // Loose ground throws dust from mere rolling. This returns early so that the skid logic below
    // does not switch the emitter off again.
    if (dust && mSpeed > 5.0f && !mBraking) {
        particles->SetEmitting(true);
        audio->SetVolume(paused ? 0.0f : 0.5f);
        if (!audio->IsPlaying()) {
            audio->Play();
        }
        return;
    }
    const bool skidding = mBraking || slide > 0.6f;
    if (skidding && mSpeed > 1.0f) {
        // The front wheel skids visibly under the brake input alone, since the handbrake works on
        // the rear. Otherwise its effect is left in whatever state it was.
        if (Acceleration < 0.0f || index == 1) {
            if (!audio->IsPlaying()) {
                audio->Play();
            }
            particles->SetEmitting(true);
            audio->SetVolume(paused ? 0.0f : math::Clamp(mSpeed / 60.0f, 0.0f, 1.0f));
        }
    } else {
        particles->SetEmitting(false);
        audio->SetVolume(paused ? 0.0f : math::Lerp(audio->GetVolume(), 0.0f, dt * 10.0f));
    }
}

void BikeControl::OnCollisionEnter(const engine::physics::Collision& collision) {
    const int playerLayer = GetScene().GetLayers().NameToLayer("Player");
    // Contact with the player's own layer makes no crash sound.
    if (collision.node != nullptr && collision.node->GetLayer() == playerLayer) {
        return;
    }
    if (AudioSource* crash = BikeSounds.LowCrash.Get()) {
        crash->Play();
    }
}

}  // namespace openmoto
