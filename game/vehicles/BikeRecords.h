#pragma once

#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "engine/render/Color.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace engine::audio {
class AudioClip;
class AudioSource;
}  // namespace engine::audio

namespace engine::physics {
class WheelCollider;
struct WheelHit;
}  // namespace engine::physics

namespace engine::render {
class ParticleEmitter;
}

namespace openmoto {

class WheelSkidmarks;

/// The wheel model nodes of a bike.
struct ConnectWheel {
    /// The wheel models, which spin.
    engine::Ref<engine::Node> WheelFront;
    engine::Ref<engine::Node> WheelBack;
    /// The axles, which move with the suspension.
    engine::Ref<engine::Node> AxleFront;
    engine::Ref<engine::Node> AxleBack;
};

/// The physics tuning shared by both wheels.
struct WheelSetting {
    float Radius = 0.3f;     ///< metres
    float Weight = 1000.0f;  ///< kg of the physics wheel (its spin inertia)
    float Distance = 0.2f;   ///< metres of suspension travel each way from the rest height
};

struct BikeWheel {
    ConnectWheel Wheels;
    WheelSetting Setting;
};

/// The bike's own audio sources. The sirens are played by the vehicle manager; a bike
/// without StingerSiren has no siren.
struct BikeSound {
    engine::Ref<engine::audio::AudioSource> IdleEngine;
    engine::Ref<engine::audio::AudioSource> LowEngine;
    engine::Ref<engine::audio::AudioSource> HighEngine;
    engine::Ref<engine::audio::AudioSource> LowCrash;
    engine::Ref<engine::audio::AudioSource> Nitro;
    engine::Ref<engine::audio::AudioSource> SwitchGear;
    engine::Ref<engine::audio::AudioSource> StingerSiren;
    engine::Ref<engine::audio::AudioSource> WailSiren;
    engine::Ref<engine::audio::AudioSource> YelpSiren;
};

struct BikeParticle {
    /// Template holding a particle emitter, copied once per wheel; none means no wheel
    /// effects at all.
    engine::Ref<engine::Node> BrakeParticlePrefab;
    /// The nitro flames; the second may be absent.
    engine::Ref<engine::render::ParticleEmitter> ShiftParticle1;
    engine::Ref<engine::render::ParticleEmitter> ShiftParticle2;
};

/// One ground surface, matched against the tag of the collider under a wheel.
struct HitGround {
    std::string Tag = "street";
    /// The surface throws dust while rolling.
    bool Grounded = false;
    std::shared_ptr<const engine::audio::AudioClip> BrakeSound;
    std::shared_ptr<const engine::audio::AudioClip> GroundSound;
    engine::Color BrakeColor = engine::Color::White();
};

/// The tuning of one bike. Speeds in mph, engine speeds in rpm, angles in degrees.
struct BikeSetting {
    std::vector<HitGround> HitGroundData;
    /// Carries the body and the rider; tips back in a wheelie.
    engine::Ref<engine::Node> MainBody;
    /// The handlebar; may be absent.
    engine::Ref<engine::Node> BikeSteer;
    float MaxWheelie = 0.4f;  ///< degrees of wheelie pitch
    float SpeedWheelie = 30.0f;
    float SlipBrake = 3.0f;      ///< rear grip divisor approached in a power slide
    float Springs = 3500.0f;     ///< N/m
    float Dampers = 4000.0f;     ///< N·s/m
    float BikePower = 120.0f;    ///< N·m base torque
    float ShiftPower = 150.0f;   ///< N·m base torque while the nitro burns
    float BrakePower = 8000.0f;  ///< N·m
    /// Centre of mass while riding, in the bike's frame.
    engine::Vec3 ShiftCenter{0.0f, -0.6f, 0.0f};
    float MaxSteerAngle = 30.0f;  ///< degrees of front-wheel lock
    float MaxTurn = 1.5f;         ///< lean per degree of steer
    float ShiftDownRPM = 1500.0f;
    float ShiftUpRPM = 4000.0f;
    float IdleRPM = 700.0f;
    float Stiffness = 1.0f;  ///< tyre friction stiffness
    bool AutomaticGear = true;
    /// Ratios; entry 0 is reverse (negative).
    std::vector<float> Gears{-10.0f, 9.0f, 6.0f, 4.5f, 3.0f, 2.5f};
    float LimitBackwardSpeed = 60.0f;  ///< mph
    float LimitForwardSpeed = 220.0f;  ///< mph
};

/// One wheel as the controller runs it, built at creation.
struct WheelComponent {
    engine::Ref<engine::Node> Wheel;  ///< the model, which spins
    engine::Ref<engine::Node> Axle;   ///< moves with the suspension
    engine::Ref<engine::physics::WheelCollider> Collider;
    /// Drive wheel only.
    engine::Ref<WheelSkidmarks> SelfWheelSkidmarks;
    /// The axle's local position at creation.
    engine::Vec3 StartPos{0.0f};
    float Rotation = 0.0f;  ///< degrees of visual spin
    float MaxSteer = 0.0f;  ///< degrees
    bool Drive = false;
};

}  // namespace openmoto
