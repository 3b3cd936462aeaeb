#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/audio/SoundSetup.h"
#include "game/vehicles/BikeRecords.h"

#include <vector>

namespace engine {
class Node;
}

namespace openmoto {

struct BikeModel;

/// Follows a vehicle from behind and above, turning with its heading but not with its lean,
/// so a rider on the test ground sees where they go. The camera manager's angles replace it
/// in the game proper.
class ChaseCamera : public engine::Copyable<ChaseCamera> {
public:
    engine::Ref<engine::Node> Target;
    float Distance = 4.0f;   ///< metres behind the target
    float Height = 1.5f;     ///< metres above the target's origin
    float Stiffness = 6.0f;  ///< per second: how fast the camera closes on its place

    void LateUpdate() override;
};

/// The test ground's surfaces as the bike's wheels know them: the road smokes and squeals
/// under a skid; the grass throws dust and rolls on gravel whenever the bike moves on it.
/// Clips come from `clips` ("BrakeSkid", "GroundRoll"); without it the surfaces are silent.
std::vector<HitGround> TestGroundSurfaces(const SoundClipProvider& clips);

/// Gives the test ground's bike a body, a shell collider and a BikeControl reading the
/// player's input (keyboard, pad or on-screen controls through the input manager), with the
/// tuning of content/vehicles/bike.json when the scene knows the content folder, and wheel
/// smoke, dust and tyre sounds per surface. `camera`,
/// when given, follows the bike. Call while the nodes are still asleep (in a scene build).
void MakeBikeRideable(engine::Node& root, const BikeModel& bike, engine::Node* camera);

}  // namespace openmoto
