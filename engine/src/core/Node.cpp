/*
 * Implements the scene tree's node: its children, its active state and its transform. Local
 * position, rotation and scale are what is stored; the world matrix, rotation and scale are
 * caches, marked dirty down the tree on a change and rebuilt through the parents on the next read.
 * World setters convert into the parent's space and end in the local setters. Changes of parent or
 * active state are passed on to the scene, which handles whole subtrees.
 */
#include "engine/core/Node.h"

#include "engine/core/Assert.h"
#include "engine/core/Scene.h"
#include "engine/math/Quaternion.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

Node::Node(Scene& scene, std::string name) : mScene(&scene), mName(std::move(name)) {}

Node::~Node() = default;

void Node::SetLayer(int layer) {
    ENGINE_ASSERT(layer >= 0 && layer < Layers::kCount, "layer out of range");
    mLayer = layer;
}

void Node::SetActive(bool active) {
    if (mActiveSelf == active) {
        return;
    }
    mActiveSelf = active;
    RecomputeActive();
}

void Node::RecomputeActive() {
    // The parent's cached state stands for all the ancestors, so a parent must be up to date
    // before its children are worked out.
    const bool active = mActiveSelf && mInScene && !mPendingDestroy &&
                        (mParent == nullptr || mParent->mActiveInHierarchy);
    if (active == mActiveInHierarchy) {
        return;
    }
    if (active) {
        mScene->ActivateTree(*this);
    } else {
        mScene->DeactivateTree(*this);
    }
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
    if (parent == mParent) {
        return;
    }
    ENGINE_ASSERT(parent == nullptr || &parent->GetScene() == mScene, "nodes of two scenes");
    // IsChildOf counts the node itself, so this also rules out making a node its own parent.
    ENGINE_ASSERT(parent == nullptr || !parent->IsChildOf(*this),
                  "a node cannot be its own ancestor");
    // Read before the detach, while the old parent still defines the world transform.
    const Vec3 position = GetPosition();
    const Quat rotation = GetRotation();
    const Vec3 scale = GetLossyScale();

    // This pointer owns the node until one of the two lists below takes it.
    std::unique_ptr<Node> self = mScene->Detach(*this);
    mParent = parent;
    const bool wasInScene = mInScene;
    // A node without a parent becomes a root of the scene, and so counts as in it.
    bool inScene = true;
    if (parent != nullptr) {
        parent->mChildren.push_back(std::move(self));
        inScene = parent->mInScene;
    } else {
        mScene->mRoots.push_back(std::move(self));
    }
    MarkWorldDirty();
    if (worldPositionStays) {
        // Divides the old world scale by the new parent's, axis by axis: 6 under a parent of 2
        // becomes 3. An axis where the parent's scale is 0 cannot be divided, so it keeps the
        // world value.
        const Vec3 parentScale = parent != nullptr ? parent->GetLossyScale() : Vec3(1.0f);
        mLocalScale = Vec3(parentScale.x != 0.0f ? scale.x / parentScale.x : scale.x,
                           parentScale.y != 0.0f ? scale.y / parentScale.y : scale.y,
                           parentScale.z != 0.0f ? scale.z / parentScale.z : scale.z);
        SetPositionAndRotation(position, rotation);
    }
    // Membership is settled before activity, because RecomputeActive depends on mInScene.
    if (inScene != wasInScene) {
        mScene->SetInScene(*this, inScene);
    }
    RecomputeActive();
}

int Node::GetSiblingIndex() const {
    const auto& siblings = mParent != nullptr ? mParent->mChildren : mScene->mRoots;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    // Reached when the node is in neither list, as while it is detached.
    return -1;
}

Node* Node::GetRoot() {
    Node* node = this;
    while (node->mParent != nullptr) {
        node = node->mParent;
    }
    return node;
}

// Follows one child name per part of the path, taking the first match among direct children only:
// "Arm/Hand" needs a child Arm that itself has a child Hand.
Node* Node::Find(std::string_view path) const {
    const Node* node = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Node* next = nullptr;
        for (const auto& child : node->mChildren) {
            if (child->mName == name) {
                next = child.get();
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        node = next;
    }
    // An empty path never leaves the starting node and gives null rather than the node itself.
    return node == this ? nullptr : const_cast<Node*>(node);
}

bool Node::IsChildOf(const Node& ancestor) const {
    for (const Node* node = this; node != nullptr; node = node->mParent) {
        if (node == &ancestor) {
            return true;
        }
    }
    return false;
}

void Node::MarkWorldDirty() {
    // A dirty node's descendants are always dirty too, so the walk can stop early.
    if (mWorldDirty) {
        return;
    }
    mWorldDirty = true;
    for (const auto& child : mChildren) {
        child->MarkWorldDirty();
    }
}

// Const, yet it writes the caches, so even plain reads of a world value may modify this node and
// its ancestors.
void Node::UpdateWorld() const {
    if (!mWorldDirty) {
        return;
    }
    Mat4 local = glm::mat4_cast(mLocalRotation);
    // Scaling the columns of the rotation matrix makes the local matrix scale a point first, then
    // rotate it, then move it.
    local[0] *= mLocalScale.x;
    local[1] *= mLocalScale.y;
    local[2] *= mLocalScale.z;
    local[3] = glm::vec4(mLocalPosition, 1.0f);
    if (mParent != nullptr) {
        // The parent has to be current first. The climb ends at the first clean node, since a
        // clean node has no dirty ancestors.
        mParent->UpdateWorld();
        mWorldMatrix = mParent->mWorldMatrix * local;
        mWorldRotation = mParent->mWorldRotation * mLocalRotation;
        // A product per axis that ignores rotation, so under an unevenly scaled parent a rotated
        // child's value is only approximate; the matrix holds the full result.
        mLossyScale = mParent->mLossyScale * mLocalScale;
    } else {
        mWorldMatrix = local;
        mWorldRotation = mLocalRotation;
        mLossyScale = mLocalScale;
    }
    mWorldDirty = false;
}

void Node::SetLocalPosition(const Vec3& position) {
    mLocalPosition = position;
    MarkWorldDirty();
}

void Node::SetLocalRotation(const Quat& rotation) {
    // Normalising here keeps rounding errors from building up over repeated turns.
    mLocalRotation = math::Normalize(rotation);
    MarkWorldDirty();
}

void Node::SetLocalScale(const Vec3& scale) {
    mLocalScale = scale;
    MarkWorldDirty();
}

Vec3 Node::GetLocalEulerAngles() const {
    return math::EulerAngles(mLocalRotation);
}

void Node::SetLocalEulerAngles(const Vec3& degrees) {
    SetLocalRotation(math::Euler(degrees));
}

Vec3 Node::GetPosition() const {
    UpdateWorld();
    return Vec3(mWorldMatrix[3]);
}

void Node::SetPosition(const Vec3& position) {
    SetLocalPosition(mParent != nullptr ? mParent->InverseTransformPoint(position) : position);
}

Quat Node::GetRotation() const {
    UpdateWorld();
    return mWorldRotation;
}

void Node::SetRotation(const Quat& rotation) {
    // Solves parent * local = world for the local rotation.
    SetLocalRotation(mParent != nullptr ? math::Inverse(mParent->GetRotation()) * rotation
                                        : rotation);
}

Vec3 Node::GetEulerAngles() const {
    return math::EulerAngles(GetRotation());
}

void Node::SetEulerAngles(const Vec3& degrees) {
    SetRotation(math::Euler(degrees));
}

void Node::SetPositionAndRotation(const Vec3& position, const Quat& rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

Vec3 Node::GetLossyScale() const {
    UpdateWorld();
    return mLossyScale;
}

Vec3 Node::GetRight() const {
    return GetRotation() * Vec3(1.0f, 0.0f, 0.0f);
}

Vec3 Node::GetUp() const {
    return GetRotation() * Vec3(0.0f, 1.0f, 0.0f);
}

Vec3 Node::GetForward() const {
    return GetRotation() * Vec3(0.0f, 0.0f, 1.0f);
}

void Node::SetRight(const Vec3& right) {
    // Built from the world axis alone, so the node's former turn about that axis is not kept.
    SetRotation(math::FromToRotation(Vec3(1.0f, 0.0f, 0.0f), right));
}

void Node::SetUp(const Vec3& up) {
    SetRotation(math::FromToRotation(Vec3(0.0f, 1.0f, 0.0f), up));
}

void Node::SetForward(const Vec3& forward) {
    SetRotation(math::LookRotation(forward));
}

const Mat4& Node::GetLocalToWorldMatrix() const {
    UpdateWorld();
    return mWorldMatrix;
}

Mat4 Node::GetWorldToLocalMatrix() const {
    // Inverted anew on each call, and meaningful only if no scale on the way to the root is 0.
    return glm::inverse(GetLocalToWorldMatrix());
}

Vec3 Node::TransformPoint(const Vec3& point) const {
    return Vec3(GetLocalToWorldMatrix() * glm::vec4(point, 1.0f));
}

Vec3 Node::TransformDirection(const Vec3& direction) const {
    // Rotation only: scale and position are left out, so the length is kept.
    return GetRotation() * direction;
}

Vec3 Node::TransformVector(const Vec3& vector) const {
    // The 0 in the fourth place drops the position but keeps the scale, unlike TransformDirection.
    return Vec3(GetLocalToWorldMatrix() * glm::vec4(vector, 0.0f));
}

Vec3 Node::InverseTransformPoint(const Vec3& point) const {
    return Vec3(GetWorldToLocalMatrix() * glm::vec4(point, 1.0f));
}

Vec3 Node::InverseTransformDirection(const Vec3& direction) const {
    return math::Inverse(GetRotation()) * direction;
}

Vec3 Node::InverseTransformVector(const Vec3& vector) const {
    return Vec3(GetWorldToLocalMatrix() * glm::vec4(vector, 0.0f));
}

void Node::Rotate(const Vec3& eulerDegrees, Space relativeTo) {
    if (relativeTo == Space::Self) {
        // Multiplying on the right turns about the node's own axes; on the left, as below, about
        // the world's.
        SetLocalRotation(mLocalRotation * math::Euler(eulerDegrees));
    } else {
        SetRotation(math::Euler(eulerDegrees) * GetRotation());
    }
}

void Node::Rotate(const Vec3& axis, float degrees, Space relativeTo) {
    const Quat turn = math::AngleAxis(degrees, axis);
    SetRotation(relativeTo == Space::Self ? GetRotation() * turn : turn * GetRotation());
}

void Node::Translate(const Vec3& translation, Space relativeTo) {
    // A move in the node's own space follows its axes but not its scale, so distances are in world
    // units.
    SetPosition(GetPosition() +
                (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

void Node::LookAt(const Vec3& worldPoint, const Vec3& worldUp) {
    const Vec3 direction = worldPoint - GetPosition();
    // Within about 0.00001 units of the target there is no usable direction, so the rotation stays
    // as it was.
    if (glm::dot(direction, direction) > 1e-10f) {
        SetRotation(math::LookRotation(direction, worldUp));
    }
}

void Node::LookAt(const Node& target, const Vec3& worldUp) {
    LookAt(target.GetPosition(), worldUp);
}

void Node::AttachComponent(std::unique_ptr<Component> component, int executionOrder,
                           uint8_t callbacks) {
    // Taken before the pointer is moved into the list, which leaves the parameter null.
    Component& added = *component;
    added.mNode = this;
    added.mExecutionOrder = executionOrder;
    added.mCallbacks = callbacks;
    // Ids rise with each attachment in the scene, so they record the order in which components
    // were added.
    added.mCreationId = mScene->mNextCreationId++;
    mComponents.push_back(std::move(component));
    // The fields above are filled in before the scene learns of the component, and registration
    // comes before activation.
    if (mInScene) {
        mScene->Register(added);
    }
    if (mActiveInHierarchy) {
        mScene->Activate(added);
    }
}

}  // namespace engine
