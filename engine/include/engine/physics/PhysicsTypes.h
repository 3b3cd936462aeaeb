#pragma once

#include "engine/math/Types.h"

#include <cstdint>
#include <vector>

namespace engine {
class Node;
}

namespace engine::physics {

class Collider;
class Rigidbody;

/// How AddForce and its kin read their vector.
enum class ForceMode : uint8_t {
    Force,           ///< newtons, spread over the step: Δv = F / m · dt
    Acceleration,    ///< m/s², mass ignored: Δv = a · dt
    Impulse,         ///< newton-seconds, at once: Δv = J / m
    VelocityChange,  ///< m/s, at once, mass ignored: Δv = v
};

/// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction : uint8_t {
    UseGlobal,  ///< the world's PhysicsSettings::queriesHitTriggers (true by default)
    Ignore,
    Collide,
};

/// The nearest hit of a ray or sphere cast. Pointers are valid until the scene changes.
struct RaycastHit {
    Vec3 point{0.0f};       ///< world, metres
    Vec3 normal{0.0f};      ///< world, unit length, facing the caster
    float distance = 0.0f;  ///< metres from the origin (a sphere cast: the centre's travel)
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  ///< the body the collider belongs to; null when static
    Node* node = nullptr;            ///< the collider's node
};

/// One point of a contact, seen from the receiving collider.
struct ContactPoint {
    Vec3 point{0.0f};         ///< world, metres, midway between the surfaces
    Vec3 normal{0.0f};        ///< world, unit length, from the other collider toward this one
    float separation = 0.0f;  ///< metres; negative while the shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

/// What a contact callback receives. Transient: valid only during the callback.
struct Collision {
    Collider* collider = nullptr;    ///< the other collider
    Rigidbody* rigidbody = nullptr;  ///< the other collider's body; null when static
    Node* node = nullptr;            ///< the other collider's node
    /// m/s: the other body's velocity relative to this one at the first contact point, taken
    /// before the step resolved the contact.
    Vec3 relativeVelocity{0.0f};
    /// newton-seconds the step's contact solve applied to this collider's body.
    Vec3 impulse{0.0f};
    std::vector<ContactPoint> contacts;
};

}  // namespace engine::physics
