#pragma once

#include "engine/core/Component.h"
#include "engine/physics/ContactListener.h"

namespace openmoto {

/// A debugging aid: logs the name of whatever its node's colliders or body start to touch.
class CollisionDebug : public engine::Copyable<CollisionDebug>,
                       public engine::physics::ContactListener {
public:
    void OnCollisionEnter(const engine::physics::Collision& collision) override;
};

}  // namespace openmoto
