#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/audio/SoundSetup.h"
#include "game/vehicles/BikeRecords.h"

#include <functional>
#include <vector>

namespace engine {
class Node;
class Scene;
}  // namespace engine
namespace engine::physics {
class Collider;
}

namespace openmoto {

class BikeControl;
struct BikeModel;

/// Follows a vehicle from behind and above, turning with its heading but not with its lean,
/// so a rider on the test ground sees where they go. The camera manager's angles replace it
/// in the game proper.
class ChaseCamera : public engine::Copyable<ChaseCamera> {
public:
    engine::Ref<engine::Node> Target;
    /// The camera's follow target when there is one (the rider's body in a crash): the
    /// camera then keeps its own bearing on it rather than the target's heading, which
    /// tumbles. Empty, or answering null, follows Target.
    std::function<engine::Node*()> FollowTarget;
    float Distance = 4.0f;   ///< metres behind the target
    float Height = 1.5f;     ///< metres above the target's origin
    float Stiffness = 6.0f;  ///< per second: how fast the camera closes on its place

    void LateUpdate() override;
};

/// Solid wheels for a crashed bike: while riding, the wheels are rays that hold the body up,
/// and once they are switched off in a crash the bike would sink to its shell. These colliders
/// are on exactly while the bike is crashed, so it lies and tumbles on its wheels.
class CrashedWheelGuards : public engine::Copyable<CrashedWheelGuards> {
public:
    engine::Ref<BikeControl> Bike;
    std::vector<engine::Ref<engine::physics::Collider>> Guards;

    void Awake() override;
    /// Before the physics step, so the bike lands on them in the step it crashes.
    void FixedUpdate() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void Apply();
    bool mOn = true;
};

/// The test ground's surfaces as the bike's wheels know them: the road smokes and squeals
/// under a skid; the grass throws dust and rolls on gravel whenever the bike moves on it.
/// Clips come from `clips` ("BrakeSkid", "GroundRoll"); without it the surfaces are silent.
std::vector<HitGround> TestGroundSurfaces(const SoundClipProvider& clips);

/// The wheel effect each wheel of a bike copies on its first ground contact: soft puffs
/// that leave the tyre, swell and drift up a little as they fade. It starts quiet; the bike
/// turns it on.
engine::Node* MakeWheelEffect(engine::Scene& scene);

/// Gives the test ground's bike a body, a shell collider and a BikeControl reading the
/// player's input (keyboard, pad or on-screen controls through the input manager), with the
/// tuning of content/vehicles/bike.json when the scene knows the content folder, and wheel
/// smoke, dust and tyre sounds per surface; seats the rider (AddRider) and gives the body a
/// crash trigger that hands the world's touches to him. `camera`, when given, follows the
/// bike, or the rider's body while he is thrown. Call while the nodes are still asleep (in
/// a scene build).
void MakeBikeRideable(engine::Node& root, const BikeModel& bike, engine::Node* camera);

}  // namespace openmoto
