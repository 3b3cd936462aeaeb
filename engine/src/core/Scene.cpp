/*
 * Owns the node trees, drives the component lifecycle and runs the frame. Roots and templates are
 * kept apart: only components of nodes in the scene enter mComponents, the sorted list that the
 * phases walk. Creating, cloning or joining nodes registers components and then wakes them through
 * Awake and OnEnable, which queues Start. RunFrame advances time, then runs starts, fixed steps,
 * updates, routines, destroys and rendering in a set order. Callbacks may change the scene at
 * almost any point, so lists under a walk get holes and pending entries, and destroys are queued.
 */
#include "engine/core/Scene.h"

#include "engine/core/Assert.h"
#include "engine/core/CloneMap.h"
#include "engine/log/Log.h"

#include <algorithm>

namespace engine {

namespace {

// Frame times arrive as float steps summed in double; without a little slack a frame of
// exactly one physics step would sometimes run none.
constexpr double kFixedStepSlack = 1e-6;

}  // namespace

// Lower execution order comes first, and the creation id settles ties. Order -5 with id 20 comes
// before order 0 with id 7, which comes before order 0 with id 9.
bool Scene::ComponentOrder::operator()(const Component* a, const Component* b) const {
    if (a->mExecutionOrder != b->mExecutionOrder) {
        return a->mExecutionOrder < b->mExecutionOrder;
    }
    return a->mCreationId < b->mCreationId;
}

// A clock passed in is not owned and must outlive the scene; a null one is replaced by a clock the
// scene owns. mClock reads mOwnClock, so mOwnClock must be declared earlier in the class.
Scene::Scene(const Clock* clock)
    : mOwnClock(clock == nullptr ? std::make_unique<SteadyClock>() : nullptr),
      mClock(clock != nullptr ? clock : mOwnClock.get()),
      mRoutines(mTime) {
    mTime.mClock = mClock;
    mTime.mStartReal = mClock->Now();
    mTime.mLastReal = mTime.mStartReal;
}

Scene::~Scene() {
    // Scene-level routines (loads in progress) refer to nodes; they go first.
    mRoutines.StopAll();
    // Quit has already torn the nodes down, and their callbacks must not run twice.
    if (!mQuitDone) {
        TearDownAll();
    }
    // Stops routines that callbacks started during the teardown, before the remaining nodes are
    // freed.
    mRoutines.StopAll();
    mRoots.clear();
    mTemplates.clear();
}

// ---------------------------------------------------------------------------------------
// Nodes

Node* Scene::CreateNode(std::string name, Node* parent) {
    ENGINE_ASSERT(parent == nullptr || &parent->GetScene() == this, "parent from another scene");
    auto node = std::make_unique<Node>(*this, std::move(name));
    Node* raw = node.get();
    if (parent != nullptr) {
        raw->mParent = parent;
        // A child follows its parent, so nodes built under a template stay out of the scene as
        // well.
        raw->mInScene = parent->mInScene;
        parent->mChildren.push_back(std::move(node));
    } else {
        raw->mInScene = true;
        mRoots.push_back(std::move(node));
    }
    raw->RecomputeActive();
    return raw;
}

// Kept in mTemplates instead of mRoots, so searches by path or tag, which start at the roots, do
// not reach it.
Node* Scene::CreateTemplate(std::string name) {
    auto node = std::make_unique<Node>(*this, std::move(name));
    Node* raw = node.get();
    mTemplates.push_back(std::move(node));
    return raw;
}

// Copies depth first and records each original with its copy in the map, which OnCloned later uses
// to redirect references. Nothing is registered or woken here, and the caller must place the
// returned tree in a list.
std::unique_ptr<Node> Scene::CopyTree(const Node& original, Node* parent, CloneMap& map) {
    auto copy = std::make_unique<Node>(*this, original.mName);
    copy->mParent = parent;
    copy->mTag = original.mTag;
    copy->mLayer = original.mLayer;
    copy->mActiveSelf = original.mActiveSelf;
    copy->mLocalPosition = original.mLocalPosition;
    copy->mLocalRotation = original.mLocalRotation;
    copy->mLocalScale = original.mLocalScale;
    map.Add(&original, copy.get());
    for (const auto& component : original.mComponents) {
        std::unique_ptr<Component> clone = component->Clone();
        ENGINE_ASSERT(clone != nullptr, "Clone() returned null");
        clone->mNode = copy.get();
        // Each clone gets its own id, so among components of equal execution order the clones run
        // in the order they were copied.
        clone->mCreationId = mNextCreationId++;
        map.Add(component.get(), clone.get());
        copy->mComponents.push_back(std::move(clone));
    }
    for (const auto& child : original.mChildren) {
        copy->mChildren.push_back(CopyTree(*child, copy.get(), map));
    }
    return copy;
}

Node* Scene::Instantiate(const Node& original, Node* parent) {
    return Instantiate(original, original.GetPosition(), original.GetRotation(), parent);
}

Node* Scene::Instantiate(const Node& original, const Vec3& position, const Quat& rotation,
                         Node* parent) {
    ENGINE_ASSERT(&original.GetScene() == this, "original from another scene");
    CloneMap map;
    std::unique_ptr<Node> copy = CopyTree(original, parent, map);
    Node* raw = copy.get();
    raw->mName += "(Clone)";
    if (parent != nullptr) {
        parent->mChildren.push_back(std::move(copy));
    } else {
        mRoots.push_back(std::move(copy));
    }
    // The pose is set before anything wakes, so Awake already sees the final position.
    raw->SetPositionAndRotation(position, rotation);

    // References are fixed up before anything of the copy wakes.
    std::vector<Node*> stack{raw};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        for (const auto& component : node->mComponents) {
            component->OnCloned(map);
        }
        for (const auto& child : node->mChildren) {
            stack.push_back(child.get());
        }
    }
    // The whole copy is registered before activation starts. Under a template parent the flag is
    // false, so the copy stays unregistered.
    SetInScene(*raw, parent != nullptr ? parent->mInScene : true);
    raw->RecomputeActive();
    return raw;
}

// Hands ownership to the caller. mParent and mInScene choose the list to search, so they must
// still match the place where the node is stored.
std::unique_ptr<Node> Scene::Detach(Node& node) {
    auto& siblings = node.mParent != nullptr ? node.mParent->mChildren
                     : node.mInScene         ? mRoots
                                             : mTemplates;
    auto it =
        std::find_if(siblings.begin(), siblings.end(),
                     [&](const std::unique_ptr<Node>& sibling) { return sibling.get() == &node; });
    ENGINE_ASSERT(it != siblings.end(), "node is not where its parent says");
    std::unique_ptr<Node> owned = std::move(*it);
    siblings.erase(it);
    return owned;
}

void Scene::SetInScene(Node& node, bool inScene) {
    // Deactivation covers the whole subtree, so OnDisable runs while all its components are still
    // registered; the recursive calls then find their nodes inactive.
    if (!inScene && node.mActiveInHierarchy) {
        DeactivateTree(node);
    }
    node.mInScene = inScene;
    for (const auto& component : node.mComponents) {
        if (inScene) {
            Register(*component);
        } else {
            Unregister(*component);
        }
    }
    for (const auto& child : node.mChildren) {
        SetInScene(*child, inScene);
    }
}

// With a slash, the first part names a root: "A/B/C" asks each active root called "A" for "B/C".
// Without one, the first active node of that name in any tree is returned. No match and an empty
// path both give null.
Node* Scene::FindNode(std::string_view path) const {
    if (path.empty()) {
        return nullptr;
    }
    const size_t slash = path.find('/');
    if (slash != std::string_view::npos) {
        // A path starts at a root.
        const std::string_view rootName = path.substr(0, slash);
        for (const auto& root : mRoots) {
            if (root->mName == rootName && root->mActiveInHierarchy) {
                Node* found = root->Find(path.substr(slash + 1));
                if (found != nullptr && found->mActiveInHierarchy) {
                    return found;
                }
            }
        }
        return nullptr;
    }
    std::vector<const Node*> stack;
    // Pushed in reverse so that the first root is popped first; the result is parents before
    // children, in sibling order.
    for (auto it = mRoots.rbegin(); it != mRoots.rend(); ++it) {
        stack.push_back(it->get());
    }
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        // Skipping an inactive node also skips everything below it.
        if (!node->mActiveInHierarchy) {
            continue;
        }
        if (node->mName == path) {
            return const_cast<Node*>(node);
        }
        for (auto it = node->mChildren.rbegin(); it != node->mChildren.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    return nullptr;
}

// Walks in the same order as FindNode, so results come parents first; no match gives an empty
// vector.
std::vector<Node*> Scene::FindNodesWithTag(std::string_view tag) const {
    std::vector<Node*> found;
    std::vector<Node*> stack;
    for (auto it = mRoots.rbegin(); it != mRoots.rend(); ++it) {
        stack.push_back(it->get());
    }
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        if (!node->mActiveInHierarchy) {
            continue;
        }
        if (node->mTag == tag) {
            found.push_back(node);
        }
        for (auto it = node->mChildren.rbegin(); it != node->mChildren.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    return found;
}

// ---------------------------------------------------------------------------------------
// Components and the lifecycle

void Scene::Register(Component& component) {
    if (mWalkDepth > 0) {
        // A phase is walking the sorted list; it must not move under it.
        mPending.push_back(&component);
        return;
    }
    // The insert keeps the list sorted, which the binary search in Unregister relies on.
    auto at =
        std::upper_bound(mComponents.begin(), mComponents.end(), &component, ComponentOrder{});
    mComponents.insert(at, &component);
}

void Scene::Unregister(Component& component) {
    // A component still waiting to be merged is not in the sorted list. Its slot is emptied, not
    // erased, because MergePending skips nulls.
    if (auto it = std::find(mPending.begin(), mPending.end(), &component); it != mPending.end()) {
        *it = nullptr;
        return;
    }
    // A linear search is needed here: the list may hold nulls, which ComponentOrder would
    // dereference.
    if (mWalkDepth > 0) {
        // Holes are closed when the outermost walk ends.
        auto it = std::find(mComponents.begin(), mComponents.end(), &component);
        if (it != mComponents.end()) {
            *it = nullptr;
        }
        return;
    }
    auto it =
        std::lower_bound(mComponents.begin(), mComponents.end(), &component, ComponentOrder{});
    if (it != mComponents.end() && *it == &component) {
        mComponents.erase(it);
    }
}

void Scene::CompactComponents() {
    std::erase(mComponents, nullptr);
}

// Holes must go first, since Register compares against the list's elements. Called only when
// mWalkDepth has reached zero; otherwise Register would put everything back into mPending.
void Scene::MergePending() {
    CompactComponents();
    std::vector<Component*> pending;
    pending.swap(mPending);
    for (Component* component : pending) {
        if (component != nullptr) {
            Register(*component);
        }
    }
}

// Runs Awake once, then OnEnable if none is in force, then queues Start if it has never run. Each
// flag is set before its callback, so a callback that leads back here does not run it a second
// time.
void Scene::Activate(Component& component) {
    Node& node = *component.mNode;
    if (component.mPendingDestroy || !node.mActiveInHierarchy) {
        return;
    }
    if (!component.mAwoken) {
        component.mAwoken = true;
        component.Awake();
    }
    // Awake may have disabled, deactivated or destroyed it.
    if (!component.mEnabled || component.mEnableDelivered || component.mPendingDestroy ||
        !node.mActiveInHierarchy) {
        return;
    }
    component.mEnableDelivered = true;
    component.OnEnable();
    // A component that is enabled again after its Start is not queued; mStartQueued prevents a
    // double entry when it is switched off and on before Start.
    if (!component.mStarted && !component.mStartQueued) {
        component.mStartQueued = true;
        mStartQueue.emplace_back(&component);
    }
}

void Scene::ActivateTree(Node& node) {
    // Set first because Activate refuses components of an inactive node. The loops test it again,
    // so a callback that deactivates this node ends the walk.
    node.mActiveInHierarchy = true;
    // Indexes, not iterators: callbacks may add components and children.
    for (size_t i = 0; i < node.mComponents.size() && node.mActiveInHierarchy; ++i) {
        Activate(*node.mComponents[i]);
    }
    for (size_t i = 0; i < node.mChildren.size() && node.mActiveInHierarchy; ++i) {
        Node& child = *node.mChildren[i];
        // A child made by a callback may be active already and is not walked twice.
        if (child.mActiveSelf && !child.mPendingDestroy && !child.mActiveInHierarchy) {
            ActivateTree(child);
        }
    }
}

// The node is marked inactive before any OnDisable, and its own components are told before its
// children. Only a delivered OnEnable is answered by OnDisable, but routines stop for every
// component, including disabled ones.
void Scene::DeactivateTree(Node& node) {
    node.mActiveInHierarchy = false;
    for (size_t i = 0; i < node.mComponents.size(); ++i) {
        Component& component = *node.mComponents[i];
        if (component.mEnableDelivered) {
            component.mEnableDelivered = false;
            component.OnDisable();
        }
        mRoutines.StopAllOwnedBy(&component);
    }
    for (size_t i = 0; i < node.mChildren.size(); ++i) {
        Node& child = *node.mChildren[i];
        if (child.mActiveInHierarchy) {
            DeactivateTree(child);
        }
    }
}

void Scene::RunStarts() {
    // Starts may create components whose Start must also run before their first update.
    while (!mStartQueue.empty()) {
        // Swapped out so that a Start which enables new components adds to a fresh queue, taken up
        // in the next round, and not to the vector being walked.
        std::vector<Ref<Component>> queue;
        queue.swap(mStartQueue);
        // Start is a phase like the others: execution order, then creation order.
        std::stable_sort(queue.begin(), queue.end(),
                         [](const Ref<Component>& a, const Ref<Component>& b) {
                             // Empty refs sort last and count as equal to each other, which keeps
                             // the ordering valid for the sort.
                             if (a.Get() == nullptr || b.Get() == nullptr) {
                                 return a.Get() != nullptr && b.Get() == nullptr;
                             }
                             return ComponentOrder{}(a.Get(), b.Get());
                         });
        for (const Ref<Component>& ref : queue) {
            Component* component = ref.Get();
            if (component == nullptr) {
                continue;
            }
            // Cleared before the checks, so a component skipped now can be queued again later.
            component->mStartQueued = false;
            // One disabled meanwhile is queued again by its next OnEnable.
            if (component->mStarted || component->mPendingDestroy ||
                !component->IsActiveAndEnabled()) {
                continue;
            }
            component->mStarted = true;
            component->Start();
        }
    }
}

template <class Call>
void Scene::RunPhase(uint8_t flag, Call call) {
    // While this is above zero, Register goes to mPending and Unregister leaves nulls, so the list
    // keeps its size and order. A component created during a phase is therefore first called in a
    // later one.
    ++mWalkDepth;
    const size_t count = mComponents.size();
    for (size_t i = 0; i < count; ++i) {
        Component* component = mComponents[i];
        // The flags are read just before each call, so a component that an earlier one disabled or
        // destroyed in this phase is skipped.
        if (component == nullptr || (component->mCallbacks & flag) == 0 || !component->mStarted ||
            !component->mEnabled || component->mPendingDestroy ||
            !component->mNode->mActiveInHierarchy) {
            continue;
        }
        call(*component);
    }
    if (--mWalkDepth == 0) {
        MergePending();
    }
}

// Looser than RunPhase: it asks for Awake but not for Start or mEnabled, so disabled components on
// active nodes are called too.
template <class Call>
void Scene::ForEachActive(Call call) {
    ++mWalkDepth;
    const size_t count = mComponents.size();
    for (size_t i = 0; i < count; ++i) {
        Component* component = mComponents[i];
        if (component != nullptr && component->mAwoken && !component->mPendingDestroy &&
            component->mNode->mActiveInHierarchy) {
            call(*component);
        }
    }
    if (--mWalkDepth == 0) {
        MergePending();
    }
}

// Pending components count as well, so the number is right in the middle of a phase; nulls are
// holes left by Unregister.
size_t Scene::GetComponentCount() const {
    return static_cast<size_t>(std::count_if(mComponents.begin(), mComponents.end(),
                                             [](const Component* c) { return c != nullptr; })) +
           static_cast<size_t>(std::count_if(mPending.begin(), mPending.end(),
                                             [](const Component* c) { return c != nullptr; }));
}

// ---------------------------------------------------------------------------------------
// Destruction

void Scene::Destroy(Node* node) {
    if (node == nullptr || node->mPendingDestroy) {
        return;
    }
    node->mPendingDestroy = true;
    mNodeDestroyQueue.emplace_back(node);
}

void Scene::Destroy(Component* component) {
    if (component == nullptr || component->mPendingDestroy) {
        return;
    }
    // The mark takes effect at once: phases skip the component and Activate refuses it, though it
    // is freed only later.
    component->mPendingDestroy = true;
    mComponentDestroyQueue.emplace_back(component);
}

// Works in rounds over the whole subtree: mark, deactivate, OnDestroy, then unregister. Every
// OnDestroy thus runs while all nodes of the subtree still exist, parents before children. Nothing
// is freed here; DestroyNow does that.
void Scene::TearDown(Node& node) {
    std::vector<Node*> subtree;
    std::vector<Node*> stack{&node};
    while (!stack.empty()) {
        Node* current = stack.back();
        stack.pop_back();
        current->mPendingDestroy = true;
        subtree.push_back(current);
        for (auto it = current->mChildren.rbegin(); it != current->mChildren.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    if (node.mActiveInHierarchy) {
        DeactivateTree(node);
    }
    for (Node* current : subtree) {
        for (size_t i = 0; i < current->mComponents.size(); ++i) {
            Component& component = *current->mComponents[i];
            component.mPendingDestroy = true;
            // A component that never woke gets no OnDestroy. Clearing the flag keeps the call from
            // being made twice.
            if (component.mAwoken) {
                component.mAwoken = false;
                component.OnDestroy();
            }
        }
    }
    for (Node* current : subtree) {
        for (const auto& component : current->mComponents) {
            // Stopped again after DeactivateTree because OnDestroy may have started new routines,
            // which must not outlive their owner.
            mRoutines.StopAllOwnedBy(component.get());
            if (current->mInScene) {
                Unregister(*component);
            }
        }
    }
}

// TearDown must come first: it takes the components out of mComponents, which would otherwise keep
// pointers to freed memory.
void Scene::DestroyNow(Node& node) {
    TearDown(node);
    std::unique_ptr<Node> owned = Detach(node);
    owned.reset();
}

void Scene::DestroyImmediate(Node* node) {
    if (node != nullptr) {
        DestroyNow(*node);
    }
}

// The single-component form of TearDown, which also frees the component: the reference is dead
// after the erase. The position is looked up only after the callbacks, since they may have changed
// the node's list.
void Scene::TearDownComponent(Component& component) {
    Node& node = *component.mNode;
    if (component.mEnableDelivered) {
        component.mEnableDelivered = false;
        component.OnDisable();
    }
    if (component.mAwoken) {
        component.mAwoken = false;
        component.OnDestroy();
    }
    mRoutines.StopAllOwnedBy(&component);
    if (node.mInScene) {
        Unregister(component);
    }
    auto it =
        std::find_if(node.mComponents.begin(), node.mComponents.end(),
                     [&](const std::unique_ptr<Component>& c) { return c.get() == &component; });
    if (it != node.mComponents.end()) {
        node.mComponents.erase(it);
    }
}

void Scene::ProcessDestroys() {
    // OnDestroy may destroy more; those go in the same frame.
    while (!mNodeDestroyQueue.empty() || !mComponentDestroyQueue.empty()) {
        std::vector<Ref<Component>> components;
        components.swap(mComponentDestroyQueue);
        for (const Ref<Component>& ref : components) {
            // Empty when the target is already gone, for example a component removed earlier in
            // this round.
            if (Component* component = ref.Get()) {
                TearDownComponent(*component);
            }
        }
        std::vector<Ref<Node>> nodes;
        nodes.swap(mNodeDestroyQueue);
        for (const Ref<Node>& ref : nodes) {
            if (Node* node = ref.Get()) {
                DestroyNow(*node);
            }
        }
    }
}

void Scene::TearDownAll() {
    // Takes the last root each time and tests again, so roots that callbacks create during the
    // teardown are destroyed too.
    while (!mRoots.empty()) {
        DestroyNow(*mRoots.back());
    }
    while (!mTemplates.empty()) {
        DestroyNow(*mTemplates.back());
    }
}

// ---------------------------------------------------------------------------------------
// The frame

void Scene::AddSystem(FrameSystem& system) {
    if (std::find(mSystems.begin(), mSystems.end(), &system) == mSystems.end()) {
        mSystems.push_back(&system);
    }
}

// During RunFrame a removal counts only from the next frame, since the running one walks its own
// copy; the system must stay alive until that frame ends.
void Scene::RemoveSystem(FrameSystem& system) {
    std::erase(mSystems, &system);
}

void Scene::RunFrame() {
    const double now = mClock->Now();
    // A clock that steps back gives a frame of zero length, never a negative one.
    const float unscaled = static_cast<float>(std::max(0.0, now - mTime.mLastReal));
    mTime.mLastReal = now;
    mTime.mUnscaledDeltaTime = unscaled;
    mTime.mUnscaledTime += unscaled;
    // Scaled first, then capped; unscaled time is not capped. With scale 1 and a maximum of 0.1, a
    // frame of 0.5 moves game time by 0.1 and unscaled time by 0.5. The cap also limits how many
    // fixed steps one slow frame can cause.
    mTime.mDeltaTime = std::min(unscaled * mTime.mTimeScale, mTime.mMaximumDeltaTime);
    mTime.mTime += mTime.mDeltaTime;
    ++mTime.mFrameCount;

    // Starts held back by JoinLoadedScene in an earlier frame become due now.
    mStartQueue.insert(mStartQueue.end(), mNextFrameStarts.begin(), mNextFrameStarts.end());
    mNextFrameStarts.clear();
    RunStarts();

    // A copy: a system may remove itself from inside its hook.
    const std::vector<FrameSystem*> systems = mSystems;
    // Catches up in whole steps and carries the rest over. With steps of 0.02 and game time at
    // 0.05, it runs at 0.02 and 0.04, then stops because 0.06 is too far; the 0.01 left counts
    // towards the next frame.
    while (mTime.mFixedTime + mTime.mFixedDeltaTime <= mTime.mTime + kFixedStepSlack) {
        mTime.mFixedTime += mTime.mFixedDeltaTime;
        mTime.mInFixedStep = true;
        // Components created in the previous step get their Start before this step's FixedUpdate.
        RunStarts();
        RunPhase(Component::kHasFixedUpdate, [](Component& c) { c.FixedUpdate(); });
        for (FrameSystem* system : systems) {
            system->OnFixedStep(mTime.mFixedDeltaTime);
        }
        mRoutines.ResumeFixedStep();
        mTime.mInFixedStep = false;
    }

    for (FrameSystem* system : systems) {
        system->OnInput();
    }
    RunPhase(Component::kHasUpdate, [](Component& c) { c.Update(); });
    // After Update, so routines that wait on a condition see what this frame's Update changed.
    mRoutines.ResumeFrame();
    // What Update and the routines created starts before the end of this frame.
    RunStarts();
    RunPhase(Component::kHasLateUpdate, [](Component& c) { c.LateUpdate(); });
    // Comes after the last update phase and before rendering, so systems no longer meet nodes
    // destroyed during the updates.
    ProcessDestroys();
    for (FrameSystem* system : systems) {
        system->OnRender();
    }
    mRoutines.ResumeEndOfFrame();
}

void Scene::MarkLevelLoaded() {
    mTime.mLevelLoadTime = mTime.mTime;
}

void Scene::SendApplicationPause(bool paused) {
    ForEachActive([paused](Component& c) { c.OnApplicationPause(paused); });
}

void Scene::SendApplicationFocus(bool focused) {
    ForEachActive([focused](Component& c) { c.OnApplicationFocus(focused); });
}

// Every active component hears OnApplicationQuit before any is torn down. The destructor checks
// mQuitDone and does not tear down again.
void Scene::Quit() {
    if (mQuitDone) {
        return;
    }
    ForEachActive([](Component& c) { c.OnApplicationQuit(); });
    mRoutines.StopAll();
    TearDownAll();
    mQuitDone = true;
}

// ---------------------------------------------------------------------------------------
// Scene loading

void Scene::AddSceneLoadedCallback(std::function<void(std::string_view)> callback) {
    mSceneLoaded.push_back(std::move(callback));
}

// An unknown name is logged and leaves the operation null, which callers use to detect the
// failure. Otherwise the builder has already run up to its first wait when this returns. The
// routine has no owner, so deactivating a component does not stop it.
RoutineHandle Scene::StartSceneLoad(std::string_view name,
                                    std::shared_ptr<AsyncOperation>& operation) {
    if (!mLibrary.Has(name)) {
        log::Error("Scene '{}' is not registered; nothing was loaded", name);
        operation = nullptr;
        return {};
    }
    operation = std::make_shared<AsyncOperation>();
    return mRoutines.Start(RunSceneLoad(std::string(name), operation), nullptr);
}

std::shared_ptr<AsyncOperation> Scene::LoadSceneAdditiveAsync(std::string_view name) {
    std::shared_ptr<AsyncOperation> operation;
    StartSceneLoad(name, operation);
    return operation;
}

// Drives the load to its end within this call, passing over its frame waits. It returns false for
// an unknown name, and also when the builder throws, because the routine then ends before
// MarkDone.
bool Scene::LoadSceneNow(std::string_view name) {
    std::shared_ptr<AsyncOperation> operation;
    const RoutineHandle handle = StartSceneLoad(name, operation);
    if (operation == nullptr) {
        return false;
    }
    mRoutines.RunToEnd(handle);
    return operation->IsDone();
}

// Name and operation are taken by value because the coroutine lives on after its caller has
// returned; a string_view could be left dangling.
Routine Scene::RunSceneLoad(std::string name, std::shared_ptr<AsyncOperation> operation) {
    // Built under a template so that nothing wakes before the whole scene is there.
    Ref<Node> staging = CreateTemplate(name + " (loading)");
    SceneBuild build(*this, *staging, operation.get());
    const SceneBuilder* builder = mLibrary.Find(name);
    co_await (*builder)(build);
    operation->SetProgress(0.9f);
    // Even a builder that never waits joins no earlier than the next frame, so whoever
    // asked for the load can still hold its activation back.
    co_await NextFrame{};
    while (!operation->allowSceneActivation) {
        co_await NextFrame{};
    }
    // The staging node may have been destroyed during the waits, so the ref is tested before use.
    if (staging) {
        JoinLoadedScene(*staging, name);
    }
    operation->MarkDone();
}

// Moves the staged nodes to the roots, registers them all, then wakes them, and last calls the
// loaded callbacks.
void Scene::JoinLoadedScene(Node& staging, std::string_view name) {
    // Every node joins before any wakes, so Awake can find the rest of the scene.
    std::vector<Node*> joined;
    for (auto& child : staging.mChildren) {
        child->mParent = nullptr;
        joined.push_back(child.get());
        mRoots.push_back(std::move(child));
    }
    // The moved-from pointers are null, and TearDown would follow them, so they must go before the
    // staging node is destroyed.
    staging.mChildren.clear();
    DestroyNow(staging);
    for (Node* node : joined) {
        SetInScene(*node, true);
    }
    // Marks where this scene's starts begin. If 3 were queued and waking adds 4, entries 3 to 6
    // move to mNextFrameStarts and the queue shrinks back to 3.
    const size_t startsBefore = mStartQueue.size();
    for (Node* node : joined) {
        node->RecomputeActive();
    }
    // A loaded scene's Start calls come in the next frame, not in the frame it joined.
    mNextFrameStarts.insert(mNextFrameStarts.end(), mStartQueue.begin() + startsBefore,
                            mStartQueue.end());
    mStartQueue.resize(startsBefore);
    for (const auto& callback : mSceneLoaded) {
        callback(name);
    }
}

}  // namespace engine
