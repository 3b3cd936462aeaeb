/*
 * Gives the rest of the engine its way into the simulation, with nearly every call passed on to
 * WorldImpl. The constructor makes the world the scene's PhysicsWorld service and one of its
 * systems, and only then adopts the scene; bodies and joints find the world through that service
 * when they are enabled. The destructor undoes the registration before it releases what the
 * implementation holds.
 */
#include "engine/physics/PhysicsWorld.h"

#include "WorldImpl.h"

#include "engine/core/Scene.h"
#include "engine/log/Log.h"

namespace engine::physics {

PhysicsWorld::PhysicsWorld(Scene& scene, const PhysicsSettings& settings)
    : mImpl(std::make_unique<detail::WorldImpl>(scene, settings)) {
    // Has to be asked before SetService, after which the lookup would find this world itself.
    if (scene.GetService<PhysicsWorld>() != nullptr) {
        log::Warning("The scene already has a physics world; the new one replaces it");
    }
    scene.SetService<PhysicsWorld>(this);
    scene.AddSystem(*this);
    mImpl->AdoptScene();
}

PhysicsWorld::~PhysicsWorld() {
    Scene& scene = mImpl->GetScene();
    scene.RemoveSystem(*this);
    // A newer world may have taken over the service, and its registration must be left alone.
    if (scene.GetService<PhysicsWorld>() == this) {
        scene.SetService<PhysicsWorld>(nullptr);
    }
    mImpl->ReleaseAll();
}

const PhysicsSettings& PhysicsWorld::GetSettings() const {
    return mImpl->Settings();
}

Vec3 PhysicsWorld::GetGravity() const {
    return mImpl->Settings().gravity;
}

void PhysicsWorld::SetGravity(const Vec3& gravity) {
    mImpl->SetGravity(gravity);
}

bool PhysicsWorld::GetQueriesHitTriggers() const {
    return mImpl->Settings().queriesHitTriggers;
}

void PhysicsWorld::SetQueriesHitTriggers(bool hit) {
    mImpl->Settings().queriesHitTriggers = hit;
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    mImpl->IgnoreLayerCollision(layerA, layerB, ignore);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
    // A layer outside 0 to 31 counts as not ignored, and the check keeps the shift below within 32
    // bits.
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) {
        return false;
    }
    // A cleared bit means ignored: if bit 5 is missing from layer 3's mask, asking for (3, 5)
    // gives true.
    return (mImpl->LayerMask(layerA) & (1 << layerB)) == 0;
}

int32_t PhysicsWorld::GetLayerCollisionMask(int layer) const {
    if (layer < 0 || layer > 31) {
        return 0;
    }
    return mImpl->LayerMask(layer);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction,
                                                float maxDistance, int32_t layerMask,
                                                QueryTriggerInteraction triggers) const {
    // Only the mask and the trigger rule are filled in; the ignored body keeps its default.
    detail::WorldImpl::QueryFilter filter;
    filter.layerMask = layerMask;
    filter.hitTriggers = mImpl->HitTriggers(triggers);
    return mImpl->Raycast(origin, direction, maxDistance, filter);
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(const Vec3& origin, float radius,
                                                   const Vec3& direction, float maxDistance,
                                                   int32_t layerMask,
                                                   QueryTriggerInteraction triggers) const {
    detail::WorldImpl::QueryFilter filter;
    filter.layerMask = layerMask;
    filter.hitTriggers = mImpl->HitTriggers(triggers);
    return mImpl->SphereCast(origin, radius, direction, maxDistance, filter);
}

void PhysicsWorld::Step(float dt) {
    mImpl->Step(dt);
}

void PhysicsWorld::SyncTransforms() {
    mImpl->SyncTransforms();
}

size_t PhysicsWorld::GetObjectCount() const {
    // Synced first so that the count is taken after waiting changes have been handled.
    mImpl->SyncStructure();
    return mImpl->ObjectCount();
}

void PhysicsWorld::OnInput() {
    mImpl->Interpolate();
}

}  // namespace engine::physics
