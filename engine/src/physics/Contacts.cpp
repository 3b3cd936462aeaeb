// Touching pairs after a step, and the trigger and contact callbacks they produce.

#include "BulletMath.h"
#include "WorldImpl.h"

#include "engine/core/Node.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactListener.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>

namespace engine::physics::detail {

namespace {

// Enter is a pair absent from the previous step, Stay one present in both, Exit one present only
// in the previous step.
enum class Phase { Enter, Stay, Exit };

// Orders pairs by a, then b. GatherContacts sorts with it, and DispatchEvents relies on that same
// order for its merge walk and binary search.
bool KeyLess(const ContactPair& x, const ContactPair& y) {
    return x.a != y.a ? x.a < y.a : x.b < y.b;
}

// Listeners on the collider's node and, when elsewhere, on its body's node.
void CollectListeners(const ColliderRecord& collider, std::vector<ContactListener*>& out) {
    // The caller reuses one vector for many colliders, so earlier results must go.
    out.clear();
    auto gather = [&out](const Node& node) {
        if (!node.IsActiveInHierarchy()) {
            return;
        }
        for (size_t i = 0; i < node.GetComponentCount(); ++i) {
            if (auto* listener = dynamic_cast<ContactListener*>(node.GetComponentAt(i))) {
                out.push_back(listener);
            }
        }
    };
    const Node& node = collider.component->GetNode();
    gather(node);
    // When the body sits on the collider's own node, gathering again would call each listener
    // twice.
    if (collider.owner != nullptr && &collider.owner->component->GetNode() != &node) {
        gather(collider.owner->component->GetNode());
    }
}

// Linear velocity plus spin crossed with the arm from the body's origin, using the velocities
// saved before the solver changed them. A spin of 2 about +Z adds 2 along +Y at a point 1 along
// +X. A collider without a body counts as still.
Vec3 PreSolveVelocityAt(const ColliderRecord& collider, const Vec3& point) {
    const BodyRecord* body = collider.owner;
    if (body == nullptr) {
        return Vec3(0.0f);
    }
    const Vec3 center = FromBt(body->body->getWorldTransform().getOrigin());
    return body->preSolveVelocity + glm::cross(body->preSolveAngularVelocity, point - center);
}

}  // namespace

// Maps a Bullet object back to a collider record. The tag names either one collider directly or a
// body, whose solids are then picked by child index. The result is null for an untagged object or
// a body without solids.
ColliderRecord* WorldImpl::ResolveCollider(const btCollisionObject* object, int index) const {
    const auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
    if (tag == nullptr) {
        return nullptr;
    }
    if (tag->collider != nullptr) {
        return tag->collider;
    }
    const auto& solids = tag->body->solids;
    if (solids.empty()) {
        return nullptr;
    }
    // A triangle mesh inside a kinematic compound reports its triangle here, not its child.
    if (index < 0 || static_cast<size_t>(index) >= solids.size()) {
        return solids.front();
    }
    return solids[static_cast<size_t>(index)];
}

// Flattens Bullet's contact manifolds into one entry per collider pair, with its points and summed
// impulse, then drops pairs that raise no callbacks and sorts the rest.
void WorldImpl::GatherContacts(std::vector<ContactPair>& pairs) const {
    pairs.clear();
    const int manifolds = mDispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* manifold = mDispatcher->getManifoldByIndexInternal(m);
        const int count = manifold->getNumContacts();
        for (int p = 0; p < count; ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // Bullet keeps points for shapes that are near but apart. Distance is negative when
            // they overlap, so only gaps wider than the offset are skipped.
            if (point.getDistance() > mSettings.contactOffset) {
                continue;
            }
            ColliderRecord* colliderA = ResolveCollider(manifold->getBody0(), point.m_index0);
            ColliderRecord* colliderB = ResolveCollider(manifold->getBody1(), point.m_index1);
            if (colliderA == nullptr || colliderB == nullptr || colliderA == colliderB ||
                !colliderA->alive || !colliderB->alive) {
                continue;
            }
            // Whole bodies pair by the union of their layers; each child pair must agree.
            if (!LayersCollide(1u << colliderA->layer, 1u << colliderB->layer)) {
                continue;
            }
            Vec3 normal = FromBt(point.m_normalWorldOnB);  // from B toward A
            const Vec3 onA = FromBt(point.getPositionWorldOnA());
            const Vec3 onB = FromBt(point.getPositionWorldOnB());
            Vec3 impulse = normal * point.getAppliedImpulse();
            // The lower id always comes first, so a pair has one key whichever way Bullet lists
            // it: 7 and 3 become a = 3, b = 7. The normal and impulse flip with the swap, so they
            // still point from the second collider toward the first.
            if (colliderB->id < colliderA->id) {
                std::swap(colliderA, colliderB);
                normal = -normal;
                impulse = -impulse;
            }
            ContactPair key;
            key.a = colliderA->id;
            key.b = colliderB->id;
            // Points of the same two colliders can arrive from different manifolds, so each one is
            // merged into an existing entry if there is one.
            auto it = std::find_if(pairs.begin(), pairs.end(), [&key](const ContactPair& pair) {
                return pair.a == key.a && pair.b == key.b;
            });
            if (it == pairs.end()) {
                key.first = colliderA;
                key.second = colliderB;
                key.trigger = colliderA->trigger || colliderB->trigger;
                pairs.push_back(std::move(key));
                // push_back may reallocate, so the iterator has to be taken again.
                it = pairs.end() - 1;
            }
            ContactPoint contact;
            contact.point = (onA + onB) * 0.5f;
            contact.normal = normal;
            contact.separation = point.getDistance();
            contact.thisCollider = colliderA->component;
            contact.otherCollider = colliderB->component;
            it->points.push_back(contact);
            it->impulse += impulse;
        }
    }
    // Which pairs raise callbacks at all.
    std::erase_if(pairs, [](const ContactPair& pair) {
        // A trigger pair needs a body on at least one side. A solid pair needs a body that is not
        // kinematic, so kinematic against static is dropped.
        if (pair.trigger) {
            return pair.first->owner == nullptr && pair.second->owner == nullptr;
        }
        const bool dynamicA = pair.first->owner != nullptr && !pair.first->owner->kinematic;
        const bool dynamicB = pair.second->owner != nullptr && !pair.second->owner->kinematic;
        return !dynamicA && !dynamicB;
    });
    std::sort(pairs.begin(), pairs.end(), KeyLess);
}

// Compares this step's pairs, which must be sorted, with mPreviousPairs to find each pair's phase,
// then calls the listeners. Triggers go before collisions, and within each kind current pairs go
// before exits.
void WorldImpl::DispatchEvents(std::vector<ContactPair>& pairs) {
    // Exits are found against the previous step; their colliders must still be here.
    std::vector<ContactPair> exits;
    {
        // Both lists are sorted, so one forward pass is enough. With previous 1-2, 1-5, 3-4 and
        // current 1-2, 3-4, the index stops at 3-4 while 1-5 is checked, and 1-5 becomes an exit.
        size_t i = 0;
        for (const ContactPair& previous : mPreviousPairs) {
            while (i < pairs.size() && KeyLess(pairs[i], previous)) {
                ++i;
            }
            const bool still =
                i < pairs.size() && pairs[i].a == previous.a && pairs[i].b == previous.b;
            if (still) {
                continue;
            }
            // Previous pairs keep only ids, so the records are looked up afresh. If either
            // collider has gone, the pair ends without an exit callback.
            auto first = mCollidersById.find(previous.a);
            auto second = mCollidersById.find(previous.b);
            if (first == mCollidersById.end() || second == mCollidersById.end()) {
                continue;
            }
            ContactPair exit;
            exit.a = previous.a;
            exit.b = previous.b;
            exit.first = first->second;
            exit.second = second->second;
            // The exit is reported as the kind the pair had in the previous step, even if a
            // trigger flag has changed since.
            exit.trigger = previous.trigger;
            exits.push_back(std::move(exit));
        }
    }
    auto phaseOf = [this](const ContactPair& pair) {
        // The search works because mPreviousPairs was filled in sorted order. It must run before
        // that list is rebuilt at the end.
        auto it = std::lower_bound(mPreviousPairs.begin(), mPreviousPairs.end(), pair, KeyLess);
        const bool before = it != mPreviousPairs.end() && it->a == pair.a && it->b == pair.b;
        return before ? Phase::Stay : Phase::Enter;
    };

    mDispatching = true;
    std::vector<ContactListener*> listeners;
    // Tells each side about the other. A callback may remove either collider, so both are checked
    // again before every call, and a dead one ends the whole pair.
    auto sendTrigger = [&](const ContactPair& pair, Phase phase) {
        for (int side = 0; side < 2; ++side) {
            ColliderRecord* self = side == 0 ? pair.first : pair.second;
            ColliderRecord* other = side == 0 ? pair.second : pair.first;
            if (!self->alive || !other->alive) {
                return;
            }
            CollectListeners(*self, listeners);
            for (ContactListener* listener : listeners) {
                if (!self->alive || !other->alive) {
                    return;
                }
                Collider& otherCollider = *other->component;
                switch (phase) {
                    case Phase::Enter:
                        listener->OnTriggerEnter(otherCollider);
                        break;
                    case Phase::Stay:
                        listener->OnTriggerStay(otherCollider);
                        break;
                    case Phase::Exit:
                        listener->OnTriggerExit(otherCollider);
                        break;
                }
            }
        }
    };
    auto sendCollision = [&](const ContactPair& pair, Phase phase) {
        for (int side = 0; side < 2; ++side) {
            ColliderRecord* self = side == 0 ? pair.first : pair.second;
            ColliderRecord* other = side == 0 ? pair.second : pair.first;
            if (!self->alive || !other->alive) {
                return;
            }
            Collision collision;
            collision.collider = other->component;
            collision.rigidbody = other->owner != nullptr ? other->owner->component : nullptr;
            collision.node = &other->component->GetNode();
            // The stored normal points toward the first collider. Negating it for the second side
            // makes each listener see a normal pointing toward its own collider, and the impulse
            // follows the same rule.
            const float sign = side == 0 ? 1.0f : -1.0f;
            collision.impulse = pair.impulse * sign;
            collision.contacts.reserve(pair.points.size());
            for (const ContactPoint& point : pair.points) {
                ContactPoint seen = point;
                seen.normal = point.normal * sign;
                seen.thisCollider = self->component;
                seen.otherCollider = other->component;
                collision.contacts.push_back(seen);
            }
            // Exit pairs carry no points, so their collision has an empty contact list and no
            // computed relative velocity.
            if (!pair.points.empty()) {
                const Vec3 at = pair.points.front().point;
                // The velocity of the other collider as seen from this one, taken at the first
                // contact point: moving at 3 along +X into something still gives -3.
                collision.relativeVelocity =
                    PreSolveVelocityAt(*other, at) - PreSolveVelocityAt(*self, at);
            }
            CollectListeners(*self, listeners);
            for (ContactListener* listener : listeners) {
                if (!self->alive || !other->alive) {
                    return;
                }
                switch (phase) {
                    case Phase::Enter:
                        listener->OnCollisionEnter(collision);
                        break;
                    case Phase::Stay:
                        listener->OnCollisionStay(collision);
                        break;
                    case Phase::Exit:
                        listener->OnCollisionExit(collision);
                        break;
                }
            }
        }
    };
    for (const ContactPair& pair : pairs) {
        if (pair.trigger) {
            sendTrigger(pair, phaseOf(pair));
        }
    }
    for (const ContactPair& pair : exits) {
        if (pair.trigger) {
            sendTrigger(pair, Phase::Exit);
        }
    }
    for (const ContactPair& pair : pairs) {
        if (!pair.trigger) {
            sendCollision(pair, phaseOf(pair));
        }
    }
    for (const ContactPair& pair : exits) {
        if (!pair.trigger) {
            sendCollision(pair, Phase::Exit);
        }
    }
    mDispatching = false;

    // Rebuilt only after the callbacks, since phaseOf reads the old list until then.
    mPreviousPairs.clear();
    for (const ContactPair& pair : pairs) {
        // Pairs that lost a collider during the callbacks are forgotten, so they cannot produce an
        // exit next step.
        if (!pair.first->alive || !pair.second->alive) {
            continue;
        }
        // Only the key and kind are kept. Record pointers could be stale by the next step, and the
        // points are not needed to find exits.
        ContactPair kept;
        kept.a = pair.a;
        kept.b = pair.b;
        kept.trigger = pair.trigger;
        mPreviousPairs.push_back(kept);
    }
}

}  // namespace engine::physics::detail
