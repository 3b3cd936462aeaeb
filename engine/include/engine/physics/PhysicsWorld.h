#pragma once

#include "engine/core/FrameSystem.h"
#include "engine/core/Layers.h"
#include "engine/math/Types.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsTypes.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace engine {
class Scene;
}

namespace engine::physics {

namespace detail {
class WorldImpl;
}

/// The scene's rigid-body physics (Bullet): owns every body, collider and wheel; components
/// are fronts that name theirs. Steps once per fixed step after FixedUpdate, then delivers
/// trigger and contact callbacks; between steps it places interpolated bodies' nodes.
/// Headless runs use the same world; nothing here draws.
class PhysicsWorld : public FrameSystem {
public:
    /// Joins `scene` as a frame system and as its PhysicsWorld service, and takes in the
    /// bodies and colliders already active there. Must not outlive the scene.
    explicit PhysicsWorld(Scene& scene, const PhysicsSettings& settings = {});
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    const PhysicsSettings& GetSettings() const;
    Vec3 GetGravity() const;
    void SetGravity(const Vec3& gravity);
    bool GetQueriesHitTriggers() const;
    void SetQueriesHitTriggers(bool hit);

    /// Layers 0..31; every pair collides until told otherwise.
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    /// Mask of the layers that `layer` collides with.
    int32_t GetLayerCollisionMask(int layer) const;

    /// The nearest collider along the ray in `layerMask`; colliders containing the origin and
    /// back faces of meshes are not hit.
    std::optional<RaycastHit> Raycast(
        const Vec3& origin, const Vec3& direction,
        float maxDistance = std::numeric_limits<float>::infinity(),
        int32_t layerMask = Layers::kDefaultRaycastLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    /// A sphere of `radius` swept along the ray; colliders it overlaps at the start are
    /// skipped, and the distance is how far its centre travelled.
    std::optional<RaycastHit> SphereCast(
        const Vec3& origin, float radius, const Vec3& direction,
        float maxDistance = std::numeric_limits<float>::infinity(),
        int32_t layerMask = Layers::kDefaultRaycastLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;

    /// One physics step of `dt` seconds: nodes moved by the game teleport their bodies,
    /// wheels, forces, drag, the contact solve, nodes follow their bodies, then callbacks.
    void Step(float dt);
    /// Brings bodies and colliders up to date with their nodes now (queries see moves made
    /// since the last step).
    void SyncTransforms();

    /// Bodies, static colliders and triggers in the world.
    size_t GetObjectCount() const;

    void OnFixedStep(float dt) override { Step(dt); }
    /// Places interpolated and extrapolated bodies' nodes for this frame.
    void OnInput() override;

private:
    friend class Collider;
    friend class Joint;
    friend class Rigidbody;
    friend class WheelCollider;

    std::unique_ptr<detail::WorldImpl> mImpl;
};

}  // namespace engine::physics
