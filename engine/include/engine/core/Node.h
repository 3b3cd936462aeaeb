#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;

enum class Space { Self, World };

/// A node of the scene tree: identity, activation, hierarchy, transform and components.
/// Axes are left-handed: +X right, +Y up, +Z forward. Euler angles are degrees,
/// applied Z, then X, then Y, and read back in [0, 360).
class Node final : public Object {
public:
    Node(Scene& scene, std::string name);
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Scene& GetScene() const { return *mScene; }

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    /// Default "Untagged".
    const std::string& GetTag() const { return mTag; }
    void SetTag(std::string tag) { mTag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return mTag == tag; }
    /// 0..31, see Layers.
    int GetLayer() const { return mLayer; }
    void SetLayer(int layer);

    bool IsActiveSelf() const { return mActiveSelf; }
    /// Own flag and every ancestor's, and the tree belongs to the running scene
    /// (templates and scenes still loading are never active).
    bool IsActiveInHierarchy() const { return mActiveInHierarchy; }
    /// Deactivating calls OnDisable on the subtree and stops its routines.
    void SetActive(bool active);

    Node* GetParent() const { return mParent; }
    /// Null parent makes the node a root of its tree (a scene root, or a template root).
    void SetParent(Node* parent, bool worldPositionStays = true);
    size_t GetChildCount() const { return mChildren.size(); }
    Node* GetChild(size_t index) const { return mChildren[index].get(); }
    int GetSiblingIndex() const;
    Node* GetRoot();
    /// Child by name, or by path of names separated by '/'; null when absent.
    Node* Find(std::string_view path) const;
    bool IsChildOf(const Node& ancestor) const;
    bool IsPendingDestroy() const { return mPendingDestroy; }

    Vec3 GetLocalPosition() const { return mLocalPosition; }
    void SetLocalPosition(const Vec3& position);
    Quat GetLocalRotation() const { return mLocalRotation; }
    void SetLocalRotation(const Quat& rotation);
    Vec3 GetLocalScale() const { return mLocalScale; }
    void SetLocalScale(const Vec3& scale);
    Vec3 GetLocalEulerAngles() const;
    void SetLocalEulerAngles(const Vec3& degrees);

    Vec3 GetPosition() const;
    void SetPosition(const Vec3& position);
    Quat GetRotation() const;
    void SetRotation(const Quat& rotation);
    Vec3 GetEulerAngles() const;
    void SetEulerAngles(const Vec3& degrees);
    void SetPositionAndRotation(const Vec3& position, const Quat& rotation);
    /// Product of the scales up the tree (exact only without rotated non-uniform scale).
    Vec3 GetLossyScale() const;

    Vec3 GetRight() const;
    Vec3 GetUp() const;
    Vec3 GetForward() const;
    /// Rotation = shortest rotation from +X to `right` (the heading about it is lost).
    void SetRight(const Vec3& right);
    /// Rotation = shortest rotation from +Y to `up`; this loses the yaw.
    void SetUp(const Vec3& up);
    /// Rotation = look rotation along `forward` with +Y up.
    void SetForward(const Vec3& forward);

    const Mat4& GetLocalToWorldMatrix() const;
    Mat4 GetWorldToLocalMatrix() const;
    Vec3 TransformPoint(const Vec3& point) const;
    /// Rotation only; scale is ignored.
    Vec3 TransformDirection(const Vec3& direction) const;
    /// Rotation and scale, no translation.
    Vec3 TransformVector(const Vec3& vector) const;
    Vec3 InverseTransformPoint(const Vec3& point) const;
    Vec3 InverseTransformDirection(const Vec3& direction) const;
    Vec3 InverseTransformVector(const Vec3& vector) const;

    void Rotate(const Vec3& eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(const Vec3& axis, float degrees, Space relativeTo = Space::Self);
    void Translate(const Vec3& translation, Space relativeTo = Space::Self);
    void LookAt(const Vec3& worldPoint, const Vec3& worldUp = Vec3(0.0f, 1.0f, 0.0f));
    void LookAt(const Node& target, const Vec3& worldUp = Vec3(0.0f, 1.0f, 0.0f));

    /// Adds a component; on an active node its Awake and OnEnable run before this returns.
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    /// Self first, then children depth-first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    /// Self first, then ancestors.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    size_t GetComponentCount() const { return mComponents.size(); }
    Component* GetComponentAt(size_t index) const { return mComponents[index].get(); }

private:
    friend class Scene;
    friend class Component;

    void AttachComponent(std::unique_ptr<Component> component, int executionOrder,
                         uint8_t callbacks);
    void MarkWorldDirty();
    void UpdateWorld() const;
    void RecomputeActive();
    template <class T, class Out>
    void CollectInChildren(bool includeInactive, Out& out, bool firstOnly) const;

    Scene* mScene;
    std::string mName;
    std::string mTag = "Untagged";
    int mLayer = 0;
    bool mActiveSelf = true;
    bool mActiveInHierarchy = false;
    bool mInScene = false;  // its root is a root of the running scene
    bool mPendingDestroy = false;

    Node* mParent = nullptr;
    std::vector<std::unique_ptr<Node>> mChildren;
    std::vector<std::unique_ptr<Component>> mComponents;

    Vec3 mLocalPosition{0.0f};
    Quat mLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 mLocalScale{1.0f};
    mutable Mat4 mWorldMatrix{1.0f};
    mutable Quat mWorldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable Vec3 mLossyScale{1.0f};
    mutable bool mWorldDirty = true;
};

template <class T, class... Args>
T* Node::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    AttachComponent(std::move(component), Component::ExecutionOrderOf<T>(),
                    Component::CallbackFlagsOf<T>());
    return raw;
}

template <class T>
T* Node::GetComponent() const {
    for (const auto& component : mComponents) {
        if (auto* typed = dynamic_cast<T*>(component.get())) {
            return typed;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> Node::GetComponents() const {
    std::vector<T*> found;
    for (const auto& component : mComponents) {
        if (auto* typed = dynamic_cast<T*>(component.get())) {
            found.push_back(typed);
        }
    }
    return found;
}

template <class T, class Out>
void Node::CollectInChildren(bool includeInactive, Out& out, bool firstOnly) const {
    if (!includeInactive && !mActiveInHierarchy) {
        return;
    }
    for (const auto& component : mComponents) {
        if (auto* typed = dynamic_cast<T*>(component.get())) {
            out.push_back(typed);
            if (firstOnly) {
                return;
            }
        }
    }
    for (const auto& child : mChildren) {
        child->CollectInChildren<T>(includeInactive, out, firstOnly);
        if (firstOnly && !out.empty()) {
            return;
        }
    }
}

template <class T>
T* Node::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> found;
    CollectInChildren<T>(includeInactive, found, true);
    return found.empty() ? nullptr : found.front();
}

template <class T>
std::vector<T*> Node::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    CollectInChildren<T>(includeInactive, found, false);
    return found;
}

template <class T>
T* Node::GetComponentInParent(bool includeInactive) const {
    for (const Node* node = this; node != nullptr; node = node->mParent) {
        if (includeInactive || node->mActiveInHierarchy) {
            if (T* found = node->GetComponent<T>()) {
                return found;
            }
        }
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return mNode->GetComponent<T>();
}

}  // namespace engine
