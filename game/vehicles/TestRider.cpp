#include "game/vehicles/TestRider.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameContext.h"
#include "game/vehicles/BikeAnimation.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/BikeModel.h"
#include "game/vehicles/PlayerCollisionHandler.h"
#include "game/vehicles/Ragdoll.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include <cmath>
#include <string_view>

namespace openmoto {
namespace {

using engine::Node;
using engine::Quat;
using engine::Vec3;
using engine::anim::Animator;

// Where BuildBikeModel draws the parts the rider touches, in the space of the default bike
// (origin on the ground between the wheels), for the right side; the left mirrors them.
const Vec3 kGripCentre(0.30f, 1.102f, 0.29f);
const Vec3 kPegCentre(0.17f, 0.35f, -0.25f);
/// The Pelvis sits this high above the seat's top (0.955 m at z -0.32).
const Vec3 kPelvisSeat(0.0f, 1.065f, -0.26f);

/// Metres from the wrist to the middle of the fist round a grip.
constexpr float kWristToFist = 0.075f;
/// The ankle above and behind the peg, so the ball of the foot rests on it.
const Vec3 kAnkleOverPeg(0.0f, 0.085f, -0.1f);

/// The pain cries of the sound catalogue, any of which a knock may bring.
constexpr std::string_view kPainCries[] = {"PainCry1", "PainCry2", "PainCry3", "PainCry4"};

/// A rotation whose +Y is `y` and whose +Z leans toward `z`.
Quat Frame(const Vec3& y, const Vec3& z) {
    const Vec3 yAxis = glm::normalize(y);
    const Vec3 zAxis = glm::normalize(z - yAxis * glm::dot(z, yAxis));
    const Vec3 xAxis = glm::cross(yAxis, zAxis);
    return glm::quat_cast(glm::mat3(xAxis, yAxis, zAxis));
}

engine::audio::AudioSource* MakeVoice(Node& carrier, const char* name,
                                      std::shared_ptr<const engine::audio::AudioClip> clip) {
    Node* node = carrier.GetScene().CreateNode(name, &carrier);
    auto* source = node->AddComponent<engine::audio::AudioSource>();
    source->SetSpatialBlend(1.0f);
    source->SetClip(std::move(clip));
    return source;
}

Node* MakePin(Node& carrier, const char* name, const Node& bikeRoot, const Vec3& bikePoint,
              const Quat& bikeRotation) {
    Node* pin = carrier.GetScene().CreateNode(name, &carrier);
    pin->SetPosition(bikeRoot.TransformPoint(bikePoint));
    pin->SetRotation(bikeRoot.GetRotation() * bikeRotation);
    return pin;
}

}  // namespace

void RiderViewCamera::LateUpdate() {
    const Node* bike = Bike.Get();
    if (bike == nullptr) {
        return;
    }
    Node& self = GetNode();
    if (Mode == View::FirstPerson) {
        const Node* head = Head.Get();
        if (head == nullptr) {
            return;
        }
        self.SetPosition(head->TransformPoint(kRiderEyeOffset));
        self.SetRotation(head->GetRotation() * engine::math::Euler(kRiderEyePitch, 0.0f, 0.0f));
        return;
    }
    Vec3 heading = bike->GetForward();
    heading.y = 0.0f;
    heading = glm::length(heading) > 1e-3f ? glm::normalize(heading) : Vec3(0.0f, 0.0f, 1.0f);
    const Vec3 right(heading.z, 0.0f, -heading.x);
    const Vec3 aim = bike->GetPosition() + Vec3(0.0f, 0.85f, 0.0f);
    const Vec3 from = Mode == View::Side ? aim + right * 3.4f + Vec3(0.0f, 0.15f, 0.0f)
                                         : aim + heading * 3.0f + right * 1.7f + Vec3(0, 0.35f, 0);
    self.SetPosition(from);
    self.LookAt(aim);
}

TestRider AddRider(const BikeModel& bike,
                   std::shared_ptr<const engine::anim::AnimatorController> controller) {
    TestRider rider;
    Node* bikeRoot = bike.Root.Get();
    Node* mainBody = bike.MainBody.Get();
    Node* steer = bike.BikeSteer.Get();
    if (bikeRoot == nullptr || mainBody == nullptr || steer == nullptr) {
        return rider;
    }
    engine::Scene& scene = bikeRoot->GetScene();
    const auto* context = scene.GetService<GameContext>();
    if (controller == nullptr) {
        controller = context != nullptr ? engine::anim::AnimatorController::Load(
                                              context->ContentFolder / "riders" / "rider.json")
                                        : engine::anim::AnimatorController::Empty();
    }

    // Hands: the fist round the grip, the fingers forward and a little down and out along
    // the forearm's line, the back of the hand up.
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 grip(kGripCentre.x * side, kGripCentre.y, kGripCentre.z);
        const Vec3 fingers = glm::normalize(Vec3(0.12f * side, -0.45f, 1.0f));
        Node* pin = MakePin(*steer, side < 0.0f ? "GripL" : "GripR", *bikeRoot,
                            grip - fingers * kWristToFist, Frame(fingers, Vec3(0, 1, 0)));
        (side < 0.0f ? rider.GripL : rider.GripR) = pin;
    }
    // Feet: the ball on the peg, the toes a little down and out.
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 peg(kPegCentre.x * side, kPegCentre.y, kPegCentre.z);
        const Vec3 toes = glm::normalize(Vec3(0.08f * side, -0.2f, 1.0f));
        Node* pin = MakePin(*mainBody, side < 0.0f ? "PegL" : "PegR", *bikeRoot,
                            peg + kAnkleOverPeg, Frame(Vec3(0, -1, 0), toes));
        (side < 0.0f ? rider.PegL : rider.PegR) = pin;
    }

    rider.Model = BuildRiderModel(*mainBody);
    Node* root = rider.Model.Root.Get();
    root->SetPosition(
        bikeRoot->TransformPoint(kPelvisSeat - Vec3(0.0f, RiderModel::kPelvisHeight, 0.0f)));
    root->SetRotation(bikeRoot->GetRotation());

    rider.Animator = root->AddComponent<Animator>(std::move(controller));
    rider.RiderRagdoll = Ragdoll::Build(*root);

    auto* animation = root->AddComponent<BikeAnimation>();
    animation->SelfBike = bikeRoot;
    animation->Player = root;
    animation->Pelvis = rider.Model.Pelvis;
    if (rider.RiderRagdoll.Get() != nullptr) {
        animation->PelvisRigidbody = rider.RiderRagdoll->GetPelvisBody();
    }
    animation->IKPoints = {rider.GripR, rider.GripL, rider.PegR, rider.PegL};

    const SoundClipProvider clips = context != nullptr ? context->SoundClips : SoundClipProvider{};
    auto clip = [&](std::string_view name) {
        return clips ? clips(name) : std::shared_ptr<const engine::audio::AudioClip>();
    };
    // The crash is the bike's noise; the cries come from the rider's head wherever it goes.
    animation->CrashSound = MakeVoice(*bikeRoot, "CrashSound", clip("CrashSound"));
    if (Node* head = rider.Model.Head.Get()) {
        animation->PainAudioSource = MakeVoice(*head, "PainVoice", nullptr);
    }
    for (std::string_view cry : kPainCries) {
        if (auto made = clip(cry)) {
            animation->PainSources.push_back(std::move(made));
        }
    }
    PlayerCollisionHandler::AttachTo(*root, {}, animation);
    rider.Animation = animation;
    if (auto* control = bikeRoot->GetComponent<BikeControl>()) {
        control->SelfBikeAnimation = animation;
    }
    return rider;
}

}  // namespace openmoto
