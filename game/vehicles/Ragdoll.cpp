/*
 * Builds a ragdoll on a rider's skeleton and switches it between following the animation and being
 * simulated. Build finds the bones by name, measures the rider in its present pose, and adds
 * bodies, colliders and joints from the pelvis outward, because a joint needs its parent's body to
 * exist. Shapes and joint axes come from the directions between bones, so the bones' own rotations
 * do not matter. The bodies are kept by Part, which Launch and GetTotalMass walk through. Launch
 * only sets velocities; freeing the bodies is the separate job of SetActive.
 */
#include "game/vehicles/Ragdoll.h"

#include "engine/core/CloneMap.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <string>

namespace openmoto {
namespace {

using engine::Node;
using engine::Quat;
using engine::Vec3;
using engine::physics::JointFrame;
using engine::physics::Rigidbody;
using Part = Ragdoll::Part;

// Indexed by Part, so the order has to match the enum. Each right limb stands two places after its
// left twin, which Build relies on.
constexpr std::string_view kPartNames[Ragdoll::kPartCount] = {
    "Pelvis",    "Spine",     "Chest",     "Head",      "UpperArmL", "LowerArmL",
    "UpperArmR", "LowerArmR", "UpperLegL", "LowerLegL", "UpperLegR", "LowerLegR"};

// Shares of the whole mass, after the usual tables for an adult: a forearm carries its hand
// and a shin its foot, the head its neck.
constexpr float kMassShares[Ragdoll::kPartCount] = {0.152f, 0.133f, 0.213f, 0.080f, 0.028f, 0.023f,
                                                    0.028f, 0.023f, 0.100f, 0.060f, 0.100f, 0.060f};

// A 1.78 m adult's thigh and shin together; the shapes scale with the skeleton's legs.
constexpr float kReferenceLegLength = 0.86f;

// Searches depth first, the root included, and returns the first exact match; a second node of the
// same name further on is never reached.
Node* FindBone(Node& root, std::string_view name) {
    if (root.GetName() == name) {
        return &root;
    }
    for (size_t i = 0; i < root.GetChildCount(); ++i) {
        if (Node* found = FindBone(*root.GetChild(i), name)) {
            return found;
        }
    }
    return nullptr;
}

/// The bones, and the rider's own axes, as they stand when the ragdoll is made.
struct Skeleton {
    Node* pelvis = nullptr;
    Node* spine = nullptr;
    Node* chest = nullptr;
    Node* neck = nullptr;
    Node* head = nullptr;
    // Index 0 left, 1 right.
    Node* upperArm[2] = {};
    Node* lowerArm[2] = {};
    Node* hand[2] = {};
    Node* upperLeg[2] = {};
    Node* lowerLeg[2] = {};
    Node* foot[2] = {};
    Vec3 right{1.0f, 0.0f, 0.0f};
    Vec3 up{0.0f, 1.0f, 0.0f};
    Vec3 forward{0.0f, 0.0f, 1.0f};
    // The rider's mean leg length divided by the reference one. The fixed sizes in Build are
    // multiplied by it.
    float scale = 1.0f;
};

// Goes on looking after a bone is missing, so one run logs every missing name. The axes and the
// scale are filled in only when it returns true.
bool FindSkeleton(Node& rider, Skeleton& s) {
    bool complete = true;
    auto find = [&](Node*& slot, const std::string& name) {
        slot = FindBone(rider, name);
        if (slot == nullptr) {
            engine::log::Warning("Ragdoll: the rider '{}' has no bone '{}'; no ragdoll made",
                                 rider.GetName(), name);
            complete = false;
        }
    };
    find(s.pelvis, "Pelvis");
    find(s.spine, "Spine");
    find(s.chest, "Chest");
    find(s.neck, "Neck");
    find(s.head, "Head");
    const char* sides[2] = {"L", "R"};
    for (int i = 0; i < 2; ++i) {
        const std::string side = sides[i];
        find(s.upperArm[i], "UpperArm" + side);
        find(s.lowerArm[i], "LowerArm" + side);
        find(s.hand[i], "Hand" + side);
        find(s.upperLeg[i], "UpperLeg" + side);
        find(s.lowerLeg[i], "LowerLeg" + side);
        find(s.foot[i], "Foot" + side);
    }
    if (!complete) {
        return false;
    }
    s.right = rider.GetRight();
    s.up = rider.GetUp();
    s.forward = rider.GetForward();
    float legs = 0.0f;
    for (int i = 0; i < 2; ++i) {
        legs += glm::length(s.lowerLeg[i]->GetPosition() - s.upperLeg[i]->GetPosition()) +
                glm::length(s.foot[i]->GetPosition() - s.lowerLeg[i]->GetPosition());
    }
    // `legs` holds both legs, hence the half. Two legs of 0.70 m sum to 1.40 and give 0.70 / 0.86,
    // about 0.81. A skeleton with hardly any leg length keeps scale 1, so its shapes do not shrink
    // to nothing.
    s.scale = legs > 0.1f ? legs * 0.5f / kReferenceLegLength : 1.0f;
    return true;
}

// The unit vector between two bones. Bones less than a tenth of a millimetre apart have no
// dependable direction and would divide by almost zero, so `fallback` is returned as given and
// should be a unit vector itself.
Vec3 Direction(const Node& from, const Node& to, const Vec3& fallback) {
    const Vec3 d = to.GetPosition() - from.GetPosition();
    const float length = glm::length(d);
    return length > 1e-4f ? d / length : fallback;
}

float Distance(const Node& a, const Node& b) {
    return glm::length(b.GetPosition() - a.GetPosition());
}

/// `preferred` with its part along `dir` taken out, or `fallback`'s when they nearly agree.
Vec3 Across(const Vec3& dir, const Vec3& preferred, const Vec3& fallback) {
    Vec3 v = preferred - dir * glm::dot(dir, preferred);
    // For unit vectors this length is the sine of the angle between them, so 0.3 switches to the
    // fallback within about 17 degrees of parallel. The two candidates must not both lie along
    // `dir`, or there is nothing left to normalise.
    if (glm::length(v) < 0.3f) {
        v = fallback - dir * glm::dot(dir, fallback);
    }
    return glm::normalize(v);
}

// Undoes the node's position and rotation but not its scale, so joint anchors stay in world-sized
// units.
Vec3 ToLocal(const Node& node, const Vec3& world) {
    return glm::inverse(node.GetRotation()) * (world - node.GetPosition());
}

Vec3 ToLocalDirection(const Node& node, const Vec3& world) {
    return glm::inverse(node.GetRotation()) * world;
}

// Makes the colliders, bodies and joints for one skeleton. It keeps a reference to the Skeleton,
// which must outlive it. A negative layer means that the nodes' layers are left alone.
class Builder {
public:
    Builder(const Skeleton& skeleton, int layer) : s(skeleton), mLayer(layer) {}

    /// A child of `bone` at `at` whose +Y is `up` and +Z as near `forward` as it can be: the
    /// shape nodes let colliders line up with the limbs whatever way the bones are turned.
    Node& ShapeNode(Node& bone, const Vec3& at, const Vec3& up, const Vec3& forward) const {
        Node* node = bone.GetScene().CreateNode(bone.GetName() + "Collider", &bone);
        // Across first takes the part along `up` out of `forward`, so the two axes are
        // perpendicular. A limb pointing along the rider's forward uses the rider's right instead.
        node->SetPositionAndRotation(at,
                                     engine::math::LookRotation(Across(up, forward, s.right), up));
        if (mLayer >= 0) {
            node->SetLayer(mLayer);
        }
        return *node;
    }

    void Capsule(Node& bone, const Node& end, float radius) const {
        const Vec3 dir = Direction(bone, end, -s.up);
        Node& shape = ShapeNode(bone, bone.GetPosition(), dir, s.forward);
        // The length has to exceed the two round ends. With a radius of 0.075 and bones 0.10
        // apart, the capsule is 0.16 long instead.
        const float length = std::max(Distance(bone, end), 2.0f * radius + 0.01f);
        auto* capsule = shape.AddComponent<engine::physics::CapsuleCollider>(radius, length);
        // The shape node sits on the bone with +Y toward the far end, so half the length moves the
        // capsule from around the joint to between the two joints.
        capsule->SetCenter(Vec3(0.0f, length * 0.5f, 0.0f));
    }

    void Box(Node& bone, const Vec3& at, const Vec3& up, const Vec3& size,
             const Vec3& center = Vec3(0.0f)) const {
        Node& shape = ShapeNode(bone, at, up, s.forward);
        shape.AddComponent<engine::physics::BoxCollider>(size)->SetCenter(center);
    }

    void Sphere(Node& bone, const Vec3& at, const Vec3& up, float radius,
                const Vec3& center) const {
        Node& shape = ShapeNode(bone, at, up, s.forward);
        shape.AddComponent<engine::physics::SphereCollider>(radius)->SetCenter(center);
    }

    Rigidbody* Body(Node& bone, float mass) const {
        if (mLayer >= 0) {
            bone.SetLayer(mLayer);
        }
        engine::physics::RigidbodySettings settings;
        settings.mass = mass;
        // Kinematic from the start, so the bones are not simulated until SetActive(true).
        settings.isKinematic = true;
        // Limits how fast overlapping bodies are pushed apart, so limbs that overlap when the
        // ragdoll is switched on are not flung away.
        settings.maxDepenetrationVelocity = 1.0f;
        // A rider thrown at speed must not pass through a wall between two steps.
        settings.continuousCollision = true;
        return bone.AddComponent<Rigidbody>(settings);
    }

    /// A ball joint whose twist axis is `dir` (the child bone's) and whose cone is centred on
    /// `centre` in the parent's frame; the child's rest twist is the one it has now.
    static void Ball(Rigidbody& child, Rigidbody& parent, const Vec3& anchor, const Vec3& dir,
                     const Vec3& centre, const Vec3& reference, const Vec3& fallback, float swing1,
                     float swing2, float twist) {
        const Node& own = child.GetNode();
        const Node& other = parent.GetNode();
        const Vec3 secondary = Across(dir, reference, fallback);
        JointFrame frame;
        // Both anchors come from the same world point, so the joint starts closed, with nothing to
        // pull together.
        frame.anchor = ToLocal(own, anchor);
        frame.axis = ToLocalDirection(own, dir);
        frame.secondaryAxis = ToLocalDirection(own, secondary);
        // The rotation that takes `dir` to `centre` also turns the secondary axis. Twist therefore
        // starts at zero in the present pose, while swing starts at the angle between the limb and
        // the cone's centre.
        const Quat arc = engine::math::FromToRotation(dir, centre);
        JointFrame connected;
        connected.anchor = ToLocal(other, anchor);
        connected.axis = ToLocalDirection(other, centre);
        connected.secondaryAxis = ToLocalDirection(other, arc * secondary);
        auto* joint = child.GetNode().AddComponent<engine::physics::BallJoint>();
        joint->SetFrame(frame);
        joint->SetConnectedFrame(connected);
        joint->SetConnectedBody(&parent);
        joint->SetLimits(swing1, swing2, twist);
    }

    /// A hinge that reads 0 with the child bone in line with the parent bone and bends
    /// positively about `bend` (the limb's own bend where it is bent the right way).
    static void Hinge(Rigidbody& child, Rigidbody& parent, const Vec3& anchor,
                      const Vec3& parentDir, const Vec3& childDir, Vec3 bend, float lower,
                      float upper) {
        const Vec3 bent = glm::cross(parentDir, childDir);
        // The cross product's length is the sine of the bend, so 0.26 means about 15 degrees. A
        // limb bent further than that in the expected direction supplies its own axis; one nearly
        // straight, or bent the other way, keeps the axis passed in.
        if (glm::length(bent) > 0.26f && glm::dot(bent, bend) > 0.0f) {
            bend = bent;
        }
        // The axis must be perpendicular to the parent bone for the angle to be read about it, so
        // `bend` must not lie along `parentDir`.
        bend = glm::normalize(bend - parentDir * glm::dot(parentDir, bend));
        const Node& own = child.GetNode();
        const Node& other = parent.GetNode();
        JointFrame frame;
        frame.anchor = ToLocal(own, anchor);
        frame.axis = ToLocalDirection(own, bend);
        // The hinge compares these two secondary axes: in line they read 0, and a forearm at right
        // angles to its upper arm reads 90.
        frame.secondaryAxis = ToLocalDirection(own, childDir);
        JointFrame connected;
        connected.anchor = ToLocal(other, anchor);
        connected.axis = ToLocalDirection(other, bend);
        connected.secondaryAxis = ToLocalDirection(other, parentDir);
        auto* joint = child.GetNode().AddComponent<engine::physics::HingeJoint>();
        joint->SetFrame(frame);
        joint->SetConnectedFrame(connected);
        joint->SetConnectedBody(&parent);
        joint->SetLimits(lower, upper);
    }

private:
    const Skeleton& s;
    int mLayer;
};

}  // namespace

std::string_view Ragdoll::PartName(Part part) {
    const auto index = static_cast<size_t>(part);
    // A negative Part becomes a huge unsigned index, so this one comparison covers both ends of
    // the range.
    return index < kPartCount ? kPartNames[index] : std::string_view();
}

// Returns null, with nothing added to the rider, if it already has a ragdoll or lacks a bone. Both
// checks come before the first component is made.
Ragdoll* Ragdoll::Build(Node& rider, const RagdollSettings& settings) {
    if (rider.GetComponent<Ragdoll>() != nullptr) {
        engine::log::Warning("Ragdoll: '{}' already has a ragdoll", rider.GetName());
        return nullptr;
    }
    Skeleton s;
    if (!FindSkeleton(rider, s)) {
        return nullptr;
    }
    const int layer = rider.GetScene().GetLayers().NameToLayer(settings.Layer);
    if (layer < 0) {
        engine::log::Warning(
            "Ragdoll: no physics layer is named '{}'; the rider's bodies keep "
            "their bones' layers",
            settings.Layer);
    }
    const float mass = settings.TotalMass > 0.0f ? settings.TotalMass : 75.0f;
    const float k = s.scale;
    Builder b(s, layer);
    auto* ragdoll = rider.AddComponent<Ragdoll>();
    auto body = [&](Part part, Node& bone) {
        // The shares add up to 1, so the bodies together weigh `mass`: of 75, the pelvis gets 11.4
        // and each forearm 1.725.
        Rigidbody* made = b.Body(bone, kMassShares[static_cast<size_t>(part)] * mass);
        ragdoll->mBodies[static_cast<size_t>(part)] = made;
        return made;
    };

    // Torso and head.
    const Vec3 hips = (s.upperLeg[0]->GetPosition() + s.upperLeg[1]->GetPosition()) * 0.5f;
    const float hipWidth = Distance(*s.upperLeg[0], *s.upperLeg[1]);
    // If the spine bone lies within a millimetre of the point between the hips, the rider's own up
    // stands in for the direction.
    const Vec3 pelvisUp = glm::normalize(
        glm::length(s.spine->GetPosition() - hips) > 1e-3f ? s.spine->GetPosition() - hips : s.up);
    // Each direction up the torso falls back on the one below it, so bones that coincide continue
    // the line instead of breaking it.
    const Vec3 spineUp = Direction(*s.spine, *s.chest, pelvisUp);
    const Vec3 chestUp = Direction(*s.chest, *s.neck, spineUp);
    const Vec3 headUp = Direction(*s.neck, *s.head, chestUp);
    Rigidbody* pelvis = body(Part::Pelvis, *s.pelvis);
    // At scale 1, a spine 0.10 above the hips gives a box 0.20 high; one only 0.01 above gives the
    // minimum of 0.12.
    const float pelvisHeight =
        std::max(glm::length(s.spine->GetPosition() - hips) + 0.1f * k, 0.12f * k);
    b.Box(*s.pelvis, (hips + s.spine->GetPosition()) * 0.5f, pelvisUp,
          Vec3(hipWidth + 0.16f * k, pelvisHeight, 0.2f * k));
    Rigidbody* spine = body(Part::Spine, *s.spine);
    b.Box(*s.spine, (s.spine->GetPosition() + s.chest->GetPosition()) * 0.5f, spineUp,
          Vec3(0.3f * k, std::max(Distance(*s.spine, *s.chest), 0.08f * k), 0.19f * k));
    Rigidbody* chest = body(Part::Chest, *s.chest);
    const float shoulders = Distance(*s.upperArm[0], *s.upperArm[1]);
    b.Box(*s.chest, (s.chest->GetPosition() + s.neck->GetPosition()) * 0.5f, chestUp,
          Vec3(std::max(shoulders, 0.3f * k), std::max(Distance(*s.chest, *s.neck), 0.1f * k),
               0.21f * k));
    Rigidbody* head = body(Part::Head, *s.head);
    // At scale 1 the sphere reaches from 0.015 below the head bone to 0.195 above it.
    b.Sphere(*s.head, s.head->GetPosition(), headUp, 0.105f * k, Vec3(0.0f, 0.09f * k, 0.0f));

    // The cone is centred on the direction of the part below, so a straight back is the middle of
    // the range and a crouched one has already used some of it.
    Builder::Ball(*spine, *pelvis, s.spine->GetPosition(), spineUp, pelvisUp, s.forward, s.up,
                  35.0f, 25.0f, 25.0f);
    Builder::Ball(*chest, *spine, s.chest->GetPosition(), chestUp, spineUp, s.forward, s.up, 25.0f,
                  20.0f, 20.0f);
    // Anchored at the neck bone, which has no body of its own, so the head swings about the base
    // of the neck and not about its own bone.
    Builder::Ball(*head, *chest, s.neck->GetPosition(), headUp, chestUp, s.forward, s.up, 45.0f,
                  35.0f, 60.0f);

    // Limbs; `side` is -1 on the left, +1 on the right.
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        const auto part = [i](Part left) {
            // UpperArmL is index 4, so for the right side it becomes 6, UpperArmR.
            return static_cast<Part>(static_cast<int>(left) + 2 * i);
        };

        Node& upperArmBone = *s.upperArm[i];
        Node& lowerArmBone = *s.lowerArm[i];
        const Vec3 upperArmDir = Direction(upperArmBone, lowerArmBone, -s.up);
        // A hand bone lying on the elbow gives a forearm in line with the upper arm.
        const Vec3 lowerArmDir = Direction(lowerArmBone, *s.hand[i], upperArmDir);
        Rigidbody* upperArm = body(part(Part::UpperArmL), upperArmBone);
        b.Capsule(upperArmBone, lowerArmBone, 0.045f * k);
        Rigidbody* lowerArm = body(part(Part::LowerArmL), lowerArmBone);
        b.Capsule(lowerArmBone, *s.hand[i], 0.038f * k);
        // No body is made for the hand; its weight is in the forearm's share. At scale 1 the box
        // runs from 0.005 behind the wrist to 0.165 beyond it.
        b.Box(*s.hand[i], s.hand[i]->GetPosition(), lowerArmDir, Vec3(0.085f, 0.17f, 0.035f) * k,
              Vec3(0.0f, 0.08f * k, 0.0f));
        const Vec3 shoulderCentre =
            glm::normalize(s.right * (0.45f * side) - s.up * 0.55f + s.forward * 0.7f);
        // The cone's centre points down, forward and outward, about 57 degrees from straight down,
        // so an arm hanging at the side is still inside the 85 degree swing.
        Builder::Ball(*upperArm, *chest, upperArmBone.GetPosition(), upperArmDir, shoulderCentre,
                      s.forward, s.up, 85.0f, 85.0f, 70.0f);
        // An elbow bends the forearm toward the front of the upper arm.
        Vec3 elbowBend = glm::cross(upperArmDir, s.forward);
        // An arm within about 17 degrees of the rider's forward leaves no usable axis in the first
        // product, so the elbow then bends toward the rider's up.
        if (glm::length(elbowBend) < 0.3f) {
            elbowBend = glm::cross(upperArmDir, s.up);
        }
        Builder::Hinge(*lowerArm, *upperArm, lowerArmBone.GetPosition(), upperArmDir, lowerArmDir,
                       elbowBend, -2.0f, 145.0f);

        Node& upperLegBone = *s.upperLeg[i];
        Node& lowerLegBone = *s.lowerLeg[i];
        const Vec3 upperLegDir = Direction(upperLegBone, lowerLegBone, -s.up);
        const Vec3 lowerLegDir = Direction(lowerLegBone, *s.foot[i], -s.up);
        Rigidbody* upperLeg = body(part(Part::UpperLegL), upperLegBone);
        b.Capsule(upperLegBone, lowerLegBone, 0.075f * k);
        Rigidbody* lowerLeg = body(part(Part::LowerLegL), lowerLegBone);
        b.Capsule(lowerLegBone, *s.foot[i], 0.055f * k);
        // The box's up runs back along the shin. At scale 1 it reaches 0.065 behind the ankle and
        // 0.185 in front, so the toes get the greater part.
        b.Box(*s.foot[i], s.foot[i]->GetPosition(), -lowerLegDir, Vec3(0.09f, 0.07f, 0.25f) * k,
              Vec3(0.0f, -0.03f * k, 0.06f * k));
        const Vec3 hipCentre =
            glm::normalize(s.right * (0.25f * side) - s.up * 0.62f + s.forward * 0.74f);
        // The centre of this cone is about 52 degrees forward of straight down, near a seated
        // thigh; a standing leg still lies within the 68 degree swing.
        Builder::Ball(*upperLeg, *pelvis, upperLegBone.GetPosition(), upperLegDir, hipCentre,
                      s.forward, s.up, 68.0f, 68.0f, 35.0f);
        // A knee bends the shin toward the back, about the rider's right.
        Builder::Hinge(*lowerLeg, *upperLeg, lowerLegBone.GetPosition(), upperLegDir, lowerLegDir,
                       s.right, -2.0f, 150.0f);
    }
    // Has to come last, because it finds the bodies and colliders by searching the rider. It
    // leaves the bodies kinematic and the colliders off.
    ragdoll->SetActive(false);
    return ragdoll;
}

void Ragdoll::SetActive(bool active) {
    // Searches everything under the rider instead of using mBodies, so a body or collider hung on
    // the rider for another purpose is switched as well.
    for (Rigidbody* body : GetNode().GetComponentsInChildren<Rigidbody>(true)) {
        body->SetMaxDepenetrationVelocity(1.0f);
        body->SetKinematic(!active);
    }
    for (auto* collider : GetNode().GetComponentsInChildren<engine::physics::Collider>(true)) {
        collider->SetEnabled(active);
    }
    mActive = active;
}

void Ragdoll::Launch(const Vec3& velocity, const Vec3& angularVelocity) {
    Rigidbody* pelvis = GetPelvisBody();
    if (pelvis == nullptr) {
        return;
    }
    const Vec3 centre = pelvis->GetWorldCenterOfMass();
    for (const auto& ref : mBodies) {
        if (Rigidbody* body = ref.Get()) {
            const Vec3 offset = body->GetWorldCenterOfMass() - centre;
            // Gives each body the speed it would have as part of one rigid shape turning about the
            // pelvis. With a spin of 2 about X, a body 0.5 above gains 1 along Z. The same
            // velocity for all would leave the joints to drag the limbs into the spin.
            body->SetVelocity(velocity + glm::cross(angularVelocity, offset));
            body->SetAngularVelocity(angularVelocity);
        }
    }
}

Rigidbody* Ragdoll::GetBody(Part part) const {
    const auto index = static_cast<size_t>(part);
    // Null for a Part out of range as well as for a slot without a body.
    return index < kPartCount ? mBodies[index].Get() : nullptr;
}

float Ragdoll::GetTotalMass() const {
    float total = 0.0f;
    for (const auto& ref : mBodies) {
        // Slots without a body are left out, so the total can be less than the mass Build shared
        // out.
        if (const Rigidbody* body = ref.Get()) {
            total += body->GetMass();
        }
    }
    return total;
}

void Ragdoll::OnCloned(const engine::CloneMap& map) {
    for (auto& ref : mBodies) {
        if (Rigidbody* body = ref.Get()) {
            // Points the copy at its own bodies; otherwise launching it would move those of the
            // rider it was cloned from.
            ref = map.Remap(body);
        }
    }
}

}  // namespace openmoto
