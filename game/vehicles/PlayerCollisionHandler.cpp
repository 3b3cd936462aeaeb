#include "game/vehicles/PlayerCollisionHandler.h"

#include "engine/core/Node.h"
#include "engine/physics/Rigidbody.h"

namespace openmoto {

std::vector<PlayerCollisionHandler*> PlayerCollisionHandler::AttachTo(engine::Node& rider,
                                                                      const PainHooks& hooks) {
    std::vector<PlayerCollisionHandler*> handlers;
    for (engine::physics::Rigidbody* body :
         rider.GetComponentsInChildren<engine::physics::Rigidbody>(true)) {
        engine::Node& node = body->GetNode();
        auto* handler = node.GetComponent<PlayerCollisionHandler>();
        if (handler == nullptr) {
            handler = node.AddComponent<PlayerCollisionHandler>();
        }
        handler->Hooks = hooks;
        handlers.push_back(handler);
    }
    return handlers;
}

void PlayerCollisionHandler::OnCollisionEnter(const engine::physics::Collision& /*collision*/) {
    if (Hooks.PlayPainSound) {
        Hooks.PlayPainSound();
    } else {
        ++StandIns.PainSoundCalls;
    }
}

}  // namespace openmoto
