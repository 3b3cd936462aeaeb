#pragma once

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

class CloneMap;
class Node;
class Scene;
class Time;

/// Behaviour attached to a node. The scene calls the virtual callbacks in the order
/// described in docs/ARCHITECTURE.md; override the ones you need.
///
/// A class may declare `static constexpr int kExecutionOrder` (default 0): within a phase,
/// lower values run first, then components run in creation order.
class Component : public Object {
public:
    Component() = default;
    /// Copies the enabled flag only; the copy belongs to no node until attached.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    Node& GetNode() const { return *mNode; }
    Scene& GetScene() const;
    const Time& GetTime() const;

    bool IsEnabled() const { return mEnabled; }
    /// Disabling calls OnDisable but leaves running routines alone.
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    /// Runs the routine at once up to its first wait. Fails (logged, invalid handle)
    /// when the node is not active in the hierarchy.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

    /// A copy for a copied node (see Copyable). References into the copied subtree
    /// are fixed up afterwards in OnCloned.
    virtual std::unique_ptr<Component> Clone() const = 0;
    virtual void OnCloned(const CloneMap& /*map*/) {}

    int GetExecutionOrder() const { return mExecutionOrder; }

    enum CallbackFlags : uint8_t {
        kHasFixedUpdate = 1 << 0,
        kHasUpdate = 1 << 1,
        kHasLateUpdate = 1 << 2,
    };

    /// Class traits recorded when a component of type T is added.
    template <class T>
    static constexpr int ExecutionOrderOf() {
        if constexpr (requires { T::kExecutionOrder; }) {
            return T::kExecutionOrder;
        } else {
            return 0;
        }
    }
    template <class T>
    static constexpr uint8_t CallbackFlagsOf() {
        // A pointer to an inherited member has the declaring class's type, so these tell
        // whether T (or a base between it and Component) overrides the callback.
        uint8_t flags = 0;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) {
            flags |= kHasFixedUpdate;
        }
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) {
            flags |= kHasUpdate;
        }
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) {
            flags |= kHasLateUpdate;
        }
        return flags;
    }

private:
    friend class Node;
    friend class Scene;

    Node* mNode = nullptr;
    uint64_t mCreationId = 0;
    int mExecutionOrder = 0;
    uint8_t mCallbacks = 0;
    bool mEnabled = true;
    bool mAwoken = false;
    bool mStarted = false;
    bool mStartQueued = false;
    bool mEnableDelivered = false;  // OnEnable seen without a matching OnDisable
    bool mPendingDestroy = false;
};

/// Gives a component class its Clone(): the copy constructor decides what a copy keeps.
template <class Derived, class Base = Component>
class Copyable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace engine
