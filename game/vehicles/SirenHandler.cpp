/*
 * Flashes two lamp nodes in turn. SetSirenState restarts the cycle with the left lamp, Update
 * swaps the lamps, and Start applies the stored state, so the siren may be switched on before the
 * component starts.
 */
#include "game/vehicles/SirenHandler.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace openmoto {

void SirenHandler::SetSirenState(bool on) {
    mOn = on;
    mTimer = 0.0f;
    mLeftLit = true;
    ShowLamps(on, false);
}

void SirenHandler::Start() {
    ShowLamps(mOn, false);
}

void SirenHandler::Update() {
    if (!mOn) {
        return;
    }
    // On game time: a paused game freezes the lamps with everything else.
    mTimer += GetScene().GetTime().GetDeltaTime();
    if (mTimer < FlashInterval) {
        return;
    }
    // Drops the overshoot, so swaps land on whole frames: at 60 frames a second 0.18 s becomes 11
    // frames.
    mTimer = 0.0f;
    mLeftLit = !mLeftLit;
    ShowLamps(mLeftLit, !mLeftLit);
}

void SirenHandler::ShowLamps(bool left, bool right) {
    if (engine::Node* lamp = LeftLight.Get()) {
        lamp->SetActive(left);
    }
    if (engine::Node* lamp = RightLight.Get()) {
        lamp->SetActive(right);
    }
}

}  // namespace openmoto
