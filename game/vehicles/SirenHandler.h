#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Node;
}

namespace openmoto {

/// A vehicle's siren lights: two lamps that flash in turn while the siren is on. Each lamp
/// is a node shown or hidden; both are dark while the siren is off.
class SirenHandler : public engine::Copyable<SirenHandler> {
public:
    engine::Ref<engine::Node> LeftLight;
    engine::Ref<engine::Node> RightLight;
    /// Seconds each lamp stays lit before the other takes over.
    float FlashInterval = 0.18f;

    void SetSirenState(bool on);
    bool IsOn() const { return mOn; }

    void Start() override;
    void Update() override;

private:
    void ShowLamps(bool left, bool right);

    bool mOn = false;
    float mTimer = 0.0f;
    bool mLeftLit = true;
};

}  // namespace openmoto
