#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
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

class BikeAnimation;
class Ragdoll;
struct BikeModel;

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

/// The rider of a test-ground bike, its pins and its crash.
/// The rider's eyes on the head: behind the visor (the helmet's inside faces away and is not
/// drawn), looking this many degrees down over the bars.
inline const engine::Vec3 kRiderEyeOffset(0.0f, 0.085f, 0.11f);
inline constexpr float kRiderEyePitch = 38.0f;

struct TestRider {
    RiderModel Model;
    engine::Ref<engine::anim::Animator> Animator;
    engine::Ref<BikeAnimation> Animation;
    engine::Ref<Ragdoll> RiderRagdoll;
    /// On the bike: grips on BikeSteer (they steer), foot pegs on MainBody. Each pin stands
    /// where the wrist or ankle goes, turned as the hand or foot should be.
    engine::Ref<engine::Node> GripL;
    engine::Ref<engine::Node> GripR;
    engine::Ref<engine::Node> PegL;
    engine::Ref<engine::Node> PegR;
};

/// Seats a rider on the bike (a child of its MainBody), with pins for the IK, an Animator
/// playing `controller` (null: content/riders/rider.json of the scene's content folder, or
/// the bind pose when the scene has none), a ragdoll on the skeleton whose knocks ask for a
/// pain cry, and the BikeAnimation that rides, crashes and respawns it, with the crash sound
/// on the bike and the cries on the rider's head (clips "CrashSound", "PainCry1".. from the
/// scene's sound catalogue; silent without one). The bike's BikeControl is told of its rider.
/// Measured for the default bike model; call while the nodes are asleep, with the bike
/// standing as it was built.
TestRider AddRider(const BikeModel& bike,
                   std::shared_ptr<const engine::anim::AnimatorController> controller = nullptr);

}  // namespace openmoto
