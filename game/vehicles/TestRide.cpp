#include "game/vehicles/TestRide.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleEmitter.h"
#include "game/core/GameContext.h"
#include "game/core/GameLayers.h"
#include "game/input/InputManager.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/BikeModel.h"
#include "game/vehicles/BikeSoundSetup.h"
#include "game/vehicles/BikeTuning.h"
#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/TestGround.h"
#include "game/vehicles/TestRider.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include <cmath>

namespace openmoto {
namespace {

// The model stands on its tyres; the wheels' suspension needs room to settle into.
constexpr float kDropHeight = 0.1f;

// What the wheels throw: tyre smoke on the road, dust on the grass.
const engine::Color kTyreSmoke(0.86f, 0.86f, 0.88f, 0.55f);
const engine::Color kGrassDust(0.56f, 0.46f, 0.30f, 0.6f);

/// The wheel effect each wheel copies on its first ground contact: soft puffs that leave the
/// tyre, swell and drift up a little as they fade. It starts quiet; the bike turns it on.
engine::Node* MakeWheelEffect(engine::Scene& scene) {
    engine::Node* effect = scene.CreateTemplate("WheelEffect");
    auto* puffs = effect->AddComponent<engine::render::ParticleEmitter>();
    puffs->SetRate(45.0f);
    puffs->SetEmitting(false);
    puffs->startSpeed = 1.2f;
    puffs->startSize = 0.3f;
    puffs->endSize = 1.6f;
    puffs->lifetime = 1.2f;
    puffs->gravityModifier = -0.04f;
    puffs->spreadAngle = 55.0f;
    puffs->drag = 1.5f;
    puffs->maxParticles = 150;
    return effect;
}

}  // namespace

std::vector<HitGround> TestGroundSurfaces(const SoundClipProvider& clips) {
    auto clip = [&](std::string_view name) {
        return clips ? clips(name) : std::shared_ptr<const engine::audio::AudioClip>();
    };
    HitGround street;
    street.Tag = std::string(TestGround::kStreetTag);
    street.Grounded = false;
    street.BrakeSound = clip("BrakeSkid");
    street.BrakeColor = kTyreSmoke;
    HitGround grass;
    grass.Tag = std::string(TestGround::kGrassTag);
    grass.Grounded = true;
    grass.BrakeSound = clip("BrakeSkid");
    grass.GroundSound = clip("GroundRoll");
    grass.BrakeColor = kGrassDust;
    return {street, grass};
}

void ChaseCamera::LateUpdate() {
    engine::Node* target = Target.Get();
    if (target == nullptr) {
        return;
    }
    engine::Vec3 heading = target->GetForward();
    heading.y = 0.0f;
    if (glm::length(heading) < 1e-3f) {
        heading = engine::Vec3(0.0f, 0.0f, 1.0f);
    }
    heading = glm::normalize(heading);
    const engine::Vec3 aim = target->GetPosition() + engine::Vec3(0.0f, 0.8f, 0.0f);
    const engine::Vec3 wanted =
        target->GetPosition() - heading * Distance + engine::Vec3(0.0f, Height, 0.0f);
    const float dt = GetScene().GetTime().GetDeltaTime();
    const float blend = 1.0f - std::exp(-Stiffness * dt);
    engine::Node& self = GetNode();
    self.SetPosition(self.GetPosition() + (wanted - self.GetPosition()) * blend);
    self.LookAt(aim);
}

void MakeBikeRideable(engine::Node& root, const BikeModel& bike, engine::Node* camera) {
    engine::Scene& scene = root.GetScene();
    engine::Node* bikeRoot = bike.Root.Get();
    engine::Node* mainBody = bike.MainBody.Get();
    if (bikeRoot == nullptr || mainBody == nullptr) {
        return;
    }
    bikeRoot->SetPosition(bikeRoot->GetPosition() + engine::Vec3(0.0f, kDropHeight, 0.0f));

    // The controller reads the player through the input manager, as in the game.
    scene.CreateNode("Input", &root)->AddComponent<InputManager>();
    scene.CreateNode("Skidmarks", &root)->AddComponent<Skidmarks>();

    // A shell around frame, tank and seat: the part that scrapes and crashes. MainBody
    // turns about the rear axle, so the shell reaches forward from it.
    engine::Node* shell = scene.CreateNode("Shell", mainBody);
    shell->SetLocalPosition(engine::Vec3(0.0f, 0.35f, 0.7f));
    shell->AddComponent<engine::physics::BoxCollider>(engine::Vec3(0.3f, 0.5f, 1.4f));
    bikeRoot->SetLayer(GameLayers::kBike);
    shell->SetLayer(GameLayers::kBike);

    const auto* context = scene.GetService<GameContext>();
    const BikeTuning tuning =
        context != nullptr ? BikeTuning::Load(context->ContentFolder / "vehicles" / "bike.json")
                           : BikeTuning{};
    engine::physics::RigidbodySettings body;
    body.mass = tuning.Body.Mass;
    bikeRoot->AddComponent<engine::physics::Rigidbody>(body);

    auto* control = bikeRoot->AddComponent<BikeControl>();
    if (context != nullptr) {
        tuning.ApplyTo(control->BikeSettings, control->BikeWheels.Setting);
        control->BikeSounds = CreateBikeSounds(*bikeRoot, context->SoundClips, false);
    }
    control->BikeWheels.Wheels = {bike.WheelFront.Get(), bike.WheelBack.Get(), bike.AxleFront.Get(),
                                  bike.AxleBack.Get()};
    control->BikeSettings.HitGroundData =
        TestGroundSurfaces(context != nullptr ? context->SoundClips : SoundClipProvider{});
    control->BikeParticles.BrakeParticlePrefab = MakeWheelEffect(scene);
    control->BikeSettings.MainBody = mainBody;
    control->BikeSettings.BikeSteer = bike.BikeSteer.Get();
    AddRider(bike);

    if (camera != nullptr) {
        camera->AddComponent<ChaseCamera>()->Target = bikeRoot;
    }
}

}  // namespace openmoto
