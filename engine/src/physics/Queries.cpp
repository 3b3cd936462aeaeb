// Ray and sphere casts.

#include "BulletMath.h"
#include "WorldImpl.h"

#include "engine/core/Node.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <algorithm>

#include <cmath>

namespace engine::physics::detail {

namespace {

// Far enough for any map, short enough for Bullet's ray arithmetic.
constexpr float kLongestQuery = 1.0e5f;

bool IsConvex(const btCollisionShape& shape) {
    return shape.isConvex();
}

// The world transform of a collider's shape as Bullet holds it.
btTransform ShapeTransform(const ColliderRecord& collider, const btCollisionObject* object) {
    // A solid collider of a body is one child of the body's compound, so its place is the object's
    // transform times the child's. A trigger, or a collider without a body, uses its object's
    // transform directly.
    if (collider.owner != nullptr && !collider.trigger) {
        return object->getWorldTransform() *
               collider.owner->compound->getChildTransform(collider.childIndex);
    }
    return object->getWorldTransform();
}

// The face normal (world) of triangle `index` of a triangle-mesh collider, front side out.
std::optional<Vec3> TriangleNormal(const ColliderRecord& collider, const btCollisionObject* object,
                                   int index) {
    // Triangle `index` uses three entries from index * 3, so triangle 4 needs entries 12 to 14 and
    // a list of at least 15. A collider without mesh data or an index of -1 has no face normal.
    if (collider.meshIndices.empty() || index < 0 ||
        static_cast<size_t>(index) * 3 + 2 >= collider.meshIndices.size()) {
        return std::nullopt;
    }
    auto vertex = [&collider](int i) {
        // Vertices are stored as a flat run of floats, so vertex 7 starts at element 21.
        const auto v = static_cast<size_t>(collider.meshIndices[static_cast<size_t>(i)]) * 3;
        return btVector3(collider.meshVertices[v], collider.meshVertices[v + 1],
                         collider.meshVertices[v + 2]);
    };
    const btVector3 a = vertex(index * 3);
    const btVector3 b = vertex(index * 3 + 1);
    const btVector3 c = vertex(index * 3 + 2);
    // Clockwise seen from the front is this cross product's direction with these numbers.
    const btVector3 local = (b - a).cross(c - a);
    // A triangle without area has no direction, and normalising would divide by zero.
    if (local.length2() <= 0) {
        return std::nullopt;
    }
    // Only the rotation part is applied, since a direction has no position.
    return FromBt(ShapeTransform(collider, object).getBasis() * local.normalized());
}

/// The broadphase's cheap first cut of a query: objects that are ours, not the ignored body,
/// and a body with some collider on a wanted layer. Each collider is still checked on its
/// own (PassesQuery) when it is hit.
bool MayPassQuery(const btBroadphaseProxy* proxy, const WorldImpl::QueryFilter& filter) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
    if (tag == nullptr) {
        return false;
    }
    // An object without a body goes through here whatever its layer; PassesQuery checks that on
    // the hit.
    if (tag->body == nullptr) {
        return true;
    }
    // A body with colliders on layers 0 and 3 has bits 1 + 8 = 9. A mask of 8 lets it in, and a
    // hit on its layer 0 collider is refused later.
    return tag->body != filter.ignoreBody &&
           (tag->body->layerBits & static_cast<uint32_t>(filter.layerMask)) != 0;
}

// Keeps the nearest ray hit that passes the filter. A hit is refused by returning the closest
// fraction unchanged, so Bullet goes on looking and finds what lies behind. The filter is held by
// reference and must outlive the callback.
class RayCallback : public btCollisionWorld::RayResultCallback {
public:
    RayCallback(const WorldImpl& world, const WorldImpl::QueryFilter& filter, const Vec3& origin)
        : mWorld(world), mFilter(filter), mOrigin(origin) {
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return MayPassQuery(proxy, mFilter);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorldSpace) override {
        const btCollisionObject* object = result.m_collisionObject;
        // The index tells which part of the object was hit; -1 stands for no part information.
        const int index =
            result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRecord* collider = mWorld.ResolveCollider(object, index);
        if (collider == nullptr || !mWorld.PassesQuery(*collider, mFilter) ||
            result.m_hitFraction >= m_closestHitFraction) {
            return m_closestHitFraction;
        }
        // A ray that starts inside a convex collider ignores that collider. This comes last
        // because it is the costliest of the tests.
        if (IsConvex(*collider->shape) && mWorld.ContainsPoint(*collider, object, mOrigin, 0.0f)) {
            return m_closestHitFraction;
        }
        Vec3 normal = FromBt(result.m_hitNormalLocal);
        // Some of Bullet's tests report the normal in the object's space, which then has to be
        // turned into world space.
        if (!normalInWorldSpace) {
            normal = FromBt(object->getWorldTransform().getBasis() * result.m_hitNormalLocal);
        }
        // Lowering the fraction makes later results beyond this hit fail the test above.
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = object;
        hit = collider;
        hitNormal = glm::normalize(normal);
        return m_closestHitFraction;
    }

    ColliderRecord* hit = nullptr;
    Vec3 hitNormal{0.0f};

private:
    const WorldImpl& mWorld;
    const WorldImpl::QueryFilter& mFilter;
    Vec3 mOrigin;
};

// The sphere's counterpart of RayCallback, refusing hits in the same way. It also needs the
// direction and radius, to recognise overlaps at the start and back faces for itself.
class SweepCallback : public btCollisionWorld::ConvexResultCallback {
public:
    SweepCallback(const WorldImpl& world, const WorldImpl::QueryFilter& filter, const Vec3& origin,
                  const Vec3& direction, float radius)
        : mWorld(world), mFilter(filter), mOrigin(origin), mDirection(direction), mRadius(radius) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return MayPassQuery(proxy, mFilter);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                             bool normalInWorldSpace) override {
        const btCollisionObject* object = result.m_hitCollisionObject;
        const int index =
            result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRecord* collider = mWorld.ResolveCollider(object, index);
        if (collider == nullptr || !mWorld.PassesQuery(*collider, mFilter) ||
            result.m_hitFraction >= m_closestHitFraction) {
            return m_closestHitFraction;
        }
        if (IsConvex(*collider->shape)) {
            // Passing the radius asks whether the whole sphere, not just its centre, overlaps the
            // collider before it moves.
            if (mWorld.ContainsPoint(*collider, object, mOrigin, mRadius)) {
                return m_closestHitFraction;  // overlapped at the start
            }
        } else {
            // ContainsPoint answers false for shapes that are not convex, so a hit at practically
            // no travel is taken as an overlap at the start.
            if (result.m_hitFraction <= 1e-6f) {
                return m_closestHitFraction;
            }
            const auto face = TriangleNormal(*collider, object, index);
            // A floor facing (0, 1, 0) is skipped by a sweep going up (dot 1) and kept by one
            // coming down (dot -1). If no face normal can be worked out, the hit is kept.
            if (face && glm::dot(*face, mDirection) > 0.0f) {
                return m_closestHitFraction;  // a back face
            }
        }
        Vec3 normal = FromBt(result.m_hitNormalLocal);
        if (!normalInWorldSpace) {
            normal = FromBt(object->getWorldTransform().getBasis() * result.m_hitNormalLocal);
        }
        // Makes the reported normal point against the sweep, whichever side Bullet gave.
        if (glm::dot(normal, mDirection) > 0.0f) {
            normal = -normal;
        }
        m_closestHitFraction = result.m_hitFraction;
        hit = collider;
        hitObject = object;
        // In spite of its name, Bullet's sweep gives this point in world space, so it is not
        // transformed.
        hitPoint = FromBt(result.m_hitPointLocal);
        hitNormal = glm::normalize(normal);
        return m_closestHitFraction;
    }

    ColliderRecord* hit = nullptr;
    const btCollisionObject* hitObject = nullptr;
    Vec3 hitPoint{0.0f};
    Vec3 hitNormal{0.0f};

private:
    const WorldImpl& mWorld;
    const WorldImpl::QueryFilter& mFilter;
    Vec3 mOrigin;
    Vec3 mDirection;
    float mRadius;
};

// Shared by both casts. The rigidbody stays null for a collider that belongs to no body, while the
// collider and node are filled in either way.
RaycastHit MakeHit(const ColliderRecord& collider, const Vec3& point, const Vec3& normal,
                   float distance) {
    RaycastHit hit;
    hit.point = point;
    hit.normal = normal;
    hit.distance = distance;
    hit.collider = collider.component;
    hit.rigidbody = collider.owner != nullptr ? collider.owner->component : nullptr;
    hit.node = &collider.component->GetNode();
    return hit;
}

}  // namespace

// The caller's choice wins over the world's setting, which is read only for UseGlobal.
bool WorldImpl::HitTriggers(QueryTriggerInteraction triggers) const {
    switch (triggers) {
        case QueryTriggerInteraction::Ignore:
            return false;
        case QueryTriggerInteraction::Collide:
            return true;
        case QueryTriggerInteraction::UseGlobal:
            break;
    }
    return mSettings.queriesHitTriggers;
}

// The exact check for one collider, needed because the broadphase test looks at a body as a whole.
bool WorldImpl::PassesQuery(const ColliderRecord& collider, const QueryFilter& filter) const {
    if (collider.trigger && !filter.hitTriggers) {
        return false;
    }
    if (filter.ignoreBody != nullptr && collider.owner == filter.ignoreBody) {
        return false;
    }
    // A mask of 6 holds layers 1 and 2: layer 2 gives 4 & 6, which passes, and layer 0 gives 1 &
    // 6, which is zero.
    return (static_cast<uint32_t>(filter.layerMask) & (1u << collider.layer)) != 0;
}

bool WorldImpl::ContainsPoint(const ColliderRecord& collider, const btCollisionObject* object,
                              const Vec3& point, float radius) const {
    // The distance solver below takes convex shapes only, so a mesh is reported as not containing
    // the point.
    const auto* convex = dynamic_cast<const btConvexShape*>(collider.shape.get());
    if (convex == nullptr) {
        return false;
    }
    btGjkEpaSolver2::sResults result;
    // The radius is counted in, so the result is negative when a sphere of that size around the
    // point overlaps the shape. Merely touching gives zero and does not count.
    const btScalar distance = btGjkEpaSolver2::SignedDistance(
        ToBt(point), radius, convex, ShapeTransform(collider, object), result);
    return distance < 0;
}

std::optional<RaycastHit> WorldImpl::Raycast(const Vec3& origin, const Vec3& direction,
                                             float maxDistance, const QueryFilter& filter) {
    SyncStructure();
    const float length = glm::length(direction);
    // Written as !(x > 0) so that NaN is refused together with zero and negative values.
    if (!(length > 0.0f) || !(maxDistance > 0.0f)) {
        return std::nullopt;
    }
    // The caller's direction may have any length: (0, 0, 2) with a maximum of 10 casts 10 units
    // along Z, and a hit fraction of 0.25 means 2.5 units.
    const Vec3 unit = direction / length;
    // Also turns an infinite maximum into a finite end point.
    const float distance = std::min(maxDistance, kLongestQuery);
    const Vec3 end = origin + unit * distance;
    RayCallback callback(*this, filter, origin);
    mWorld->rayTest(ToBt(origin), ToBt(end), callback);
    if (callback.hit == nullptr) {
        return std::nullopt;
    }
    const float travelled = callback.m_closestHitFraction * distance;
    return MakeHit(*callback.hit, origin + unit * travelled, callback.hitNormal, travelled);
}

std::optional<RaycastHit> WorldImpl::SphereCast(const Vec3& origin, float radius,
                                                const Vec3& direction, float maxDistance,
                                                const QueryFilter& filter) {
    SyncStructure();
    const float length = glm::length(direction);
    if (!(length > 0.0f) || !(maxDistance > 0.0f) || !(radius > 0.0f)) {
        return std::nullopt;
    }
    const Vec3 unit = direction / length;
    const float distance = std::min(maxDistance, kLongestQuery);
    btSphereShape sphere(radius);
    // Both ends have the same identity rotation, so the sphere only slides.
    const btTransform from = MakeTransform(origin, Quat(1.0f, 0.0f, 0.0f, 0.0f));
    const btTransform to = MakeTransform(origin + unit * distance, Quat(1.0f, 0.0f, 0.0f, 0.0f));
    SweepCallback callback(*this, filter, origin, unit, radius);
    mWorld->convexSweepTest(&sphere, from, to, callback, 0);
    if (callback.hit == nullptr) {
        return std::nullopt;
    }
    // This is how far the centre moved, not the distance to the contact. A sphere of radius 0.5
    // dropped from height 3 onto a floor at 0 reports 2.5, with the hit point on the floor.
    const float travelled = callback.m_closestHitFraction * distance;
    return MakeHit(*callback.hit, callback.hitPoint, callback.hitNormal, travelled);
}

}  // namespace engine::physics::detail
