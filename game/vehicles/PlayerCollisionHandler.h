#pragma once

#include "engine/core/Component.h"
#include "engine/physics/ContactListener.h"

#include <functional>
#include <vector>

namespace engine {
class Node;
}

namespace openmoto {

/// The rider's own knocks: every contact a ragdoll body makes asks the rider for a pain cry
/// (the rider plays one only if none is playing). Contacts reach the nodes of the bodies
/// and colliders involved, so one sits on each body's node (see AttachTo).
class PlayerCollisionHandler : public engine::Copyable<PlayerCollisionHandler>,
                               public engine::physics::ContactListener {
public:
    /// Where the handler reaches the rider until the rider's crash logic exists. An empty
    /// hook falls back to its stand-in below, which records the call.
    struct PainHooks {
        /// BikeAnimation.PlayPainSound of the rider.
        std::function<void()> PlayPainSound;
    };

    struct PainStandIns {
        int PainSoundCalls = 0;
    };

    PainHooks Hooks;
    PainStandIns StandIns;

    /// One handler with `hooks` on the node of every body under `rider`, reusing any already
    /// there; the handlers in the order of the bodies.
    static std::vector<PlayerCollisionHandler*> AttachTo(engine::Node& rider,
                                                         const PainHooks& hooks = {});

    void OnCollisionEnter(const engine::physics::Collision& collision) override;
};

}  // namespace openmoto
