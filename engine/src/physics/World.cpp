// The world's bookkeeping: components joining and leaving, their Bullet objects, compound
// shapes and mass properties.

#include "BulletMath.h"
#include "WorldImpl.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <algorithm>

#include <cmath>
#include <limits>
#include <numbers>

namespace engine::physics::detail {

namespace {

// Bullet keeps one global pair of combine rules; ours average, whichever world runs.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    // Both rules take the plain mean, where Bullet's defaults multiply the two values. Friction
    // 0.6 against 0.2 gives 0.4 here, and a bounce of 0 on one side halves the other side's bounce
    // instead of cancelling it.
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}

btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// Smooths contacts on the inner edges of triangle meshes, so that a body sliding over a road
// made of many triangles does not catch on their seams.
bool AdjustMeshEdges(btManifoldPoint& point, const btCollisionObjectWrapper* a, int partA,
                     int indexA, const btCollisionObjectWrapper* b, int partB, int indexB) {
    (void)partA;
    (void)indexA;
    // During the callback a mesh appears as the one triangle being tested, hence the test for a
    // triangle shape and not for a mesh. btAdjustInternalEdgeContacts wants the triangle's object
    // first, then that triangle's part and index, so the arguments swap with the side it is on. A
    // contact without a triangle is left as it was.
    if (b->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        btAdjustInternalEdgeContacts(point, b, a, partB, indexB);
    } else if (a->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        btAdjustInternalEdgeContacts(point, a, b, partA, indexA);
    }
    return false;
}

// Bullet's broadphase asks this filter before it turns two overlapping bounding boxes into a pair.
// Once installed it replaces the usual group and mask test, so the ObjectTag behind each user
// pointer decides everything, and an object without a tag pairs with nothing. A pair that already
// exists is not asked about again; a change of rules needs the objects taken out and put back, as
// RefreshAllPairs does.
class PairFilter : public btOverlapFilterCallback {
public:
    explicit PairFilter(const WorldImpl& world) : mWorld(world) {}
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        const auto* objectA = static_cast<const btCollisionObject*>(a->m_clientObject);
        const auto* objectB = static_cast<const btCollisionObject*>(b->m_clientObject);
        const auto* tagA = static_cast<const ObjectTag*>(objectA->getUserPointer());
        const auto* tagB = static_cast<const ObjectTag*>(objectB->getUserPointer());
        return tagA != nullptr && tagB != nullptr && mWorld.ShouldPair(*tagA, *tagB);
    }

private:
    const WorldImpl& mWorld;
};

// The contact solve may push a body out of an overlap no faster than the body allows; the
// push is kept apart from the velocity (split impulses), so that is where it is capped.
class Solver : public btSequentialImpulseConstraintSolver {
public:
    // Runs after the solver's iterations. The base class call at the end moves the bodies by their
    // push velocity, so the cap must be applied before it. With a limit of 3 and a push of 12 the
    // vector is scaled by 0.25, which keeps its direction.
    btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                           const btContactSolverInfo& info) override {
        for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i) {
            btSolverBody& solverBody = m_tmpSolverBodyPool[i];
            // The pool also holds an entry for things that do not move, with no body behind it.
            if (solverBody.m_originalBody == nullptr) {
                continue;
            }
            const auto* tag =
                static_cast<const ObjectTag*>(solverBody.m_originalBody->getUserPointer());
            if (tag == nullptr || tag->body == nullptr) {
                continue;
            }
            const btScalar limit = tag->body->component->GetMaxDepenetrationVelocity();
            const btScalar speed = solverBody.m_pushVelocity.length();
            // The strict comparison also keeps a zero push from being divided by its own length.
            if (speed > limit) {
                solverBody.m_pushVelocity *= limit / speed;
            }
        }
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies,
                                                                                  info);
    }
};

// Masking with 31 keeps the shift within the 32 bits: layer 33 would land on bit 1.
uint32_t LayerBit(int layer) {
    return 1u << static_cast<uint32_t>(layer & 31);
}

// Pose of `node` in the rotated, unscaled frame of its ancestor `root`, built from local
// transforms so that it does not depend on where the root stands.
void RelativePose(const Node& node, const Node& root, Vec3& position, Quat& rotation) {
    // Each pass carries the pose one parent up: scale, then rotate, then move. `root` must be
    // `node` itself, which gives the zero pose, or one of its ancestors; otherwise the walk runs
    // on to the top of the tree.
    position = Vec3(0.0f);
    rotation = Quat(1.0f, 0.0f, 0.0f, 0.0f);
    for (const Node* n = &node; n != &root && n != nullptr; n = n->GetParent()) {
        position = n->GetLocalRotation() * (n->GetLocalScale() * position) + n->GetLocalPosition();
        rotation = n->GetLocalRotation() * rotation;
    }
    // The walk stops below the root, so the root's scale is still owed, and a Bullet transform
    // cannot carry one. A child at local (1, 0, 0) under a root scaled by 2 ends at (2, 0, 0).
    position = root.GetLossyScale() * position;
}

// ComputeMass uses these volumes as weights, so their ratios matter more than their exact size.
float ShapeVolume(const btCollisionShape& shape) {
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            // These half extents already include the margin, so they describe the whole box; the 8
            // is 2 * 2 * 2 from half to full edges.
            return 8.0f * half.x() * half.y() * half.z();
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const float r = static_cast<const btSphereShape&>(shape).getRadius();
            return 4.0f / 3.0f * std::numbers::pi_v<float> * r * r * r;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            const float r = capsule.getRadius();
            const float h = 2.0f * capsule.getHalfHeight();
            // A cylinder plus two half spheres. Radius 0.5 with a cylinder of length 1 gives pi *
            // 0.25 * 1.667, about 1.31.
            return std::numbers::pi_v<float> * r * r * (h + 4.0f / 3.0f * r);
        }
        default: {
            // Hulls and triangle meshes count as their bounding box, which is too large for
            // anything that does not fill it: a corner tetrahedron with unit legs holds 1/6 but
            // counts as about 1.
            btVector3 lo;
            btVector3 hi;
            shape.getAabb(btTransform::getIdentity(), lo, hi);
            const btVector3 size = hi - lo;
            return std::max(0.0f, size.x() * size.y() * size.z());
        }
    }
}

}  // namespace

// Builds the Bullet world from its parts, which it refers to by plain pointer, so they have to
// live as long as the world does. No component is taken in here; that is left to AdoptScene and
// the Add methods.
WorldImpl::WorldImpl(Scene& scene, const PhysicsSettings& settings)
    : mScene(scene), mSettings(settings) {
    // All bits set: at the start every layer collides with every layer, itself included.
    mLayerMasks.fill(-1);
    mConfiguration = std::make_unique<btDefaultCollisionConfiguration>();
    mDispatcher = std::make_unique<btCollisionDispatcher>(mConfiguration.get());
    mBroadphase = std::make_unique<btDbvtBroadphase>();
    mSolver = std::make_unique<Solver>();
    mWorld = std::make_unique<btDiscreteDynamicsWorld>(mDispatcher.get(), mBroadphase.get(),
                                                       mSolver.get(), mConfiguration.get());
    mPairFilter = std::make_unique<PairFilter>(*this);
    mWorld->getPairCache()->setOverlapFilterCallback(mPairFilter.get());
    // Gravity and damping are ours (see IntegrateVelocities); Bullet integrates nothing.
    mWorld->setGravity(btVector3(0, 0, 0));
    btContactSolverInfo& info = mWorld->getSolverInfo();
    // At least one iteration, even if the settings ask for zero or less.
    info.m_numIterations = std::max(1, mSettings.solverIterations);
    // Solver caps the push velocity, which Bullet fills only when split impulses are on.
    info.m_splitImpulse = 1;
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    // Bullet calls this only for objects flagged with CF_CUSTOM_MATERIAL_CALLBACK; PlaceCollider
    // sets that flag on colliders that have edge data.
    gContactAddedCallback = &AdjustMeshEdges;
}

WorldImpl::~WorldImpl() {
    ReleaseAll();
}

// Besides emptying the world, this clears the pointers the components hold into it. The Add
// methods take a set pointer to mean already joined, so a component that outlives this world must
// not keep one. Unlike RemoveBody, it does not save the bodies' velocities.
void WorldImpl::ReleaseAll() {
    // Constraints go first: they hold on to the bodies.
    for (auto& joint : mJoints) {
        RemoveConstraint(*joint);
        joint->component->mRecord = nullptr;
        joint->component->mWorld = nullptr;
    }
    mJoints.clear();
    for (WheelCollider* wheel : mWheels) {
        wheel->mWorld = nullptr;
        wheel->mBody = nullptr;
    }
    mWheels.clear();
    // Every object leaves the Bullet world first; the records that own the objects and shapes are
    // destroyed only afterwards.
    for (auto& collider : mColliders) {
        RemoveObject(*collider);
        collider->component->mRecord = nullptr;
        collider->component->mWorld = nullptr;
    }
    for (auto& body : mBodies) {
        RemoveBodyFromWorld(*body);
        body->component->mRecord = nullptr;
        body->component->mWorld = nullptr;
    }
    mColliders.clear();
    mBodies.clear();
    mDeadBodies.clear();
    mDeadColliders.clear();
    mCollidersById.clear();
    mPreviousPairs.clear();
}

// Sleeping bodies are woken, or they would go on resting as the old gravity left them.
void WorldImpl::SetGravity(const Vec3& gravity) {
    mSettings.gravity = gravity;
    for (auto& body : mBodies) {
        if (body->body) {
            body->body->activate(true);
        }
    }
}

void WorldImpl::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        log::Warning("IgnoreLayerCollision: layers {} and {} must be 0..31", a, b);
        return;
    }
    const auto bitA = static_cast<int32_t>(LayerBit(a));
    const auto bitB = static_cast<int32_t>(LayerBit(b));
    auto& maskA = mLayerMasks[static_cast<size_t>(a)];
    auto& maskB = mLayerMasks[static_cast<size_t>(b)];
    // The two masks are always written together here, so a change in the first is enough to tell
    // whether anything changed. Repeating a call with the same arguments then costs no rebuild of
    // the pairs.
    const int32_t before = maskA;
    maskA = ignore ? (maskA & ~bitB) : (maskA | bitB);
    maskB = ignore ? (maskB & ~bitA) : (maskB | bitA);
    if (before != maskA) {
        RefreshAllPairs();
    }
}

// True as soon as one layer in `bitsA` accepts one layer in `bitsB`. Each pass drops the lowest
// set bit: 0110 visits layer 1, becomes 0100, visits layer 2 and ends.
bool WorldImpl::LayersCollide(uint32_t bitsA, uint32_t bitsB) const {
    for (uint32_t bits = bitsA; bits != 0; bits &= bits - 1) {
        const int layer = __builtin_ctz(bits);
        if ((static_cast<uint32_t>(mLayerMasks[static_cast<size_t>(layer)]) & bitsB) != 0) {
            return true;
        }
    }
    return false;
}

bool WorldImpl::ShouldPair(const ObjectTag& a, const ObjectTag& b) const {
    // A body's tag names the body; the tag of a static collider or a trigger names the collider,
    // whose owner may be null. Exactly one of the two must be set for this to work.
    const BodyRecord* bodyA = a.body != nullptr ? a.body : a.collider->owner;
    const BodyRecord* bodyB = b.body != nullptr ? b.body : b.collider->owner;
    if (bodyA == nullptr && bodyB == nullptr) {
        return false;  // static against static never meets
    }
    // A body never meets its own triggers.
    if (bodyA == bodyB) {
        return false;
    }
    if ((bodyA != nullptr && !bodyA->component->GetDetectCollisions()) ||
        (bodyB != nullptr && !bodyB->component->GetDetectCollisions())) {
        return false;
    }
    // A body answers with the layers of all its solid colliders together, so one child on a
    // colliding layer is enough to pair the whole body. A body without solids has no bits set and
    // pairs with nothing.
    const uint32_t bitsA = a.body != nullptr ? a.body->layerBits : LayerBit(a.collider->layer);
    const uint32_t bitsB = b.body != nullptr ? b.body->layerBits : LayerBit(b.collider->layer);
    if (!LayersCollide(bitsA, bitsB)) {
        return false;
    }
    const bool trigger = a.collider != nullptr && a.collider->trigger;
    const bool otherTrigger = b.collider != nullptr && b.collider->trigger;
    if (!trigger && !otherTrigger) {
        // Solid pairs matter only with a dynamic body in them.
        const bool dynamicA = bodyA != nullptr && !bodyA->kinematic;
        const bool dynamicB = bodyB != nullptr && !bodyB->kinematic;
        return dynamicA || dynamicB;
    }
    // With a trigger involved, a body on either side is enough, kinematic or not, and two triggers
    // may meet as well.
    return true;
}

// ---------------------------------------------------------------------------------------
// Joining and leaving

// The nearest body in the world on `node` or above it; a disabled body is passed over.
Rigidbody* WorldImpl::OwningBody(const Node& node) {
    for (const Node* n = &node; n != nullptr; n = n->GetParent()) {
        for (Rigidbody* body : n->GetComponents<Rigidbody>()) {
            if (body->mRecord != nullptr) {
                return body;
            }
        }
    }
    return nullptr;
}

BodyRecord* WorldImpl::FindBody(const Rigidbody& body) const {
    return body.mRecord;
}

ColliderRecord* WorldImpl::FindCollider(const Collider& collider) const {
    return collider.mRecord;
}

// Only registers the components. Nothing reaches the Bullet world until SyncStructure next runs,
// and adding a component twice does nothing.
void WorldImpl::AdoptScene() {
    for (Rigidbody* body : mScene.FindAllActive<Rigidbody>()) {
        if (body->IsEnabled()) {
            AddBody(*body);
        }
    }
    for (Collider* collider : mScene.FindAllActive<Collider>()) {
        if (collider->IsEnabled()) {
            AddCollider(*collider);
        }
    }
    for (WheelCollider* wheel : mScene.FindAllActive<WheelCollider>()) {
        if (wheel->IsEnabled()) {
            AddWheel(*wheel);
        }
    }
}

// Creates the record and its Bullet body but leaves the body out of the world; SyncStructure sees
// that it is missing and adds it, once its colliders are known.
void WorldImpl::AddBody(Rigidbody& body) {
    if (body.mRecord != nullptr) {
        return;
    }
    auto record = std::make_unique<BodyRecord>();
    record->component = &body;
    record->id = mNextId++;
    record->tag.body = record.get();
    // An empty compound gives the body a shape to start with; RebuildCompound replaces it with one
    // holding the real colliders.
    record->compound = std::make_unique<btCompoundShape>(true, 0);
    btRigidBody::btRigidBodyConstructionInfo info(body.GetMass(), nullptr, record->compound.get());
    info.m_linearDamping = 0;
    info.m_angularDamping = 0;
    record->body = std::make_unique<btRigidBody>(info);
    record->body->setUserPointer(&record->tag);
    record->body->setFlags(BT_DISABLE_WORLD_GRAVITY);
    record->body->setGravity(btVector3(0, 0, 0));
    // The component keeps its velocity while it has no record. RemoveBody stores it there, so a
    // dynamic body that leaves and joins again carries on at the same speed.
    record->body->setLinearVelocity(ToBt(body.mPendingVelocity));
    record->body->setAngularVelocity(ToBt(body.mPendingAngularVelocity));
    const Node& node = body.GetNode();
    // ComputeMass places the Bullet body from the current pose, so it has to match the node from
    // the start.
    record->currentPosition = record->previousPosition = node.GetPosition();
    record->currentRotation = record->previousRotation = node.GetRotation();
    body.mRecord = record.get();
    body.mWorld = this;
    mBodies.push_back(std::move(record));
    mOwnersDirty = true;
}

// Takes the body out and sets its colliders free for the next SyncStructure, which gives them to a
// body further up or places them as static objects. Does nothing for a body that never joined.
void WorldImpl::RemoveBody(Rigidbody& body) {
    BodyRecord* record = body.mRecord;
    if (record == nullptr) {
        return;
    }
    // Must be read before the record is let go, since the velocity lives in the Bullet body.
    body.mPendingVelocity = FromBt(record->body->getLinearVelocity());
    body.mPendingAngularVelocity = FromBt(record->body->getAngularVelocity());
    RemoveBodyFromWorld(*record);
    // Solids had no object of their own, only a place in the compound, so there is nothing to
    // remove from the world for them.
    for (ColliderRecord* collider : record->solids) {
        collider->owner = nullptr;
        collider->childIndex = -1;
    }
    // A trigger's object was placed as riding on this body; it goes, and is built anew for the
    // next owner or for none.
    for (ColliderRecord* collider : record->triggers) {
        RemoveObject(*collider);
        collider->owner = nullptr;
    }
    record->alive = false;
    body.mRecord = nullptr;
    body.mWorld = nullptr;
    // Moving the unique_ptr leaves the record at the same address, so code still holding a pointer
    // during dispatch can read it and find `alive` false. Outside dispatch it is freed at once.
    auto it = std::find_if(mBodies.begin(), mBodies.end(),
                           [record](const auto& b) { return b.get() == record; });
    mDeadBodies.push_back(std::move(*it));
    mBodies.erase(it);
    mOwnersDirty = true;
    if (!mDispatching) {
        FreeDead();
    }
}

// `rebuild` is for changes that affect which pairs may form or how the compound is made. Without
// it only the mass pass runs again, and that pass also hands constraints, sleep thresholds and the
// kinematic state to Bullet through ApplyBodyFlags.
void WorldImpl::BodySettingsChanged(Rigidbody& body, bool rebuild) {
    BodyRecord* record = body.mRecord;
    if (record == nullptr) {
        return;
    }
    record->massDirty = true;
    if (rebuild) {
        record->compoundDirty = true;
        // Pairs formed under the old rules go; the broadphase finds the new ones.
        RemoveBodyFromWorld(*record);
        for (ColliderRecord* trigger : record->triggers) {
            RemoveObject(*trigger);
        }
        // ResolveOwners skips its work unless this is set. SyncStructure then puts the body and
        // its triggers back.
        mOwnersDirty = true;
    }
    record->body->activate(true);
}

// Registers the collider under a fresh id from the same counter as the bodies. Its shape and its
// owner are worked out later, in ResolveOwners.
void WorldImpl::AddCollider(Collider& collider) {
    if (collider.mRecord != nullptr) {
        return;
    }
    auto record = std::make_unique<ColliderRecord>();
    record->component = &collider;
    record->id = mNextId++;
    record->tag.collider = record.get();
    collider.mRecord = record.get();
    collider.mWorld = this;
    mCollidersById[record->id] = record.get();
    mColliders.push_back(std::move(record));
    mOwnersDirty = true;
}

void WorldImpl::RemoveCollider(Collider& collider) {
    ColliderRecord* record = collider.mRecord;
    if (record == nullptr) {
        return;
    }
    RemoveObject(*record);
    if (record->owner != nullptr) {
        // The owner's compound still lists this shape, so it must be rebuilt at the next
        // SyncStructure.
        record->owner->compoundDirty = true;
        // A collider is in one list at most; erasing from both avoids relying on the recorded
        // trigger state.
        std::erase(record->owner->solids, record);
        std::erase(record->owner->triggers, record);
    }
    record->owner = nullptr;
    record->alive = false;
    collider.mRecord = nullptr;
    collider.mWorld = nullptr;
    mCollidersById.erase(record->id);
    auto it = std::find_if(mColliders.begin(), mColliders.end(),
                           [record](const auto& c) { return c.get() == record; });
    mDeadColliders.push_back(std::move(*it));
    mColliders.erase(it);
    mOwnersDirty = true;
    if (!mDispatching) {
        FreeDead();
    }
}

// Only marks the shape, so several changes before the next SyncStructure cost a single rebuild.
void WorldImpl::ColliderShapeChanged(Collider& collider) {
    if (ColliderRecord* record = collider.mRecord) {
        record->shapeDirty = true;
        mOwnersDirty = true;
    }
}

void WorldImpl::AddWheel(WheelCollider& wheel) {
    if (wheel.mWorld != nullptr) {
        return;
    }
    wheel.mWorld = this;
    mWheels.push_back(&wheel);
    mOwnersDirty = true;
}

// The bodies' wheel lists are corrected right here, so no new search for owners is needed. They
// hold plain pointers that UpdateWheels follows, and none may be left behind.
void WorldImpl::RemoveWheel(WheelCollider& wheel) {
    if (wheel.mWorld != this) {
        return;
    }
    for (auto& body : mBodies) {
        std::erase(body->wheels, &wheel);
    }
    std::erase(mWheels, &wheel);
    wheel.mWorld = nullptr;
    wheel.mBody = nullptr;
}

// Destroys the records set aside by RemoveBody and RemoveCollider. Those two call it only when no
// dispatch is running, because callbacks may still be using the records.
void WorldImpl::FreeDead() {
    mDeadBodies.clear();
    mDeadColliders.clear();
}

// The pair filter is asked only when a pair forms, so a change in the layer masks reaches existing
// pairs only if every object leaves the world. The next SyncStructure puts them all back under the
// new masks.
void WorldImpl::RefreshAllPairs() {
    for (auto& body : mBodies) {
        if (body->inWorld) {
            RemoveBodyFromWorld(*body);
            body->compoundDirty = true;
        }
    }
    for (auto& collider : mColliders) {
        RemoveObject(*collider);
    }
    mOwnersDirty = true;
}

size_t WorldImpl::ObjectCount() const {
    return static_cast<size_t>(mWorld->getNumCollisionObjects());
}

// ---------------------------------------------------------------------------------------
// Structure: owners, shapes, compounds, mass

void WorldImpl::SyncStructure() {
    bool dirty = mOwnersDirty || mJointsDirty;
    for (const auto& body : mBodies) {
        dirty = dirty || body->compoundDirty || body->massDirty || !body->inWorld;
    }
    // The usual case: nothing changed, at the cost of one look at each body.
    if (!dirty) {
        return;
    }
    ResolveOwners();
    for (auto& body : mBodies) {
        if (body->compoundDirty) {
            RebuildCompound(*body);
        }
        // RebuildCompound sets this flag, so a new compound always gets its mass worked out in the
        // same pass.
        if (body->massDirty) {
            ComputeMass(*body);
        }
        if (!body->inWorld) {
            AddBodyToWorld(*body);
        }
        PlaceTriggers(*body);
    }
    for (auto& collider : mColliders) {
        // Objects are made only for static colliders and triggers; an owned solid lives in its
        // body's compound. A collider without a shape, such as a mesh collider with no mesh, is
        // left out.
        if (collider->object == nullptr && collider->shape != nullptr &&
            (collider->owner == nullptr || collider->trigger)) {
            PlaceCollider(*collider);
        }
    }
    SyncJoints();
}

// Finds the owner of each collider and wheel by walking up the nodes, then refills the lists of
// the bodies affected. Bodies whose compound is not dirty keep their collider lists as they are.
void WorldImpl::ResolveOwners() {
    if (!mOwnersDirty) {
        return;
    }
    mOwnersDirty = false;
    for (auto& collider : mColliders) {
        Collider& component = *collider->component;
        Rigidbody* body = OwningBody(component.GetNode());
        BodyRecord* owner = body != nullptr ? body->mRecord : nullptr;
        const bool trigger = component.IsTrigger();
        const int layer = component.GetNode().GetLayer();
        if (collider->shapeDirty || owner != collider->owner || trigger != collider->trigger ||
            layer != collider->layer) {
            // The object points at the shape, so it has to go before BuildShape replaces the
            // shape.
            RemoveObject(*collider);
            // Both the old and the new owner need a new compound: one loses the collider, the
            // other gains it. For a mere change of shape they are the same body.
            if (collider->owner != nullptr) {
                collider->owner->compoundDirty = true;
            }
            if (owner != nullptr) {
                owner->compoundDirty = true;
            }
            collider->owner = owner;
            collider->trigger = trigger;
            collider->layer = layer;
            if (collider->shapeDirty) {
                BuildShape(*collider);
            }
        }
    }
    // Clear first, then refill in a second pass over all colliders, so that each dirty body gets
    // its whole list in the order of mColliders. That order decides whose friction the body takes.
    for (auto& body : mBodies) {
        if (!body->compoundDirty) {
            continue;
        }
        body->solids.clear();
        body->triggers.clear();
    }
    for (auto& collider : mColliders) {
        BodyRecord* owner = collider->owner;
        if (owner == nullptr || !owner->compoundDirty || collider->shape == nullptr) {
            continue;
        }
        (collider->trigger ? owner->triggers : owner->solids).push_back(collider.get());
    }
    // Wheel lists are cheap and are rebuilt for every body, dirty or not.
    for (auto& body : mBodies) {
        body->wheels.clear();
    }
    for (WheelCollider* wheel : mWheels) {
        Rigidbody* body = OwningBody(wheel->GetNode());
        wheel->mBody = body;
        if (wheel->mBody != nullptr) {
            body->mRecord->wheels.push_back(wheel);
        }
    }
}

// Makes the Bullet shape at the node's world scale. On an early return the shape stays null, and
// the rest of the code takes that as a collider that touches nothing.
void WorldImpl::BuildShape(ColliderRecord& collider) {
    collider.shapeDirty = false;
    // The mesh shape points into the array, and the array into the two vectors, so they are
    // dropped from the user down to the data.
    collider.shape.reset();
    collider.meshArray.reset();
    collider.meshEdges.reset();
    collider.meshVertices.clear();
    collider.meshIndices.clear();
    const Collider& component = *collider.component;
    const Node& node = component.GetNode();
    // Sizes have to be positive, so a mirrored scale counts by its magnitude.
    const Vec3 scale = glm::abs(node.GetLossyScale());
    collider.scale = scale;
    const float largest = std::max({scale.x, scale.y, scale.z});
    switch (component.GetShape()) {
        case Collider::Shape::Box: {
            const auto& box = static_cast<const BoxCollider&>(component);
            const Vec3 half = box.GetSize() * scale * 0.5f;
            auto shape = std::make_unique<btBoxShape>(ToBt(half));
            // Bullet's default margin of 0.04 would be too much for a thin box. A smallest half
            // extent of 0.1 gets a margin of 0.02; from 0.2 upwards it stays at 0.04.
            const float smallest = std::min({half.x, half.y, half.z});
            shape->setMargin(std::min(btScalar(0.04), btScalar(0.2f * smallest)));
            collider.shape = std::move(shape);
            break;
        }
        case Collider::Shape::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(component);
            // A sphere cannot be stretched, so it follows the largest axis of the scale.
            collider.shape = std::make_unique<btSphereShape>(sphere.GetRadius() * largest);
            break;
        }
        case Collider::Shape::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(component);
            const int axis = static_cast<int>(capsule.GetDirection());
            // The radius follows the larger of the two axes across the capsule, the height the
            // axis along it.
            const float across = axis == 0   ? std::max(scale.y, scale.z)
                                 : axis == 1 ? std::max(scale.x, scale.z)
                                             : std::max(scale.x, scale.y);
            const float radius = capsule.GetRadius() * across;
            // The height includes both caps, while Bullet wants the cylinder between them. Height
            // 2 with radius 0.5 leaves a cylinder of 1; a height below twice the radius gives 0,
            // which is a sphere.
            const float height = std::max(capsule.GetHeight() * scale[axis], 2.0f * radius);
            const float cylinder = height - 2.0f * radius;
            if (axis == 0) {
                collider.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
            } else if (axis == 1) {
                collider.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
            } else {
                collider.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
            }
            break;
        }
        case Collider::Shape::Mesh: {
            const auto& meshCollider = static_cast<const MeshCollider&>(component);
            const auto& mesh = meshCollider.GetMesh();
            if (mesh == nullptr || mesh->vertices.empty()) {
                log::Warning("MeshCollider on '{}' has no mesh; it collides with nothing",
                             node.GetName());
                return;
            }
            Rigidbody* body = OwningBody(node);
            const bool dynamic = body != nullptr && !body->IsKinematic();
            // Bullet's triangle mesh shape is meant for things that stand still, so triggers and
            // dynamic bodies get a convex hull.
            bool convex = meshCollider.IsConvex() || component.IsTrigger();
            if (!convex && dynamic) {
                log::Warning(
                    "MeshCollider on '{}' belongs to a dynamic body; using its convex "
                    "hull",
                    node.GetName());
                convex = true;
            }
            if (convex) {
                auto hull = std::make_unique<btConvexHullShape>();
                for (const Vec3& v : mesh->vertices) {
                    // Passing false puts off the bounding box, which is then worked out once for
                    // all points instead of once per point.
                    hull->addPoint(ToBt(v * scale), false);
                }
                hull->recalcLocalAabb();
                hull->optimizeConvexHull();
                // The margin lies outside the hull, so a small one keeps the visible gap small.
                hull->setMargin(0.005f);
                collider.shape = std::move(hull);
                break;
            }
            // Whole triangles only: one or two indices left over at the end are ignored.
            const size_t triangles = mesh->indices.size() / 3;
            collider.meshVertices.reserve(mesh->vertices.size() * 3);
            for (const Vec3& v : mesh->vertices) {
                const Vec3 s = v * scale;
                collider.meshVertices.insert(collider.meshVertices.end(), {s.x, s.y, s.z});
            }
            const auto vertexCount = static_cast<uint32_t>(mesh->vertices.size());
            for (size_t t = 0; t < triangles; ++t) {
                const uint32_t a = mesh->indices[3 * t];
                const uint32_t b = mesh->indices[3 * t + 1];
                const uint32_t c = mesh->indices[3 * t + 2];
                // An index past the last vertex would make Bullet read outside the vertex array,
                // so the whole triangle is dropped.
                if (a >= vertexCount || b >= vertexCount || c >= vertexCount) {
                    continue;
                }
                collider.meshIndices.insert(
                    collider.meshIndices.end(),
                    {static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)});
            }
            if (collider.meshIndices.size() != triangles * 3) {
                log::Warning(
                    "MeshCollider on '{}': {} triangles name missing vertices and were "
                    "left out",
                    node.GetName(), triangles - collider.meshIndices.size() / 3);
            }
            if (collider.meshIndices.empty()) {
                log::Warning("MeshCollider on '{}' has no triangles; it collides with nothing",
                             node.GetName());
                return;
            }
            // Bullet does not copy this data; it keeps the pointers. They are taken only now that
            // both vectors are full, and neither vector may grow or change while the shape exists.
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(collider.meshIndices.size() / 3);
            part.m_triangleIndexBase =
                reinterpret_cast<const unsigned char*>(collider.meshIndices.data());
            part.m_triangleIndexStride = 3 * sizeof(int);
            part.m_numVertices = static_cast<int>(mesh->vertices.size());
            part.m_vertexBase =
                reinterpret_cast<const unsigned char*>(collider.meshVertices.data());
            // The stride is measured in btScalar and the type says float, which agree only while
            // Bullet is built with single precision.
            part.m_vertexStride = 3 * sizeof(btScalar);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            collider.meshArray = std::make_unique<btTriangleIndexVertexArray>();
            collider.meshArray->addIndexedMesh(part, PHY_INTEGER);
            auto shape = std::make_unique<btBvhTriangleMeshShape>(collider.meshArray.get(), true);
            // Records how neighbouring triangles meet; AdjustMeshEdges relies on it to correct
            // contacts at the seams.
            collider.meshEdges = std::make_unique<btTriangleInfoMap>();
            btGenerateInternalEdgeInfo(shape.get(), collider.meshEdges.get());
            collider.shape = std::move(shape);
            break;
        }
    }
}

void WorldImpl::RemoveObject(ColliderRecord& collider) {
    if (collider.object != nullptr) {
        mWorld->removeCollisionObject(collider.object.get());
        collider.object.reset();
    }
}

// Creates the collision object of a static collider or a trigger. The shape must exist, and for an
// owned trigger the owner's RebuildCompound and ComputeMass must have run, because the pose is
// built from their results.
void WorldImpl::PlaceCollider(ColliderRecord& collider) {
    const Collider& component = *collider.component;
    const Node& node = component.GetNode();
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(collider.shape.get());
    // Has to be set before the object joins the world, since the pair filter turns away anything
    // without a tag.
    object->setUserPointer(&collider.tag);
    object->setFriction(component.GetFriction());
    object->setRestitution(component.GetBounciness());
    int flags = 0;
    if (collider.owner != nullptr) {
        // A body's trigger rides along with the body.
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        // Bullet skips pairs in which both sides are asleep. A trigger that never sleeps goes on
        // noticing a resting body.
        object->setActivationState(DISABLE_DEACTIVATION);
        // The collider's position is relative to the node, while a Bullet body's origin is its
        // centre of mass, so the offset between them is subtracted.
        btTransform child =
            MakeTransform(collider.position - collider.owner->localCenterOfMass, collider.rotation);
        object->setWorldTransform(collider.owner->body->getWorldTransform() * child);
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        // For a collider without a body, these fields hold the world pose instead of one relative
        // to an owner.
        collider.position = node.TransformPoint(component.GetCenter());
        collider.rotation = node.GetRotation();
        object->setWorldTransform(MakeTransform(collider.position, collider.rotation));
    }
    if (collider.trigger) {
        // Overlaps are still found, but the solver does not push anything apart.
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    if (collider.meshEdges != nullptr) {
        flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        static_cast<btBvhTriangleMeshShape*>(collider.shape.get())
            ->setTriangleInfoMap(collider.meshEdges.get());
    }
    // Replaces the whole set of flags, including the static flag a new collision object starts
    // with.
    object->setCollisionFlags(flags);
    collider.object = std::move(object);
    mWorld->addCollisionObject(collider.object.get());
}

// Moves the triggers to where the body is now. Those without an object yet are skipped;
// PlaceCollider gives them the same pose when it creates them.
void WorldImpl::PlaceTriggers(BodyRecord& record) {
    for (ColliderRecord* trigger : record.triggers) {
        if (trigger->object == nullptr) {
            continue;
        }
        const btTransform child =
            MakeTransform(trigger->position - record.localCenterOfMass, trigger->rotation);
        trigger->object->setWorldTransform(record.body->getWorldTransform() * child);
    }
}

// Builds a new compound from the solids and refreshes the relative poses of solids and triggers.
// Children are placed relative to the node here; ComputeMass then shifts them to the centre of
// mass, which is why the mass is marked dirty.
void WorldImpl::RebuildCompound(BodyRecord& record) {
    record.compoundDirty = false;
    record.massDirty = true;
    const bool wasInWorld = record.inWorld;
    RemoveBodyFromWorld(record);
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(record.solids.size()));
    const Node& bodyNode = record.component->GetNode();
    record.layerBits = 0;
    // These two values stand when the body has no solid collider.
    float friction = 0.6f;
    float restitution = 0.0f;
    for (size_t i = 0; i < record.solids.size(); ++i) {
        ColliderRecord& collider = *record.solids[i];
        Vec3 position;
        Quat rotation;
        RelativePose(collider.component->GetNode(), bodyNode, position, rotation);
        collider.rotation = rotation;
        collider.position =
            position + rotation * (collider.scale * collider.component->GetCenter());
        // Child `i` of the compound is `solids[i]`; ComputeMass depends on that match when it
        // moves the children.
        collider.childIndex = static_cast<int>(i);
        record.layerBits |= LayerBit(collider.layer);
        compound->addChildShape(MakeTransform(collider.position, collider.rotation),
                                collider.shape.get());
        if (i == 0) {
            friction = collider.component->GetFriction();
            restitution = collider.component->GetBounciness();
        }
    }
    for (ColliderRecord* trigger : record.triggers) {
        Vec3 position;
        Quat rotation;
        RelativePose(trigger->component->GetNode(), bodyNode, position, rotation);
        trigger->rotation = rotation;
        trigger->position =
            position + rotation * (trigger->scale * trigger->component->GetCenter());
    }
    // The body is pointed at the new compound before the assignment below destroys the old one.
    record.body->setCollisionShape(compound.get());
    record.compound = std::move(compound);
    // A body's friction and bounce are its first collider's (Bullet keeps one per object).
    record.body->setFriction(friction);
    record.body->setRestitution(restitution);
    if (wasInWorld) {
        AddBodyToWorld(record);
    }
}

// Works out centre of mass and inertia, then moves the compound's children so that the body's
// origin is that centre. `solids` must match the compound, so a rebuild that is due has to come
// first, as in SyncStructure.
void WorldImpl::ComputeMass(BodyRecord& record) {
    record.massDirty = false;
    ++record.massVersion;
    // Asks for the joints to be synced again, because the body's origin may have moved.
    mJointsDirty = mJointsDirty || !mJoints.empty();
    const Rigidbody& component = *record.component;
    const float mass = component.GetMass();
    double totalVolume = 0.0;
    glm::dvec3 weighted(0.0);
    std::vector<float> volumes(record.solids.size());
    for (size_t i = 0; i < record.solids.size(); ++i) {
        volumes[i] = ShapeVolume(*record.solids[i]->shape);
        totalVolume += volumes[i];
        // Volumes 1 and 3 at x = 0 and x = 4 put the centre at 12 / 4 = 3.
        weighted += glm::dvec3(record.solids[i]->position) * static_cast<double>(volumes[i]);
    }
    Vec3 center(0.0f);
    // A centre set by hand wins, and the inertia below is then taken about that point.
    if (component.mCenterOfMassSet) {
        center = component.mCenterOfMass;
    } else if (totalVolume > 0.0) {
        center = Vec3(weighted / totalVolume);
    }
    // Inertia about the centre of mass, each collider's share of the mass by volume; only the
    // diagonal is kept (Bullet's bodies turn about their own axes).
    glm::dmat3 tensor(0.0);
    for (size_t i = 0; i < record.solids.size() && totalVolume > 0.0; ++i) {
        const ColliderRecord& collider = *record.solids[i];
        // With a mass of 8 and volumes 1 and 3, the shares are 2 and 6.
        const double share = mass * volumes[i] / totalVolume;
        btVector3 local;
        collider.shape->calculateLocalInertia(static_cast<btScalar>(share), local);
        const glm::dmat3 rotation = glm::mat3_cast(glm::dquat(collider.rotation));
        const glm::dmat3 diagonal(glm::dvec3(local.x(), 0, 0), glm::dvec3(0, local.y(), 0),
                                  glm::dvec3(0, 0, local.z()));
        // Turns the collider's own inertia into the axes of the body.
        tensor += rotation * diagonal * glm::transpose(rotation);
        const glm::dvec3 d = glm::dvec3(collider.position - center);
        // The parallel axis rule adds what the distance from the centre contributes. A share of 2
        // lying 3 away along x adds 2 * 9 = 18 about y and z, and nothing about x.
        tensor += share * (glm::dot(d, d) * glm::dmat3(1.0) - glm::outerProduct(d, d));
    }
    Vec3 inertia = totalVolume > 0.0
                       ? Vec3(static_cast<float>(tensor[0][0]), static_cast<float>(tensor[1][1]),
                              static_cast<float>(tensor[2][2]))
                       : Vec3(1.0f);
    // Bullet reads an inertia of 0 as an axis that cannot be turned, so each axis keeps at least a
    // tiny value.
    inertia = glm::max(inertia, Vec3(1e-6f));
    record.localCenterOfMass = center;
    record.inertia = inertia;
    for (int i = 0; i < record.compound->getNumChildShapes(); ++i) {
        const ColliderRecord& collider = *record.solids[static_cast<size_t>(i)];
        // Passing false leaves the compound's bounding box alone until all children have moved; it
        // is recalculated once after the loop.
        record.compound->updateChildTransform(
            i, MakeTransform(collider.position - center, collider.rotation), false);
    }
    record.compound->recalculateLocalAabb();
    ApplyBodyFlags(record);
    // The centre of mass moved under the node; keep the node where it is.
    record.body->setWorldTransform(
        CenterOfMassTransform(record, record.currentPosition, record.currentRotation));
    // Bullet derives a kinematic body's velocity from the gap between this transform and the world
    // one. Setting both keeps a shifted centre of mass from looking like motion.
    record.body->setInterpolationWorldTransform(record.body->getWorldTransform());
    if (record.inWorld) {
        mWorld->updateSingleAabb(record.body.get());
    }
}

// Copies the component's settings to the Bullet body. It runs both after the mass is computed and
// just before the body joins the world, so it must be fit to run repeatedly.
void WorldImpl::ApplyBodyFlags(BodyRecord& record) {
    const Rigidbody& component = *record.component;
    btRigidBody& body = *record.body;
    const bool kinematic = component.IsKinematic();
    if (kinematic) {
        // Mass 0 makes Bullet set the static flag, so the flag is cleared afterwards, not before.
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                               ~btCollisionObject::CF_STATIC_OBJECT);
        body.setActivationState(DISABLE_DEACTIVATION);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        body.setMassProps(component.GetMass(), ToBt(record.inertia));
        body.setCollisionFlags(body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                            btCollisionObject::CF_STATIC_OBJECT));
        // Plain setActivationState cannot leave DISABLE_DEACTIVATION, so a body that was kinematic
        // needs the forced call, or it would never sleep again.
        if (body.getActivationState() == DISABLE_DEACTIVATION) {
            body.forceActivationState(ACTIVE_TAG);
        }
    }
    if (record.kinematic != kinematic) {
        mJointsDirty = mJointsDirty || !mJoints.empty();
    }
    record.kinematic = kinematic;
    const uint32_t c = component.GetConstraints();
    // A factor of 0 takes away the body's response along that axis, 1 leaves it whole.
    body.setLinearFactor(btVector3((c & RigidbodySettings::FreezePositionX) ? 0 : 1,
                                   (c & RigidbodySettings::FreezePositionY) ? 0 : 1,
                                   (c & RigidbodySettings::FreezePositionZ) ? 0 : 1));
    body.setAngularFactor(btVector3((c & RigidbodySettings::FreezeRotationX) ? 0 : 1,
                                    (c & RigidbodySettings::FreezeRotationY) ? 0 : 1,
                                    (c & RigidbodySettings::FreezeRotationZ) ? 0 : 1));
    // The sweep (see SweepFastBodies) uses a sphere that fits inside the body's thinnest part.
    float sweepRadius = 0.0f;
    if (component.GetSettings().continuousCollision && !kinematic) {
        sweepRadius = std::numeric_limits<float>::infinity();
        for (const ColliderRecord* collider : record.solids) {
            btVector3 lo;
            btVector3 hi;
            collider->shape->getAabb(btTransform::getIdentity(), lo, hi);
            const btVector3 size = hi - lo;
            // Half the thinnest side would just touch the surface; 0.4 stays inside it. A plate of
            // 1 x 1 x 0.2 gives a radius of 0.08, and the smallest result among the colliders
            // counts.
            sweepRadius = std::min(sweepRadius, 0.4f * size[size.minAxis()]);
        }
        // Still infinite means there were no solids. A radius of 0 is also what bodies without
        // continuous collision get.
        if (!std::isfinite(sweepRadius)) {
            sweepRadius = 0.0f;
        }
    }
    record.sweepRadius = sweepRadius;
    // The threshold is kinetic energy per unit of mass, v * v / 2, turned back into a speed: 0.005
    // gives 0.1. The same number serves for linear and angular speed.
    const float sleepSpeed = std::sqrt(2.0f * component.GetSleepThreshold());
    body.setSleepingThresholds(sleepSpeed, sleepSpeed);
    body.setDamping(0, 0);
    body.updateInertiaTensor();
}

void WorldImpl::AddBodyToWorld(BodyRecord& record) {
    if (record.inWorld) {
        return;
    }
    // Bullet sorts a body by its static and kinematic flags as it joins, so they must be right
    // beforehand.
    ApplyBodyFlags(record);
    mWorld->addRigidBody(record.body.get());
    // Bullet hands gravity to bodies it takes in; ours is applied by the world itself.
    record.body->setGravity(btVector3(0, 0, 0));
    record.inWorld = true;
    mJointsDirty = mJointsDirty || !mJoints.empty();
}

void WorldImpl::RemoveBodyFromWorld(BodyRecord& record) {
    if (!record.inWorld) {
        return;
    }
    // A constraint points at its bodies, so it must be gone before the body leaves.
    DetachJoints(record);
    mWorld->removeRigidBody(record.body.get());
    record.inWorld = false;
}

// From node pose to body pose. With a local centre of (0, 1, 0), an unrotated node at (5, 0, 0)
// puts the Bullet body at (5, 1, 0).
btTransform WorldImpl::CenterOfMassTransform(const BodyRecord& record, const Vec3& position,
                                             const Quat& rotation) const {
    return MakeTransform(position + rotation * record.localCenterOfMass, rotation);
}

// The reverse of CenterOfMassTransform. The rotation is normalized first because the offset is
// turned by it.
void WorldImpl::NodePose(const BodyRecord& record, Vec3& position, Quat& rotation) const {
    const btTransform& transform = record.body->getWorldTransform();
    rotation = glm::normalize(FromBt(transform.getRotation()));
    position = FromBt(transform.getOrigin()) - rotation * record.localCenterOfMass;
}

}  // namespace engine::physics::detail
