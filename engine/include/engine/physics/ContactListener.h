#pragma once

#include "engine/physics/PhysicsTypes.h"

namespace engine::physics {

/// Implemented by components that want contact and trigger callbacks. The world calls them
/// after each physics step (triggers first, then contacts) on every component of the
/// collider's node and of its body's node that implements this, enabled or not, as long as
/// the node is active. Pairs:
/// - contacts only when neither collider is a trigger and one of the bodies is dynamic;
/// - triggers when one collider is a trigger and one of them has a body (kinematic counts).
/// A collider that is disabled or destroyed leaves its pairs without an exit call.
class ContactListener {
public:
    virtual ~ContactListener() = default;
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
};

}  // namespace engine::physics
