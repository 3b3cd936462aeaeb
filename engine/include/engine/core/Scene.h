#pragma once

#include "engine/core/Application.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/FrameSystem.h"
#include "engine/core/Layers.h"
#include "engine/core/Node.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/SceneLibrary.h"
#include "engine/core/Time.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace engine {

/// The running world: owns every node, runs the frame, the routines and the lifecycle.
/// Everything happens on one thread. Several scenes may exist side by side (tests).
class Scene {
public:
    /// `clock` supplies real time; null means the machine's steady clock. Not owned.
    explicit Scene(const Clock* clock = nullptr);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// A new root node (or child of `parent`). Active at once when it joins the running tree.
    Node* CreateNode(std::string name, Node* parent = nullptr);
    /// A root outside the running tree: it and its components stay dormant (no Awake)
    /// and it serves as an original for Instantiate.
    Node* CreateTemplate(std::string name);
    /// Copies `original` and its subtree; the copy is named "<name>(Clone)". Components
    /// are copied through Clone() and then see OnCloned; on an active copy Awake and
    /// OnEnable run before this returns.
    Node* Instantiate(const Node& original, const Vec3& position, const Quat& rotation,
                      Node* parent = nullptr);
    Node* Instantiate(const Node& original, Node* parent = nullptr);

    /// Deferred to the end of the frame's updates: OnDisable, then OnDestroy, subtree included.
    void Destroy(Node* node);
    void Destroy(Component* component);
    /// At once. Not to be called on a node whose callbacks are running.
    void DestroyImmediate(Node* node);

    const std::vector<std::unique_ptr<Node>>& GetRoots() const { return mRoots; }
    /// First active node with that name (or path "a/b"), searching roots depth-first.
    Node* FindNode(std::string_view path) const;
    std::vector<Node*> FindNodesWithTag(std::string_view tag) const;
    /// First component of type T on an active node, in execution order.
    template <class T>
    T* FindFirstActive() const;
    template <class T>
    std::vector<T*> FindAllActive() const;

    Time& GetTime() { return mTime; }
    const Time& GetTime() const { return mTime; }
    Layers& GetLayers() { return mLayers; }
    const Layers& GetLayers() const { return mLayers; }
    Application& GetApplication() { return mApplication; }
    const Application& GetApplication() const { return mApplication; }
    RoutineScheduler& GetRoutines() { return mRoutines; }
    SceneLibrary& GetSceneLibrary() { return mLibrary; }

    /// Services take part in the frame in the order they were added. Not owned.
    void AddSystem(FrameSystem& system);
    void RemoveSystem(FrameSystem& system);

    /// Engine services (renderer, audio, input, physics, preferences) by type, so that
    /// components reach them through their scene. Not owned; null clears the slot.
    template <class T>
    void SetService(T* service) {
        mServices[std::type_index(typeid(T))] = service;
    }
    /// Null when no such service was given (a test that does not need it).
    template <class T>
    T* GetService() const {
        auto it = mServices.find(std::type_index(typeid(T)));
        return it == mServices.end() ? nullptr : static_cast<T*>(it->second);
    }

    /// Runs one frame: reads the clock, then Start, physics steps, input, Update,
    /// routines, LateUpdate, destruction, render, end-of-frame routines.
    void RunFrame();

    /// Builds a registered scene over the next frames; its nodes join when done and
    /// activation is allowed. Unknown names log an error and return null.
    std::shared_ptr<AsyncOperation> LoadSceneAdditiveAsync(std::string_view name);
    /// Called after a loaded scene's nodes have had Awake and OnEnable.
    void AddSceneLoadedCallback(std::function<void(std::string_view)> callback);
    /// Builds a registered scene immediately (every wait of its builder is skipped).
    bool LoadSceneNow(std::string_view name);
    /// Restarts the time-since-level-load count.
    void MarkLevelLoaded();

    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    /// OnApplicationQuit to every active component, then OnDisable and OnDestroy for all.
    void Quit();
    /// Asks the main loop to stop after the current frame.
    void RequestQuit() { mQuitRequested = true; }
    bool IsQuitRequested() const { return mQuitRequested; }

    size_t GetComponentCount() const;

private:
    friend class Node;
    friend class Component;

    struct ComponentOrder {
        bool operator()(const Component* a, const Component* b) const;
    };

    void Register(Component& component);
    void Unregister(Component& component);
    void MergePending();
    void CompactComponents();
    void RunStarts();
    template <class Call>
    void RunPhase(uint8_t flag, Call call);
    template <class Call>
    void ForEachActive(Call call);
    void ActivateTree(Node& node);
    void DeactivateTree(Node& node);
    void SetInScene(Node& node, bool inScene);
    void Activate(Component& component);
    void ProcessDestroys();
    /// OnDisable for the subtree, then OnDestroy for what ever woke, then routines and
    /// registrations go. The nodes stay in the tree; the caller frees them.
    void TearDown(Node& node);
    void TearDownComponent(Component& component);
    void DestroyNow(Node& node);
    void TearDownAll();
    std::unique_ptr<Node> Detach(Node& node);
    std::unique_ptr<Node> CopyTree(const Node& original, Node* parent, CloneMap& map);
    Routine RunSceneLoad(std::string name, std::shared_ptr<AsyncOperation> operation);
    RoutineHandle StartSceneLoad(std::string_view name, std::shared_ptr<AsyncOperation>& out);
    void JoinLoadedScene(Node& staging, std::string_view name);

    std::unique_ptr<SteadyClock> mOwnClock;
    const Clock* mClock;
    Time mTime;
    Layers mLayers;
    Application mApplication;
    RoutineScheduler mRoutines;
    SceneLibrary mLibrary;

    std::vector<std::unique_ptr<Node>> mRoots;
    std::vector<std::unique_ptr<Node>> mTemplates;
    std::vector<Component*> mComponents;  // sorted by ComponentOrder; null = removed
    std::vector<Component*> mPending;     // added while a phase was walking the list
    std::vector<Ref<Component>> mStartQueue;
    std::vector<Ref<Component>> mNextFrameStarts;
    std::vector<Ref<Node>> mNodeDestroyQueue;
    std::vector<Ref<Component>> mComponentDestroyQueue;
    std::vector<FrameSystem*> mSystems;
    std::unordered_map<std::type_index, void*> mServices;
    std::vector<std::function<void(std::string_view)>> mSceneLoaded;
    uint64_t mNextCreationId = 1;
    int mWalkDepth = 0;
    bool mQuitRequested = false;
    bool mQuitDone = false;
};

template <class T>
T* Scene::FindFirstActive() const {
    for (const auto* list : {&mComponents, &mPending}) {
        for (Component* component : *list) {
            if (component == nullptr || !component->GetNode().IsActiveInHierarchy()) {
                continue;
            }
            if (auto* typed = dynamic_cast<T*>(component)) {
                return typed;
            }
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> Scene::FindAllActive() const {
    std::vector<T*> found;
    for (const auto* list : {&mComponents, &mPending}) {
        for (Component* component : *list) {
            if (component == nullptr || !component->GetNode().IsActiveInHierarchy()) {
                continue;
            }
            if (auto* typed = dynamic_cast<T*>(component)) {
                found.push_back(typed);
            }
        }
    }
    return found;
}

}  // namespace engine
