/*
 * Puts a handler on each ragdoll body of a rider and turns every contact into one request for a
 * pain cry. AttachTo finds the bodies by their Rigidbody components, so it has to run after they
 * are made. A contact goes to the hook if there is one, otherwise to the rider, otherwise to a
 * counter.
 */
#include "game/vehicles/PlayerCollisionHandler.h"

#include "engine/core/CloneMap.h"
#include "engine/core/Node.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/BikeAnimation.h"

namespace openmoto {

std::vector<PlayerCollisionHandler*> PlayerCollisionHandler::AttachTo(engine::Node& rider,
                                                                      const PainHooks& hooks,
                                                                      BikeAnimation* animation) {
    std::vector<PlayerCollisionHandler*> handlers;
    for (engine::physics::Rigidbody* body :
         rider.GetComponentsInChildren<engine::physics::Rigidbody>(true)) {
        engine::Node& node = body->GetNode();
        auto* handler = node.GetComponent<PlayerCollisionHandler>();
        if (handler == nullptr) {
            handler = node.AddComponent<PlayerCollisionHandler>();
        }
        // Reused handlers are overwritten too, so a second call changes the receivers without
        // doubling the cries.
        handler->Hooks = hooks;
        handler->SelfBikeAnimation = animation;
        handlers.push_back(handler);
    }
    return handlers;
}

void PlayerCollisionHandler::OnCollisionEnter(const engine::physics::Collision& /*collision*/) {
    if (Hooks.PlayPainSound) {
        Hooks.PlayPainSound();
    } else if (BikeAnimation* rider = SelfBikeAnimation.Get()) {
        rider->PlayPainSound();
    } else {
        ++StandIns.PainSoundCalls;
    }
}

void PlayerCollisionHandler::OnCloned(const engine::CloneMap& map) {
    SelfBikeAnimation = map.Remap(SelfBikeAnimation.Get());
}

}  // namespace openmoto
