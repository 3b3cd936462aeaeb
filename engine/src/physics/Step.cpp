// One physics step: the game's moves, forces and drag, the contact solve, the nodes
// following their bodies; and interpolation between steps.

#include "BulletMath.h"
#include "WorldImpl.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <algorithm>

#include <cmath>

namespace engine::physics::detail {

namespace {

// The enumerator's value is the slot in a body's linear and angular arrays, so ForceMode and those
// arrays must agree in order and size.
size_t ModeIndex(ForceMode mode) {
    return static_cast<size_t>(mode);
}

Vec3 Multiply(const btMatrix3x3& m, const Vec3& v) {
    return FromBt(m * ToBt(v));
}

}  // namespace

// The order matters: game moves come in first, then wheels and forces change velocities, the
// solver moves the bodies, the sweep corrects the fast ones, and the nodes are written before
// contact events go out, so handlers see the new poses.
void WorldImpl::Step(float dt) {
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!(dt > 0.0f)) {
        return;
    }
    SyncTransforms();
    for (auto& body : mBodies) {
        // Cleared before the wheels are updated, because IntegrateVelocities leaves out gravity
        // for a body whose flag is set by then.
        body->gravityApplied = false;
        if (!body->wheels.empty()) {
            UpdateWheels(*body, dt);
        }
    }
    IntegrateVelocities(dt);
    for (auto& body : mBodies) {
        // Recorded after SyncTransforms, so a teleport made by the game does not count as motion
        // for SweepFastBodies to sweep.
        body->sweepFrom = body->body->getWorldTransform().getOrigin();
    }
    // With zero substeps Bullet takes a single step of exactly dt and does not accumulate time
    // itself.
    mWorld->stepSimulation(dt, 0, dt);
    // Has to run before WriteBack, or the nodes would receive the pose beyond the surface that was
    // hit.
    SweepFastBodies();
    WriteBack();
    std::vector<ContactPair> pairs;
    GatherContacts(pairs);
    DispatchEvents(pairs);
    FreeDead();
}

// Brings the physics side up to date with the scene. The structure goes first, since the loops
// below work on the records it settles.
void WorldImpl::SyncTransforms() {
    SyncStructure();
    for (auto& body : mBodies) {
        SyncBody(*body);
    }
    for (auto& collider : mColliders) {
        // A collider with an owner moves as part of that body, so just the ownerless ones follow
        // their own node.
        if (collider->owner == nullptr && collider->object != nullptr) {
            SyncStaticCollider(*collider);
        }
    }
}

// Tells the game's moves from the engine's own by comparing the node with the pose last written to
// it. A difference means the game moved the node, which counts as a teleport; kinematic targets
// are then applied from the resulting pose.
void WorldImpl::SyncBody(BodyRecord& record) {
    Node& node = record.component->GetNode();
    const Vec3 position = node.GetPosition();
    const Quat rotation = node.GetRotation();
    if (!record.hasWrittenPose || position != record.writtenPosition ||
        rotation != record.writtenRotation) {
        Teleport(record, position, rotation);
    }
    if (record.kinematic && (record.targetPosition || record.targetRotation)) {
        // Bullet takes the kinematic body's velocity from the pose it had and the one it
        // gets now, and pushes what is in the way with it.
        const Vec3 toPosition = record.targetPosition.value_or(record.currentPosition);
        // A target given for position alone keeps the current rotation, and the other way round.
        const Quat toRotation =
            glm::normalize(record.targetRotation.value_or(record.currentRotation));
        // The interpolation transform is left alone on purpose: Bullet derives the kinematic
        // velocity from the difference between the two. Teleport sets both, and so gives no such
        // velocity.
        record.body->setWorldTransform(CenterOfMassTransform(record, toPosition, toRotation));
        record.previousPosition = record.currentPosition;
        record.previousRotation = record.currentRotation;
        record.currentPosition = toPosition;
        record.currentRotation = toRotation;
        node.SetPositionAndRotation(toPosition, toRotation);
        // Read back rather than copied from the target, because a node under a parent may return
        // slightly different numbers, and the exact comparison above would then take them for a
        // move by the game.
        record.writtenPosition = node.GetPosition();
        record.writtenRotation = node.GetRotation();
        mWorld->updateSingleAabb(record.body.get());
        PlaceTriggers(record);
    } else if (record.kinematic) {
        // Without a new target the previous pose catches up with the current one; otherwise
        // Interpolate would replay the last move every step.
        record.previousPosition = record.currentPosition;
        record.previousRotation = record.currentRotation;
    }
    // Targets last for one step, and those set on a body that is not kinematic are dropped here
    // too.
    record.targetPosition.reset();
    record.targetRotation.reset();
}

// Puts the body at a pose without sweeping or interpolating through the space between. Previous
// and current pose become equal, so Interpolate has no slide to draw. The velocity is left as it
// was.
void WorldImpl::Teleport(BodyRecord& record, const Vec3& position, const Quat& rotation) {
    SyncStructure();
    const Quat unit = glm::normalize(rotation);
    const btTransform transform = CenterOfMassTransform(record, position, unit);
    record.body->setWorldTransform(transform);
    record.body->setInterpolationWorldTransform(transform);
    record.previousPosition = record.currentPosition = position;
    record.previousRotation = record.currentRotation = unit;
    Node& node = record.component->GetNode();
    // When SyncBody passes in the node's own pose, the node is written again only if normalizing
    // changed the rotation.
    if (node.GetPosition() != position || node.GetRotation() != unit) {
        node.SetPositionAndRotation(position, unit);
    }
    record.writtenPosition = node.GetPosition();
    record.writtenRotation = node.GetRotation();
    record.hasWrittenPose = true;
    if (record.inWorld) {
        mWorld->updateSingleAabb(record.body.get());
    }
    PlaceTriggers(record);
    // A sleeping body would otherwise hang at its new place, since IntegrateVelocities skips
    // sleepers that nothing pushes.
    if (!record.kinematic) {
        record.body->activate(true);
    }
}

void WorldImpl::SyncStaticCollider(ColliderRecord& collider) {
    const Collider& component = *collider.component;
    const Node& node = component.GetNode();
    if (node.GetLayer() != collider.layer) {
        // The pose is not updated on this path; the collider keeps its old transform until that
        // pass.
        mOwnersDirty = true;  // re-placed by the next structure pass
        return;
    }
    const Vec3 position = node.TransformPoint(component.GetCenter());
    const Quat rotation = node.GetRotation();
    if (position != collider.position || rotation != collider.rotation) {
        collider.position = position;
        collider.rotation = rotation;
        collider.object->setWorldTransform(MakeTransform(position, rotation));
        mWorld->updateSingleAabb(collider.object.get());
    }
}

// Forces are summed per mode and take effect in the next IntegrateVelocities, which also clears
// them. Several calls between two steps therefore add up.
void WorldImpl::AddForce(BodyRecord& record, const Vec3& force, ForceMode mode) {
    record.linear[ModeIndex(mode)] += force;
    record.body->activate(true);
}

void WorldImpl::AddTorque(BodyRecord& record, const Vec3& torque, ForceMode mode) {
    record.angular[ModeIndex(mode)] += torque;
    record.body->activate(true);
}

// Pushes the body away from the centre at the collider point nearest to it, which also makes the
// body spin when that point is off the centre of mass. Strength falls off linearly to zero at the
// radius; a radius of zero or less means no limit and no falloff.
void WorldImpl::AddExplosionForce(BodyRecord& record, float force, const Vec3& center, float radius,
                                  ForceMode mode) {
    SyncStructure();
    const btTransform& bodyTransform = record.body->getWorldTransform();
    const Vec3 centerOfMass = FromBt(bodyTransform.getOrigin());
    // The point of the body's colliders nearest to the explosion.
    Vec3 point = centerOfMass;
    float best = std::numeric_limits<float>::infinity();
    bool inside = false;
    for (ColliderRecord* collider : record.solids) {
        // Shapes that are not convex cannot be measured this way. If a body has no others, the
        // point stays at the centre of mass.
        const auto* convex = dynamic_cast<const btConvexShape*>(collider->shape.get());
        if (convex == nullptr) {
            continue;
        }
        // Collider positions are relative to the body's node, but Bullet puts a body's origin at
        // its centre of mass, hence the subtraction.
        const btTransform child =
            bodyTransform *
            MakeTransform(collider->position - record.localCenterOfMass, collider->rotation);
        btGjkEpaSolver2::sResults result;
        // With a zero margin the explosion centre is treated as a point; a negative distance means
        // that it lies within the shape.
        const btScalar distance =
            btGjkEpaSolver2::SignedDistance(ToBt(center), 0, convex, child, result);
        if (distance < 0) {
            inside = true;
            break;
        }
        if (distance < best) {
            best = distance;
            point = FromBt(result.witnesses[0]);
        }
    }
    // From inside a collider there is no useful nearest surface point, so the push goes through
    // the centre of mass and the torque below comes out as zero.
    if (inside || record.solids.empty()) {
        point = centerOfMass;
    }
    const float distance = glm::length(point - center);
    if (radius > 0.0f && distance > radius) {
        return;
    }
    if (distance <= 0.0f) {
        return;  // no direction to push in
    }
    // With force 100 and radius 10, a point 2.5 m away gets 100 * (1 - 0.25) = 75.
    const float magnitude = radius > 0.0f ? force * (1.0f - distance / radius) : force;
    const Vec3 push = (point - center) / distance * magnitude;
    AddForce(record, push, mode);
    AddTorque(record, glm::cross(point - centerOfMass, push), mode);
}

// Turns the collected forces, gravity and drag into velocities ahead of the solver, which then
// just has to resolve contacts. The velocities set here are also kept as the pre-solve values,
// since the solver overwrites the body's own.
void WorldImpl::IntegrateVelocities(float dt) {
    const Vec3 gravity = mSettings.gravity;
    for (auto& record : mBodies) {
        btRigidBody& body = *record->body;
        const Rigidbody& component = *record->component;
        auto& linear = record->linear;
        auto& angular = record->angular;
        // Looks at the sums, so forces that cancel exactly within a mode do not count as a push.
        const bool pushed = std::any_of(linear.begin(), linear.end(),
                                        [](const Vec3& v) { return v != Vec3(0.0f); }) ||
                            std::any_of(angular.begin(), angular.end(),
                                        [](const Vec3& v) { return v != Vec3(0.0f); });
        // Forces on these bodies are discarded, not saved: an impulse given to a kinematic body
        // has no effect if it later becomes dynamic. The pre-solve velocities are still refreshed,
        // so they do not go stale.
        if (record->kinematic || !record->inWorld ||
            (!pushed && body.getActivationState() == ISLAND_SLEEPING)) {
            linear.fill(Vec3(0.0f));
            angular.fill(Vec3(0.0f));
            record->preSolveVelocity = FromBt(body.getLinearVelocity());
            record->preSolveAngularVelocity = FromBt(body.getAngularVelocity());
            continue;
        }
        if (pushed) {
            body.activate(true);
        }
        const float mass = component.GetMass();
        const btMatrix3x3& inverseInertia = body.getInvInertiaTensorWorld();
        Vec3 v = FromBt(body.getLinearVelocity());
        Vec3 w = FromBt(body.getAngularVelocity());
        if (component.GetUseGravity() && !record->gravityApplied) {
            v += gravity * dt;
        }
        // For mass 2 and dt 0.02, a value of 10 adds 0.1 m/s as Force, 0.2 as Acceleration, 5 as
        // Impulse and 10 as VelocityChange.
        v += linear[ModeIndex(ForceMode::Force)] / mass * dt +
             linear[ModeIndex(ForceMode::Acceleration)] * dt +
             linear[ModeIndex(ForceMode::Impulse)] / mass +
             linear[ModeIndex(ForceMode::VelocityChange)];
        // Force and Impulse torques go through the world-space inverse inertia, so the same torque
        // turns a long body differently about each axis. The other two modes bypass inertia.
        w += Multiply(inverseInertia, angular[ModeIndex(ForceMode::Force)] * dt +
                                          angular[ModeIndex(ForceMode::Impulse)]) +
             angular[ModeIndex(ForceMode::Acceleration)] * dt +
             angular[ModeIndex(ForceMode::VelocityChange)];
        linear.fill(Vec3(0.0f));
        angular.fill(Vec3(0.0f));
        // Drag also damps what was added this step. The floor at zero matters for large values:
        // drag 60 at dt 0.02 would give a factor of -0.2 and reverse the motion.
        v *= std::max(0.0f, 1.0f - component.GetDrag() * dt);
        w *= std::max(0.0f, 1.0f - component.GetAngularDrag() * dt);
        const float maxAngular = component.GetMaxAngularVelocity();
        const float spin = glm::length(w);
        // Scales the whole vector, so the spin axis is kept: 14 rad/s with a limit of 7 is halved.
        if (spin > maxAngular) {
            w *= maxAngular / spin;
        }
        // Applied last, so that nothing above can bring back motion along an axis whose factor is
        // zero.
        v *= FromBt(body.getLinearFactor());
        w *= FromBt(body.getAngularFactor());
        body.setLinearVelocity(ToBt(v));
        body.setAngularVelocity(ToBt(w));
        record->preSolveVelocity = v;
        record->preSolveAngularVelocity = w;
    }
}

// Bullet sweeps only single convex shapes, and our bodies are compounds: a body that asks
// for it is swept here instead, a small sphere from where its centre of mass began the step
// to where it ended, against the static colliders it collides with. A hit stops it short
// there and takes away its speed into the surface; the contact solve does the rest.
void WorldImpl::SweepFastBodies() {
    struct StaticOnly : btCollisionWorld::ClosestConvexResultCallback {
        StaticOnly(const WorldImpl& world, const BodyRecord& body, const btVector3& from,
                   const btVector3& to)
            : ClosestConvexResultCallback(from, to), mWorld(world), mBody(body) {}
        // Replaces Bullet's own filter. Untagged objects, triggers and colliders that belong to a
        // body are passed through; the rest are decided by the layer rules.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
            if (tag == nullptr || tag->collider == nullptr || tag->collider->owner != nullptr ||
                tag->collider->trigger) {
                return false;
            }
            // The mask keeps the shift within the 32 bits of the layer set.
            return mWorld.LayersCollide(mBody.layerBits, 1u << (tag->collider->layer & 31));
        }
        const WorldImpl& mWorld;
        const BodyRecord& mBody;
    };
    for (auto& record : mBodies) {
        if (record->sweepRadius <= 0.0f || !record->inWorld || record->kinematic ||
            !record->component->GetDetectCollisions()) {
            continue;
        }
        btRigidBody& body = *record->body;
        btTransform transform = body.getWorldTransform();
        const btVector3 from = record->sweepFrom;
        const btVector3 motion = transform.getOrigin() - from;
        const btScalar radius = record->sweepRadius;
        // A body that moved no further than its sweep radius is left to the ordinary contacts:
        // with radius 0.25, a move of 0.2 is skipped and one of 0.5 is swept.
        if (motion.length2() <= radius * radius) {
            continue;
        }
        btSphereShape sphere(radius);
        StaticOnly result(*this, *record, from, transform.getOrigin());
        btTransform start = transform;
        start.setOrigin(from);
        mWorld->convexSweepTest(&sphere, start, transform, result);
        if (!result.hasHit()) {
            continue;
        }
        // The fraction runs along the motion: for a 10 m move with a hit at 0.3, the body ends 3 m
        // from its start.
        transform.setOrigin(from + motion * result.m_closestHitFraction);
        body.setWorldTransform(transform);
        body.setInterpolationWorldTransform(transform);
        const btVector3 normal = result.m_hitNormalWorld;
        const btVector3 velocity = body.getLinearVelocity();
        // The normal points out of the surface, so a negative value means moving into it. A
        // velocity of (4, -10, 0) on a floor with normal (0, 1, 0) becomes (4, 0, 0): sliding
        // speed is kept.
        const btScalar into = velocity.dot(normal);
        if (into < 0) {
            body.setLinearVelocity(velocity - normal * into);
        }
        mWorld->updateSingleAabb(&body);
    }
}

void WorldImpl::WriteBack() {
    // A body whose node sits below another body's node is placed after it; placed first, it
    // would be carried off by its parent's move and read as moved by the game next step.
    mWriteOrder.clear();
    bool nested = false;
    for (auto& record : mBodies) {
        if (!record->inWorld || record->kinematic) {
            continue;  // kinematic bodies were placed before the step
        }
        int depth = 0;
        for (const Node* n = record->component->GetNode().GetParent(); n != nullptr;
             n = n->GetParent()) {
            ++depth;
        }
        // Bodies at equal depth cannot be above or below one another, so sorting is needed just
        // when depths differ. Comparing neighbours is enough to find that out.
        nested = nested || (!mWriteOrder.empty() && depth != mWriteOrder.back().first);
        mWriteOrder.emplace_back(depth, record.get());
    }
    if (nested) {
        std::stable_sort(mWriteOrder.begin(), mWriteOrder.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
    }
    for (auto& [depth, record] : mWriteOrder) {
        Vec3 position;
        Quat rotation;
        NodePose(*record, position, rotation);
        // Moved up even for a body at rest, so that Interpolate settles on the current pose
        // instead of repeating the last move.
        record->previousPosition = record->currentPosition;
        record->previousRotation = record->currentRotation;
        Node& node = record->component->GetNode();
        // When bodies are nested, a still body's node may have been carried along by a parent
        // written earlier in this loop. The node must then also match its last written pose before
        // it can be skipped.
        if (position == record->currentPosition && rotation == record->currentRotation &&
            record->hasWrittenPose &&
            (!nested || (node.GetPosition() == record->writtenPosition &&
                         node.GetRotation() == record->writtenRotation))) {
            continue;  // asleep or still: the node already shows it
        }
        record->currentPosition = position;
        record->currentRotation = rotation;
        node.SetPositionAndRotation(position, rotation);
        record->writtenPosition = node.GetPosition();
        record->writtenRotation = node.GetRotation();
        record->hasWrittenPose = true;
        PlaceTriggers(*record);
    }
}

// Draws bodies between steps. Interpolate blends the last two poses and so shows motion up to one
// step late; the other mode carries the current position forward by the velocity.
void WorldImpl::Interpolate() {
    const Time& time = mScene.GetTime();
    const float step = time.GetFixedDeltaTime();
    const float ahead = static_cast<float>(time.GetTime() - time.GetFixedTime());
    // With a step of 0.02 and 0.005 s elapsed since it, alpha is 0.25. A zero step shows the
    // current pose.
    const float alpha = step > 0.0f ? std::clamp(ahead / step, 0.0f, 1.0f) : 1.0f;
    for (auto& record : mBodies) {
        const auto mode = record->component->GetInterpolation();
        if (mode == RigidbodySettings::Interpolation::None || !record->hasWrittenPose) {
            continue;
        }
        Node& node = record->component->GetNode();
        if (node.GetPosition() != record->writtenPosition ||
            node.GetRotation() != record->writtenRotation) {
            // The game placed the node since the last step (a wrap across the map's edge, a
            // respawn); the next step takes that pose over, so drawing the old one between
            // would undo the move.
            continue;
        }
        Vec3 position = record->currentPosition;
        Quat rotation = record->currentRotation;
        if (mode == RigidbodySettings::Interpolation::Interpolate) {
            position = glm::mix(record->previousPosition, record->currentPosition, alpha);
            rotation = math::Slerp(record->previousRotation, record->currentRotation, alpha);
        } else if (!record->kinematic) {
            // Just the position is extrapolated; the rotation stays at the last step's. At 5 m/s
            // and 0.01 s ahead the node is drawn 0.05 m further on.
            position += FromBt(record->body->getLinearVelocity()) * ahead;
        }
        node.SetPositionAndRotation(position, rotation);
        // Recording the drawn pose as written keeps SyncBody from taking it for a move by the game
        // and teleporting the body there.
        record->writtenPosition = node.GetPosition();
        record->writtenRotation = node.GetRotation();
    }
}

}  // namespace engine::physics::detail
