#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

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

/// Gives the test ground's bike a body, a shell collider and a BikeControl reading the
/// player's input (keyboard, pad or on-screen controls through the input manager), with the
/// tuning of content/vehicles/bike.json when the scene knows the content folder. `camera`,
/// when given, follows the bike. Call while the nodes are still asleep (in a scene build).
void MakeBikeRideable(engine::Node& root, const BikeModel& bike, engine::Node* camera);

}  // namespace openmoto
