/*
 * Keeps the hint's active flag opposite to that of the steering buttons, checked on enable and
 * every update, and switches it only on a change.
 */
#include "game/input/TiltHint.h"

#include "engine/core/Node.h"

namespace openmoto {

void TiltHint::OnEnable() {
    Follow();
}

void TiltHint::Update() {
    Follow();
}

void TiltHint::Follow() {
    engine::Node* hint = Hint.Get();
    if (hint == nullptr) {
        return;
    }
    const engine::Node* steering = SteeringButtons.Get();
    // With no steering container set, the hint stays hidden.
    const bool show = steering != nullptr && !steering->IsActiveSelf();
    if (hint->IsActiveSelf() != show) {
        hint->SetActive(show);
    }
}

}  // namespace openmoto
