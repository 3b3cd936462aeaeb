#pragma once

#include "engine/math/Types.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsTypes.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace engine::physics {

class Collider;
class Joint;
class MeshCollider;
class PhysicsWorld;
class Rigidbody;
class WheelCollider;

namespace detail {

struct BodyRecord;
struct ColliderRecord;
struct JointRecord;

/// What a Bullet object's user pointer leads to.
struct ObjectTag {
    BodyRecord* body = nullptr;          // set for a body's compound object
    ColliderRecord* collider = nullptr;  // set for a static collider or a trigger
};

struct ColliderRecord {
    Collider* component = nullptr;
    uint64_t id = 0;
    BodyRecord* owner = nullptr;
    bool alive = true;
    bool shapeDirty = true;
    bool trigger = false;  // as placed in the world
    int layer = 0;
    // Pose relative to the owner's node (rotated frame, unscaled) or, when static, the world.
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
    int childIndex = -1;  // in the owner's compound
    std::unique_ptr<btCollisionShape> shape;
    // Triangle meshes: Bullet reads these arrays in place.
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::unique_ptr<btTriangleInfoMap> meshEdges;
    std::unique_ptr<btCollisionObject> object;  // static collider or trigger
    ObjectTag tag;
};

struct BodyRecord {
    Rigidbody* component = nullptr;
    uint64_t id = 0;
    bool alive = true;
    bool inWorld = false;
    bool kinematic = false;  // as placed in the world
    bool compoundDirty = true;
    bool massDirty = true;
    bool hasWrittenPose = false;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    ObjectTag tag;
    std::vector<ColliderRecord*> solids;  // in compound child order
    std::vector<ColliderRecord*> triggers;
    std::vector<WheelCollider*> wheels;
    uint32_t layerBits = 0;  // the solid colliders' layers
    Vec3 localCenterOfMass{0.0f};
    Vec3 inertia{1.0f};
    // The node pose this world last wrote, to tell the game's own moves from ours.
    Vec3 writtenPosition{0.0f};
    Quat writtenRotation{1.0f, 0.0f, 0.0f, 0.0f};
    // Node poses after the last two steps, for interpolation.
    Vec3 previousPosition{0.0f};
    Quat previousRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 currentPosition{0.0f};
    Quat currentRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::optional<Vec3> targetPosition;
    std::optional<Quat> targetRotation;
    // Forces waiting for the next step, per ForceMode.
    std::array<Vec3, 4> linear{};
    std::array<Vec3, 4> angular{};
    Vec3 preSolveVelocity{0.0f};
    Vec3 preSolveAngularVelocity{0.0f};
    bool gravityApplied = false;
    // Continuous collision: the sweep sphere's radius (0: off) and where the step began.
    float sweepRadius = 0.0f;
    btVector3 sweepFrom{0, 0, 0};
    // Bumped whenever the centre of mass may have moved, so joints rebuild their frames.
    uint32_t massVersion = 0;
};

/// A joint's Bullet constraint and the bodies it was made for.
struct JointRecord {
    Joint* component = nullptr;
    BodyRecord* body = nullptr;
    BodyRecord* connected = nullptr;  // null: held by the world
    uint32_t bodyVersion = 0;
    uint32_t connectedVersion = 0;
    bool changed = true;
    bool warned = false;
    std::unique_ptr<btTypedConstraint> constraint;
};

/// A touching pair of colliders found after a step (ids ordered a < b).
struct ContactPair {
    uint64_t a = 0;
    uint64_t b = 0;
    ColliderRecord* first = nullptr;
    ColliderRecord* second = nullptr;
    bool trigger = false;
    std::vector<ContactPoint> points;  // seen from `first`
    Vec3 impulse{0.0f};                // on `first`
};

class WorldImpl {
public:
    WorldImpl(Scene& scene, const PhysicsSettings& settings);
    ~WorldImpl();

    Scene& GetScene() const { return mScene; }
    PhysicsSettings& Settings() { return mSettings; }
    const PhysicsSettings& Settings() const { return mSettings; }
    void SetGravity(const Vec3& gravity);

    void IgnoreLayerCollision(int a, int b, bool ignore);
    int32_t LayerMask(int layer) const { return mLayerMasks[static_cast<size_t>(layer)]; }
    bool LayersCollide(uint32_t bitsA, uint32_t bitsB) const;

    // Components report themselves.
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void BodySettingsChanged(Rigidbody& body, bool rebuild);
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void ColliderShapeChanged(Collider& collider);
    void AddWheel(WheelCollider& wheel);
    void RemoveWheel(WheelCollider& wheel);
    void AddJoint(Joint& joint);
    void RemoveJoint(Joint& joint);
    void JointChanged(Joint& joint);
    bool JointHolding(const Joint& joint);
    // Degrees; 0 unless the joint is a hinge that holds.
    float HingeAngle(const Joint& joint);
    void AdoptScene();
    void ReleaseAll();

    // Rigidbody front.
    void Teleport(BodyRecord& record, const Vec3& position, const Quat& rotation);
    void AddForce(BodyRecord& record, const Vec3& force, ForceMode mode);
    void AddTorque(BodyRecord& record, const Vec3& torque, ForceMode mode);
    void AddExplosionForce(BodyRecord& record, float force, const Vec3& center, float radius,
                           ForceMode mode);
    void SyncStructure();

    void Step(float dt);
    void SyncTransforms();
    void Interpolate();
    size_t ObjectCount() const;

    struct QueryFilter {
        int32_t layerMask = -1;
        bool hitTriggers = true;
        const BodyRecord* ignoreBody = nullptr;
    };
    std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                      const QueryFilter& filter);
    std::optional<RaycastHit> SphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                         float maxDistance, const QueryFilter& filter);
    bool HitTriggers(QueryTriggerInteraction triggers) const;

    // For the pair filter.
    bool ShouldPair(const ObjectTag& a, const ObjectTag& b) const;
    // The collider of a contact or query hit on `object` (its compound child `index`).
    ColliderRecord* ResolveCollider(const btCollisionObject* object, int index) const;
    // Whether a hit on this collider passes the query's layer and trigger rules.
    bool PassesQuery(const ColliderRecord& collider, const QueryFilter& filter) const;
    // True when `point` is inside a convex collider (grown by `radius`).
    bool ContainsPoint(const ColliderRecord& collider, const btCollisionObject* object,
                       const Vec3& point, float radius) const;

    static Rigidbody* OwningBody(const Node& node);

private:
    void ResolveOwners();
    void BuildShape(ColliderRecord& collider);
    void PlaceCollider(ColliderRecord& collider);
    void RemoveObject(ColliderRecord& collider);
    void RebuildCompound(BodyRecord& record);
    void ComputeMass(BodyRecord& record);
    void AddBodyToWorld(BodyRecord& record);
    void RemoveBodyFromWorld(BodyRecord& record);
    void ApplyBodyFlags(BodyRecord& record);
    void SyncBody(BodyRecord& record);
    void SyncStaticCollider(ColliderRecord& collider);
    void PlaceTriggers(BodyRecord& record);
    void IntegrateVelocities(float dt);
    void UpdateWheels(BodyRecord& record, float dt);
    void WriteBack();
    void SweepFastBodies();
    void GatherContacts(std::vector<ContactPair>& pairs) const;
    void DispatchEvents(std::vector<ContactPair>& pairs);
    void FreeDead();
    void RefreshAllPairs();
    void SyncJoints();
    void DetachJoints(const BodyRecord& record);
    void RemoveConstraint(JointRecord& joint);
    void BuildConstraint(JointRecord& joint);
    btTransform CenterOfMassTransform(const BodyRecord& record, const Vec3& position,
                                      const Quat& rotation) const;
    void NodePose(const BodyRecord& record, Vec3& position, Quat& rotation) const;

    BodyRecord* FindBody(const Rigidbody& body) const;
    ColliderRecord* FindCollider(const Collider& collider) const;

    Scene& mScene;
    PhysicsSettings mSettings;
    std::array<int32_t, 32> mLayerMasks;

    std::unique_ptr<btDefaultCollisionConfiguration> mConfiguration;
    std::unique_ptr<btCollisionDispatcher> mDispatcher;
    std::unique_ptr<btBroadphaseInterface> mBroadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> mSolver;
    std::unique_ptr<btOverlapFilterCallback> mPairFilter;
    std::unique_ptr<btDiscreteDynamicsWorld> mWorld;

    std::vector<std::unique_ptr<BodyRecord>> mBodies;
    std::vector<std::unique_ptr<ColliderRecord>> mColliders;
    std::vector<WheelCollider*> mWheels;
    std::vector<std::unique_ptr<JointRecord>> mJoints;
    std::vector<std::pair<int, BodyRecord*>> mWriteOrder;  // reused by WriteBack
    std::vector<std::unique_ptr<BodyRecord>> mDeadBodies;
    std::vector<std::unique_ptr<ColliderRecord>> mDeadColliders;
    std::unordered_map<uint64_t, ColliderRecord*> mCollidersById;
    std::vector<ContactPair> mPreviousPairs;
    uint64_t mNextId = 1;
    bool mOwnersDirty = true;
    bool mJointsDirty = false;
    bool mDispatching = false;
};

}  // namespace detail
}  // namespace engine::physics
