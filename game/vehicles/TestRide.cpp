/*
 * Turns a plain bike model into one that can be ridden, crashed and watched. MakeBikeRideable does
 * the wiring once, at build time: it hangs colliders, a rigidbody, the controller, the rider and
 * the camera on the model's nodes, then fills in the references between them, since several parts
 * are created before the ones they point to. Afterwards two components work frame by frame from
 * that wiring. The wheel guards read the controller's crashed state before each physics step, and
 * the camera asks the rider's animation whom to follow after the frame's updates.
 */
#include "game/vehicles/TestRide.h"

#include "engine/core/CloneMap.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleEmitter.h"
#include "game/core/GameContext.h"
#include "game/core/GameLayers.h"
#include "game/input/InputManager.h"
#include "game/vehicles/BikeAnimation.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/BikeModel.h"
#include "game/vehicles/BikeSoundSetup.h"
#include "game/vehicles/BikeTuning.h"
#include "game/vehicles/CrashCollisionHandler.h"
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

}  // namespace

// Built as a template, so this node is a pattern for copies and not an effect in the scene itself.
// Emission is off here, so a fresh copy throws nothing until its owner switches it on.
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
    // Above what steady emission needs: 45 puffs a second living 1.2 seconds each keep about 54
    // alive at once.
    puffs->maxParticles = 150;
    return effect;
}

std::vector<HitGround> TestGroundSurfaces(const SoundClipProvider& clips) {
    // Calling an empty std::function throws, so the provider is tested first and a missing one
    // gives a null clip.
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
    // Marks the surface that sounds and throws dust from mere rolling, which is why grass also
    // carries a GroundSound and the street does not.
    grass.Grounded = true;
    grass.BrakeSound = clip("BrakeSkid");
    grass.GroundSound = clip("GroundRoll");
    grass.BrakeColor = kGrassDust;
    return {street, grass};
}

// mOn starts true to match freshly added colliders, so this first call sees a difference on an
// uncrashed bike and switches the guards off before riding begins.
void CrashedWheelGuards::Awake() {
    Apply();
}

void CrashedWheelGuards::FixedUpdate() {
    Apply();
}

// Acts on changes of state, not on every step: with mOn false, a crash makes `on` true, the guards
// are enabled once, and later steps return early until the bike recovers. A missing bike counts as
// not crashed, so its guards go off.
void CrashedWheelGuards::Apply() {
    const BikeControl* bike = Bike.Get();
    const bool on = bike != nullptr && bike->Crashed();
    if (on == mOn) {
        return;
    }
    mOn = on;
    for (const auto& guard : Guards) {
        if (engine::physics::Collider* collider = guard.Get()) {
            collider->SetEnabled(on);
        }
    }
}

// Points the copy at its own bike and colliders. Left unmapped, a cloned bike would watch the
// original's crash state and switch the original's guards.
void CrashedWheelGuards::OnCloned(const engine::CloneMap& map) {
    Bike = map.Remap(Bike.Get());
    for (auto& guard : Guards) {
        guard = map.Remap(guard.Get());
    }
}

void ChaseCamera::LateUpdate() {
    engine::Node* target = Target.Get();
    if (target == nullptr) {
        return;
    }
    // Flattened to the ground plane, so pitching or leaning does not swing the camera up or down.
    // A bike pointing straight up or down leaves almost no length, and normalising that would give
    // NaNs, hence the +Z fallback.
    engine::Vec3 heading = target->GetForward();
    heading.y = 0.0f;
    if (glm::length(heading) < 1e-3f) {
        heading = engine::Vec3(0.0f, 0.0f, 1.0f);
    }
    heading = glm::normalize(heading);
    engine::Vec3 aimHeight(0.0f, 0.8f, 0.0f);
    if (engine::Node* follow = FollowTarget ? FollowTarget() : nullptr; follow != nullptr) {
        if (follow != target) {
            target = follow;
            // The bearing runs from the camera to the body, so the wanted place below lies on the
            // side where the camera already stands, and a spinning body does not drag it round.
            heading = target->GetPosition() - GetNode().GetPosition();
            heading.y = 0.0f;
            heading = glm::length(heading) > 1e-3f ? glm::normalize(heading)
                                                   : engine::Vec3(0.0f, 0.0f, 1.0f);
            aimHeight = engine::Vec3(0.0f);
        }
    }
    const engine::Vec3 aim = target->GetPosition() + aimHeight;
    // With the target at the origin, heading +Z and the default distances, this is (0, 1.5, -4).
    const engine::Vec3 wanted =
        target->GetPosition() - heading * Distance + engine::Vec3(0.0f, Height, 0.0f);
    const float dt = GetScene().GetTime().GetDeltaTime();
    // Exponential easing keeps the pace independent of frame rate: at stiffness 6 a 1/60 s frame
    // closes about 9.5% of the gap, and two such frames leave the same remainder as one of 1/30 s.
    // A zero time step moves nothing.
    const float blend = 1.0f - std::exp(-Stiffness * dt);
    engine::Node& self = GetNode();
    self.SetPosition(self.GetPosition() + (wanted - self.GetPosition()) * blend);
    self.LookAt(aim);
}

// Without a root or main body it returns before creating anything. Other gaps are tolerated: a
// missing axle costs its guard, and a missing game context means default tuning and no clips.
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
    // Root, shell, trigger and guards share this layer so that the single layer rule against the
    // player's layer, set below, covers them together.
    bikeRoot->SetLayer(GameLayers::kBike);
    shell->SetLayer(GameLayers::kBike);
    // The crash trigger: a little larger than the shell all round, so the bike feels a
    // touch a step before the shell strikes, and deep enough below it to feel the ground
    // once the bike lies on its side, but clear of the road while it rides upright.
    engine::Node* trigger = scene.CreateNode("CrashTrigger", mainBody);
    // Same centre as the shell, so the extra size is shared equally between opposite sides.
    trigger->SetLocalPosition(engine::Vec3(0.0f, 0.35f, 0.7f));
    trigger->SetLayer(GameLayers::kBike);
    trigger->AddComponent<engine::physics::BoxCollider>(engine::Vec3(0.5f, 0.7f, 1.9f))
        ->SetTrigger(true);
    auto* crashHandler = trigger->AddComponent<CrashCollisionHandler>();
    auto* guards = bikeRoot->AddComponent<CrashedWheelGuards>();
    for (engine::Node* axle : {bike.AxleFront.Get(), bike.AxleBack.Get()}) {
        if (axle == nullptr) {
            continue;
        }
        // A little inside the tyre, so a guard never touches the road before the tyre does.
        engine::Node* guard = scene.CreateNode(axle->GetName() + "Guard", axle);
        guard->SetLayer(GameLayers::kBike);
        guards->Guards.emplace_back(
            guard->AddComponent<engine::physics::BoxCollider>(engine::Vec3(0.12f, 0.5f, 0.5f)));
    }
    // A thrown rider tumbles past his own bike rather than snagging on it.
    if (auto* physics = scene.GetService<engine::physics::PhysicsWorld>()) {
        physics->IgnoreLayerCollision(GameLayers::kBike, GameLayers::kPlayer);
    }

    const auto* context = scene.GetService<GameContext>();
    const BikeTuning tuning =
        context != nullptr ? BikeTuning::Load(context->ContentFolder / "vehicles" / "bike.json")
                           : BikeTuning{};
    engine::physics::RigidbodySettings body;
    body.mass = tuning.Body.Mass;
    bikeRoot->AddComponent<engine::physics::Rigidbody>(body);

    // Must be on the root before AddRider runs, because AddRider looks the controller up there to
    // tell it about its rider.
    auto* control = bikeRoot->AddComponent<BikeControl>();
    guards->Bike = control;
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
    const TestRider rider = AddRider(bike);
    // The handler was made with the trigger, before the controller and rider existed, so its
    // references are filled in here.
    crashHandler->SelfBikeControl = control;
    crashHandler->SelfBikeAnimation = rider.Animation;

    if (camera != nullptr) {
        auto* chase = camera->AddComponent<ChaseCamera>();
        chase->Target = bikeRoot;
        // Captures the animation reference by value because the function outlives this scope. It
        // is asked again each frame, so the camera changes target as soon as the rider's follow
        // target does.
        chase->FollowTarget = [animation = rider.Animation]() -> engine::Node* {
            const BikeAnimation* follow = animation.Get();
            return follow != nullptr ? follow->StandIns.ActiveFollowTarget.Get() : nullptr;
        };
    }
}

}  // namespace openmoto
