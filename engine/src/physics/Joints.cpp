// Joints: their Bullet constraints, made when both bodies are in the world and dropped
// whenever a body leaves it or its centre of mass moves.

#include "BulletMath.h"
#include "WorldImpl.h"

#include "engine/core/Node.h"
#include "engine/log/Log.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"

#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <cmath>

namespace engine::physics::detail {

namespace {

// Columns `first`, `second`, first × second: `first` as given, `second` made perpendicular.
btMatrix3x3 Basis(Vec3 first, Vec3 second) {
    // Neither vector has to be normalised or perpendicular. A first vector of almost no length
    // falls back to X, which also avoids a division by zero.
    const float length = glm::length(first);
    first = length > 1e-6f ? first / length : Vec3(1.0f, 0.0f, 0.0f);
    // Takes away the part of `second` that lies along `first`, leaving the perpendicular rest.
    second -= first * glm::dot(first, second);
    // Parallel or zero input leaves nothing to normalise, so a world axis well away from `first`
    // is used. With first (1, 0, 0) and second (2, 0, 0) the rest is zero, Y is chosen because
    // first.x is not below 0.9, and the third column becomes Z.
    if (glm::length(second) < 1e-4f) {
        const Vec3 other = std::abs(first.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        second = other - first * glm::dot(first, other);
    }
    second = glm::normalize(second);
    const Vec3 third = glm::cross(first, second);
    // btMatrix3x3 takes its numbers row by row, so the x parts of the three columns come first.
    return btMatrix3x3(first.x, second.x, third.x, first.y, second.y, third.y, first.z, second.z,
                       third.z);
}

// Bullet's cone twist turns about the frame's X and swings toward Y and Z; its hinge turns
// about Z with the angle measured from X.
btMatrix3x3 ConstraintBasis(Joint::Type type, const JointFrame& frame) {
    if (type == Joint::Type::Ball) {
        return Basis(frame.axis, frame.secondaryAxis);
    }
    const btMatrix3x3 b = Basis(frame.axis, frame.secondaryAxis);
    // Reorder to (secondary, axis × secondary, axis).
    const btVector3 z = b.getColumn(0);
    // For axis (0, 1, 0) and secondary (1, 0, 0) this gives x = (1, 0, 0), y = (0, 0, -1), z = (0,
    // 1, 0), which is still right-handed.
    const btVector3 x = b.getColumn(1);
    const btVector3 y = z.cross(x);
    return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

btTransform BodyFrame(const BodyRecord& body, Joint::Type type, const JointFrame& frame) {
    // Bullet puts a body's origin at its centre of mass, while joint anchors are given from the
    // node. An anchor at (0, 1, 0) with the centre at (0, 0.25, 0) becomes (0, 0.75, 0). A moved
    // centre of mass therefore makes this frame stale, which is why SyncJoints compares mass
    // versions.
    return btTransform(ConstraintBasis(type, frame), ToBt(frame.anchor - body.localCenterOfMass));
}

float Radians(float degrees) {
    return degrees * glm::pi<float>() / 180.0f;
}

Rigidbody* BodyOnNode(const Node& node) {
    return node.GetComponent<Rigidbody>();
}

}  // namespace

// Only registers the joint; the constraint waits for SyncJoints, since the bodies may not be in
// the world yet. A second call for the same joint does nothing.
void WorldImpl::AddJoint(Joint& joint) {
    if (joint.mRecord != nullptr) {
        return;
    }
    auto record = std::make_unique<JointRecord>();
    record->component = &joint;
    joint.mRecord = record.get();
    joint.mWorld = this;
    mJoints.push_back(std::move(record));
    mJointsDirty = true;
}

void WorldImpl::RemoveJoint(Joint& joint) {
    JointRecord* record = joint.mRecord;
    if (record == nullptr) {
        return;
    }
    // The constraint must leave Bullet before the record that owns it is destroyed by the erase
    // below.
    RemoveConstraint(*record);
    joint.mRecord = nullptr;
    joint.mWorld = nullptr;
    std::erase_if(mJoints, [record](const auto& j) { return j.get() == record; });
}

void WorldImpl::JointChanged(Joint& joint) {
    if (JointRecord* record = joint.mRecord) {
        record->changed = true;
        // A changed joint may warn once more if its node still has no Rigidbody.
        record->warned = false;
        mJointsDirty = true;
    }
}

bool WorldImpl::JointHolding(const Joint& joint) {
    SyncStructure();
    return joint.mRecord != nullptr && joint.mRecord->constraint != nullptr;
}

float WorldImpl::HingeAngle(const Joint& joint) {
    SyncStructure();
    const JointRecord* record = joint.mRecord;
    if (record == nullptr || record->constraint == nullptr ||
        joint.GetType() != Joint::Type::Hinge) {
        return 0.0f;
    }
    // The constraint measures the connected body against ours; ours against it reads the
    // other way round.
    auto& hinge = static_cast<btHingeConstraint&>(*record->constraint);
    // Radians to degrees with the sign turned: 0.5 from Bullet is reported as about -28.6.
    return -hinge.getHingeAngle() * 180.0f / glm::pi<float>();
}

// Drops the constraints that touch this body but keeps the joints registered, so they can be built
// again later. The body pointers are cleared so that no joint goes on pointing at a record that
// may be about to go.
void WorldImpl::DetachJoints(const BodyRecord& record) {
    for (auto& joint : mJoints) {
        if (joint->body == &record || joint->connected == &record) {
            RemoveConstraint(*joint);
            joint->body = nullptr;
            joint->connected = nullptr;
            mJointsDirty = true;
        }
    }
}

void WorldImpl::RemoveConstraint(JointRecord& joint) {
    if (joint.constraint != nullptr) {
        // Bullet holds only a raw pointer, so the constraint is taken out of the world before it
        // is freed.
        mWorld->removeConstraint(joint.constraint.get());
        joint.constraint.reset();
    }
}

void WorldImpl::SyncJoints() {
    if (!mJointsDirty) {
        return;
    }
    // Cleared before the loop, so a change marked while the loop runs is kept for the next sync.
    mJointsDirty = false;
    for (auto& joint : mJoints) {
        Joint& component = *joint->component;
        Rigidbody* own = BodyOnNode(component.GetNode());
        BodyRecord* body = own != nullptr ? own->mRecord : nullptr;
        Rigidbody* other = component.mConnected.Get();
        BodyRecord* connected = other != nullptr ? other->mRecord : nullptr;
        // A constraint needs our own body in the world. If a connected body was asked for, that
        // one must be there too and must not be our own body; if none was asked for, the joint is
        // tied to the world.
        bool wanted = body != nullptr && body->inWorld;
        if (component.mHasConnected) {
            wanted = wanted && connected != nullptr && connected->inWorld && connected != body;
        }
        // Between two kinematic bodies (or one and the world) there is nothing to solve.
        wanted = wanted && !(body->kinematic && (connected == nullptr || connected->kinematic));
        if (own == nullptr && !joint->warned) {
            log::Warning("Joint on '{}' has no Rigidbody on its node; it holds nothing",
                         component.GetNode().GetName());
            joint->warned = true;
        }
        // The existing constraint is kept only if the settings, both bodies and both mass versions
        // are those it was built with. Testing the constraint and the body first also guards
        // body->massVersion, because a constraint is only ever built with a body.
        const bool current =
            joint->constraint != nullptr && !joint->changed && joint->body == body &&
            joint->connected == connected && joint->bodyVersion == body->massVersion &&
            (connected == nullptr || joint->connectedVersion == connected->massVersion);
        if (current && wanted) {
            continue;
        }
        // Reached when the joint is out of date or no longer wanted. The old constraint goes
        // first, and the pointers are updated even if nothing is built in its place.
        RemoveConstraint(*joint);
        joint->body = body;
        joint->connected = connected;
        if (wanted) {
            BuildConstraint(*joint);
            joint->changed = false;
        }
    }
}

void WorldImpl::BuildConstraint(JointRecord& joint) {
    Joint& component = *joint.component;
    BodyRecord& body = *joint.body;
    const Node& node = component.GetNode();
    const JointFrame& frame = component.mFrame;
    // Runs once: the result is stored in the component and the flag cleared, so later rebuilds
    // keep this frame even after the bodies have moved.
    if (component.mAutoConfigure) {
        // The connected frame coincides with ours as the bodies stand now.
        const Vec3 anchor = node.GetPosition() + node.GetRotation() * frame.anchor;
        const Quat rotation = node.GetRotation();
        JointFrame connected;
        connected.anchor = anchor;
        connected.axis = rotation * frame.axis;
        connected.secondaryAxis = rotation * frame.secondaryAxis;
        // With no connected body the frame stays in world space. Otherwise it is moved into the
        // other node's space: our anchor at (0, 2, 0) and an unrotated other node at (0, 5, 0)
        // give (0, -3, 0).
        if (joint.connected != nullptr) {
            const Node& other = joint.connected->component->GetNode();
            const Quat inverse = glm::inverse(other.GetRotation());
            connected.anchor = inverse * (anchor - other.GetPosition());
            connected.axis = inverse * connected.axis;
            connected.secondaryAxis = inverse * connected.secondaryAxis;
        }
        component.mConnectedFrame = connected;
        component.mAutoConfigure = false;
    }
    const Joint::Type type = component.GetType();
    // Bullet's first body carries the limits' frame: the connected body, or the world.
    btRigidBody& first =
        joint.connected != nullptr ? *joint.connected->body : btTypedConstraint::getFixedBody();
    // The world has no centre of mass to subtract, so its frame uses the anchor as it is.
    const btTransform firstFrame =
        joint.connected != nullptr ? BodyFrame(*joint.connected, type, component.mConnectedFrame)
                                   : btTransform(ConstraintBasis(type, component.mConnectedFrame),
                                                 ToBt(component.mConnectedFrame.anchor));
    const btTransform secondFrame = BodyFrame(body, type, frame);
    if (type == Joint::Type::Hinge) {
        const auto& hingeJoint = static_cast<const HingeJoint&>(component);
        auto hinge =
            std::make_unique<btHingeConstraint>(first, *body.body, firstFrame, secondFrame);
        // Bullet's angle has the opposite sign to ours, so the limits are negated and trade
        // places: -30 to 90 degrees goes in as -90 to 30.
        if (hingeJoint.GetUseLimits()) {
            // No bounce off a limit: a knee that hits its stop stays there.
            hinge->setLimit(-Radians(hingeJoint.GetUpperLimit()),
                            -Radians(hingeJoint.GetLowerLimit()), 0.9f, 0.3f, 0.0f);
        }
        joint.constraint = std::move(hinge);
    } else {
        const auto& ball = static_cast<const BallJoint&>(component);
        auto cone =
            std::make_unique<btConeTwistConstraint>(first, *body.body, firstFrame, secondFrame);
        cone->setLimit(Radians(ball.GetSwingLimit1()), Radians(ball.GetSwingLimit2()),
                       Radians(ball.GetTwistLimit()));
        joint.constraint = std::move(cone);
    }
    // A joint to the world has no second body whose contacts could be switched off.
    const bool noCollision = !component.mEnableCollision && joint.connected != nullptr;
    mWorld->addConstraint(joint.constraint.get(), noCollision);
    if (noCollision && body.body->getBroadphaseHandle() != nullptr &&
        joint.connected->body->getBroadphaseHandle() != nullptr) {
        // A pair that touched before the joint was made would keep its old contacts.
        mWorld->getPairCache()->removeOverlappingPair(body.body->getBroadphaseHandle(),
                                                      joint.connected->body->getBroadphaseHandle(),
                                                      mDispatcher.get());
    }
    // SyncJoints compares these versions to notice that a centre of mass has moved since the
    // build.
    joint.bodyVersion = body.massVersion;
    joint.connectedVersion = joint.connected != nullptr ? joint.connected->massVersion : 0;
    // A sleeping body would not answer to the new constraint until something else woke it.
    body.body->activate(true);
    if (joint.connected != nullptr) {
        joint.connected->body->activate(true);
    }
}

}  // namespace engine::physics::detail
