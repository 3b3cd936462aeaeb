#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Node;
}

namespace openmoto {

/// Shows its hint in place of the on-screen steering buttons: when the game manager hides
/// them for tilt steering, the hint tells the player to lean the device instead. It sits on
/// the hint's holder, which the interface mode switches, so in controller mode neither shows.
class TiltHint : public engine::Copyable<TiltHint> {
public:
    /// The steering buttons' container (the game manager's ButtonControlsContainer).
    engine::Ref<engine::Node> SteeringButtons;
    /// The hint itself, a child of this component's node.
    engine::Ref<engine::Node> Hint;

    void OnEnable() override;
    void Update() override;

private:
    void Follow();
};

}  // namespace openmoto
