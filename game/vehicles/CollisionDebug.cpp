/*
 * Logs the names of both nodes when a collision begins, with "?" for a null other node.
 */
#include "game/vehicles/CollisionDebug.h"

#include "engine/core/Node.h"
#include "engine/log/Log.h"

namespace openmoto {

void CollisionDebug::OnCollisionEnter(const engine::physics::Collision& collision) {
    engine::log::Info("CollisionDebug: '{}' touched '{}'", GetNode().GetName(),
                      collision.node != nullptr ? collision.node->GetName() : "?");
}

}  // namespace openmoto
