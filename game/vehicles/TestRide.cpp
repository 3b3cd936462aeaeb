#include "game/vehicles/TestRide.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameContext.h"
#include "game/input/InputManager.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/BikeModel.h"
#include "game/vehicles/BikeSoundSetup.h"
#include "game/vehicles/BikeTuning.h"
#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/TestRider.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include <cmath>

namespace openmoto {
namespace {

// Heavy against the roster's 1000 kg wheels, whose spin the body has to carry.
constexpr float kBodyMass = 1000.0f;
// The model stands on its tyres; the wheels' suspension needs room to settle into.
constexpr float kDropHeight = 0.1f;

}  // namespace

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

    engine::physics::RigidbodySettings body;
    body.mass = kBodyMass;
    bikeRoot->AddComponent<engine::physics::Rigidbody>(body);

    auto* control = bikeRoot->AddComponent<BikeControl>();
    if (const auto* context = scene.GetService<GameContext>()) {
        BikeTuning::Load(context->ContentFolder / "vehicles" / "bike.json")
            .ApplyTo(control->BikeSettings, control->BikeWheels.Setting);
        control->BikeSounds = CreateBikeSounds(*bikeRoot, context->SoundClips, false);
    }
    control->BikeWheels.Wheels = {bike.WheelFront.Get(), bike.WheelBack.Get(), bike.AxleFront.Get(),
                                  bike.AxleBack.Get()};
    control->BikeSettings.MainBody = mainBody;
    control->BikeSettings.BikeSteer = bike.BikeSteer.Get();
    AddRider(bike);

    if (camera != nullptr) {
        camera->AddComponent<ChaseCamera>()->Target = bikeRoot;
    }
}

}  // namespace openmoto
