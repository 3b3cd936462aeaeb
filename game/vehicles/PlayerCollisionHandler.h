#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/ContactListener.h"

#include <functional>
#include <vector>

namespace engine {
class Node;
}

namespace openmoto {

class BikeAnimation;

/// The rider's own knocks: every contact a ragdoll body makes asks the rider for a pain cry
/// (the rider plays one only if none is playing). Contacts reach the nodes of the bodies
/// and colliders involved, so one sits on each body's node (see AttachTo).
class PlayerCollisionHandler : public engine::Copyable<PlayerCollisionHandler>,
                               public engine::physics::ContactListener {
public:
    /// Another receiver of the knocks than SelfBikeAnimation. An empty hook falls back to
    /// SelfBikeAnimation, and without one to the stand-in below, which records the call.
    struct PainHooks {
        /// Takes the place of SelfBikeAnimation.PlayPainSound.
        std::function<void()> PlayPainSound;
    };

    /// The rider whose cry a knock asks for.
    engine::Ref<BikeAnimation> SelfBikeAnimation;

    struct PainStandIns {
        int PainSoundCalls = 0;
    };

    PainHooks Hooks;
    PainStandIns StandIns;

    /// One handler with `hooks` on the node of every body under `rider`, reusing any already
    /// there, each pointed at `animation` (may be null); the handlers in the order of the
    /// bodies.
    static std::vector<PlayerCollisionHandler*> AttachTo(engine::Node& rider,
                                                         const PainHooks& hooks = {},
                                                         BikeAnimation* animation = nullptr);
    void OnCloned(const engine::CloneMap& map) override;

    void OnCollisionEnter(const engine::physics::Collision& collision) override;
};

}  // namespace openmoto
