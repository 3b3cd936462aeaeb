#pragma once

#include "engine/anim/IKListener.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/vehicles/RiderModel.h"

#include <memory>

namespace engine {
class Node;
}
namespace engine::anim {
class Animator;
class AnimatorController;
}  // namespace engine::anim

namespace openmoto {

class BikeControl;
struct BikeModel;

/// A temporary stand-in for the rider logic of a bike (crash, ragdoll and respawn come with
/// it later): feeds the rider's animation from the bike each frame and pins hands and feet to
/// the bike. Sits on the rider's root, next to its Animator.
///
/// Parameters: "speed" (mph, negative while rolling backwards in reverse), "right" (the
/// steering, leaned into only above 50 mph on the ground, else easing back to 0),
/// "grounded" (held for 0.2 s after the wheels leave the ground) and "wheelie" (the raw
/// wheelie input). Goals: the left hand always; the right hand and the right foot unless
/// reversing; the left foot only above 30 mph, so it can be put down when slow.
class TestRiderFeed : public engine::Copyable<TestRiderFeed>, public engine::anim::IKListener {
public:
    engine::Ref<BikeControl> Bike;
    /// Pin nodes on the bike; any may be null (that goal is skipped).
    engine::Ref<engine::Node> LeftHand;
    engine::Ref<engine::Node> RightHand;
    engine::Ref<engine::Node> LeftFoot;
    engine::Ref<engine::Node> RightFoot;
    bool IKActive = true;

    // What was fed last.
    float Steer = 0.0f;
    float Speed = 0.0f;  ///< mph, signed
    float GroundedTime = 0.0f;
    bool Grounded = false;

    void LateUpdate() override;
    void OnAnimatorIK(engine::anim::Animator& animator) override;
};

/// Where a test-ground camera looks from while a rider is aboard.
class RiderViewCamera : public engine::Copyable<RiderViewCamera> {
public:
    /// After the animation stage, so the head it rides with is this frame's.
    static constexpr int kExecutionOrder = 1'000'001;

    enum class View { Side, Front, FirstPerson };

    View Mode = View::Side;
    engine::Ref<engine::Node> Bike;
    engine::Ref<engine::Node> Head;

    void LateUpdate() override;
};

/// The rider of a test-ground bike and its pins.
struct TestRider {
    RiderModel Model;
    engine::Ref<engine::anim::Animator> Animator;
    engine::Ref<TestRiderFeed> Feed;
    /// On the bike: grips on BikeSteer (they steer), foot pegs on MainBody. Each pin stands
    /// where the wrist or ankle goes, turned as the hand or foot should be.
    engine::Ref<engine::Node> GripL;
    engine::Ref<engine::Node> GripR;
    engine::Ref<engine::Node> PegL;
    engine::Ref<engine::Node> PegR;
};

/// Seats a rider on the bike (a child of its MainBody), with pins for the IK, an Animator
/// playing `controller` (null: content/riders/rider.json of the scene's content folder, or
/// the bind pose when the scene has none) and a TestRiderFeed reading the bike's BikeControl.
/// Measured for the default bike model; call while the bike stands as it was built.
TestRider AddRider(const BikeModel& bike,
                   std::shared_ptr<const engine::anim::AnimatorController> controller = nullptr);

}  // namespace openmoto
