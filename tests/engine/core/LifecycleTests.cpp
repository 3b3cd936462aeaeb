/*
 * Pins down which callbacks a component gets, in which order and in which frame, as nodes are
 * created, switched on and off, copied, reparented and destroyed. Probes write each callback to
 * the fixture's journal; a test acts, steps a frame and takes the journal to compare it with the
 * full expected list. Taking also empties it, so each check covers only what happened since the
 * one before. Changes made in the middle of a frame are driven through a probe's onUpdate hook.
 */
#include "SceneFixture.h"

#include "engine/core/CloneMap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LifecycleTest : public SceneTest {
protected:
    // Physics steps would only add noise to the journals of most cases.
    void SetUp() override { scene.GetTime().SetFixedDeltaTime(1.0f); }
    Probe* AddProbe(Node& node, std::string name) {
        return node.AddComponent<Probe>(&journal, std::move(name));
    }
    // Hands over the entries and leaves an empty journal in one go. Calls whose result is ignored
    // just discard setup noise.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }
};

TEST_F(LifecycleTest, FirstFrameRunsStartBeforeAnyUpdate) {
    scene.GetTime().SetFixedDeltaTime(0.02f);
    Node* node = scene.CreateNode("a");
    AddProbe(*node, "a");
    // Awake and OnEnable happen inside AddComponent on an active node.
    EXPECT_THAT(Take(), ElementsAre("a.Awake", "a.OnEnable"));

    Step(0.02);
    EXPECT_THAT(Take(), ElementsAre("a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"));
    Step(0.01);  // shorter than a physics step: no FixedUpdate this frame
    EXPECT_THAT(Take(), ElementsAre("a.Update", "a.LateUpdate"));
}

// Inherits Probe's journal writing and constructor and changes only the execution order. A lower
// number runs earlier, so -100 goes ahead of plain probes.
class Early : public Copyable<Early, Probe> {
public:
    static constexpr int kExecutionOrder = -100;
    using Copyable::Copyable;
};

TEST_F(LifecycleTest, ExecutionOrderThenCreationOrder) {
    Node* node = scene.CreateNode("n");
    AddProbe(*node, "first");
    node->AddComponent<Early>(&journal, "early");
    AddProbe(*scene.CreateNode("m"), "second");
    Take();

    // Order is settled per phase across the whole scene: every Start comes before the first
    // Update. Early was added second but leads each phase, and equal orders fall back to the order
    // of creation, even across nodes.
    Step(0.01);
    EXPECT_THAT(Take(), ElementsAre("early.Start", "first.Start", "second.Start", "early.Update",
                                    "first.Update", "second.Update", "early.LateUpdate",
                                    "first.LateUpdate", "second.LateUpdate"));
}

TEST_F(LifecycleTest, DisabledComponentWakesButDoesNotStartUntilEnabled) {
    Node* node = scene.CreateNode("n");
    node->SetActive(false);
    Probe* probe = AddProbe(*node, "p");
    EXPECT_THAT(Take(), IsEmpty()) << "inactive nodes get no Awake";

    // Disabled while the node is still inactive, so that activating the node shows Awake alone.
    // Awake depends on the node being active, while OnEnable and Start also need the component to
    // be enabled.
    probe->SetEnabled(false);
    node->SetActive(true);
    EXPECT_THAT(Take(), ElementsAre("p.Awake"));
    Step(0.01);
    EXPECT_THAT(Take(), IsEmpty());

    probe->SetEnabled(true);
    EXPECT_THAT(Take(), ElementsAre("p.OnEnable"));
    Step(0.01);
    EXPECT_THAT(Take(), ElementsAre("p.Start", "p.Update", "p.LateUpdate"));

    probe->SetEnabled(false);
    probe->SetEnabled(true);
    Step(0.01);
    EXPECT_THAT(Take(), ElementsAre("p.OnDisable", "p.OnEnable", "p.Update", "p.LateUpdate"))
        << "Start runs once";
}

TEST_F(LifecycleTest, DeactivatingDuringUpdateDisablesTheSubtreeAtOnce) {
    Node* parent = scene.CreateNode("parent");
    Node* child = scene.CreateNode("child", parent);
    // The trigger's node is made last but its probe is added first, and component creation decides
    // the order. That puts its Update ahead of the two probes it switches off.
    Probe* trigger = AddProbe(*scene.CreateNode("trigger"), "trigger");
    AddProbe(*parent, "parent");
    AddProbe(*child, "child");
    Step(0.01);
    Take();

    trigger->onUpdate = [&](Probe&) { parent->SetActive(false); };
    Step(0.01);
    // The trigger ran first, so neither deactivated component updates this frame.
    EXPECT_THAT(Take(), ElementsAre("trigger.Update", "parent.OnDisable", "child.OnDisable",
                                    "trigger.LateUpdate"));
    // Deactivating the parent leaves the child's own flag alone. That flag is why the child comes
    // back by itself when the parent is activated again, with OnEnable but no second Awake.
    EXPECT_FALSE(child->IsActiveInHierarchy());
    EXPECT_TRUE(child->IsActiveSelf());

    trigger->onUpdate = nullptr;
    parent->SetActive(true);
    EXPECT_THAT(Take(), ElementsAre("parent.OnEnable", "child.OnEnable"));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    Node* victim = scene.CreateNode("victim");
    Node* child = scene.CreateNode("child", victim);
    Node* dormant = scene.CreateNode("dormant", victim);
    dormant->SetActive(false);
    AddProbe(*victim, "victim");
    AddProbe(*child, "child");
    AddProbe(*dormant, "dormant");
    Probe* killer = AddProbe(*scene.CreateNode("killer"), "killer");
    Step(0.01);
    Take();

    // Ref turns false once its node is gone, which the raw pointers cannot show, so the checks
    // after the frame go through these.
    Ref<Node> victimRef = victim;
    Ref<Node> childRef = child;
    // This hook keeps the raw victim pointer and stays set, so only one frame is stepped with it.
    killer->onUpdate = [&](Probe&) {
        scene.Destroy(victim);
        EXPECT_TRUE(victimRef) << "still there until the end of the frame";
    };
    Step(0.01);
    // Components of the destroyed subtree still get this frame's LateUpdate. Teardown then goes
    // through the subtree in two passes, every OnDisable before the first OnDestroy. The dormant
    // probe never had Awake and so is owed no OnDestroy.
    EXPECT_THAT(Take(),
                ElementsAre("victim.Update", "child.Update", "killer.Update", "victim.LateUpdate",
                            "child.LateUpdate", "killer.LateUpdate", "victim.OnDisable",
                            "child.OnDisable", "victim.OnDestroy", "child.OnDestroy"))
        << "the never-active child gets no OnDestroy";
    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(scene.GetRoots().size(), 1u);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsNode) {
    Node* node = scene.CreateNode("n");
    Probe* doomed = AddProbe(*node, "doomed");
    AddProbe(*node, "kept");
    Step(0.01);
    Take();
    scene.Destroy(doomed);
    scene.Destroy(doomed);  // twice is harmless
    Step(0.01);
    // Destroyed between frames, the component is expected to miss the next Update and LateUpdate,
    // while its OnDisable and OnDestroy still wait for the end of that frame.
    EXPECT_THAT(Take(), ElementsAre("kept.Update", "kept.LateUpdate", "doomed.OnDisable",
                                    "doomed.OnDestroy"));
    EXPECT_EQ(node->GetComponentCount(), 1u);
    EXPECT_EQ(scene.GetComponentCount(), 1u);
}

/// Keeps a reference to a node of its own subtree, which a copy must point at its own copy of.
class Holder : public Copyable<Holder> {
public:
    Node* target = nullptr;
    // Deliberately not remapped in OnCloned, so a copy keeps pointing at the original's node.
    Node* outside = nullptr;
    int value = 0;
    // Runs on the copy, whose target still points into the original subtree until the map swaps it
    // for the matching new node.
    void OnCloned(const CloneMap& map) override { target = map.Remap(target); }
};

TEST_F(LifecycleTest, CopyingDuringUpdate) {
    Node* original = scene.CreateTemplate("Car");
    Node* wheel = scene.CreateNode("Wheel", original);
    // The probe is named for its clone. The template's own probe shares the name but stays silent,
    // so each "copy." entry comes from the instance.
    AddProbe(*original, "copy");
    Node* elsewhere = scene.CreateNode("elsewhere");
    auto* holder = original->AddComponent<Holder>();
    holder->target = wheel;
    holder->outside = elsewhere;
    holder->value = 7;
    EXPECT_THAT(Take(), IsEmpty()) << "templates stay dormant";

    Probe* spawner = AddProbe(*scene.CreateNode("spawner"), "spawner");
    Step(0.01);
    Take();
    Node* copy = nullptr;
    spawner->onUpdate = [&](Probe& self) {
        copy = scene.Instantiate(*original, Vec3(1, 2, 3), Quat(1, 0, 0, 0));
        // Checked inside the hook to show that Awake and OnEnable run within Instantiate, before
        // it returns to the caller.
        EXPECT_THAT(journal, ElementsAre("spawner.Update", "copy.Awake", "copy.OnEnable"));
        // Keeps the next frame from making a second copy. It has to stay the last statement, since
        // clearing the hook destroys the running lambda and its captures.
        self.onUpdate = nullptr;
    };
    Step(0.01);
    EXPECT_THAT(Take(), ElementsAre("spawner.Update", "copy.Awake", "copy.OnEnable", "copy.Start",
                                    "spawner.LateUpdate", "copy.LateUpdate"))
        << "Start before the frame ends, the first Update next frame";
    Step(0.01);
    EXPECT_THAT(Take(), ElementsAre("spawner.Update", "copy.Update", "spawner.LateUpdate",
                                    "copy.LateUpdate"));

    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "Car(Clone)");
    EXPECT_EQ(copy->GetPosition(), Vec3(1, 2, 3));
    auto* copied = copy->GetComponent<Holder>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, holder);
    EXPECT_EQ(copied->value, 7);
    // The copy's target must be the new Wheel, not the template's; a plain member copy would leave
    // it on the template.
    EXPECT_EQ(copied->target, copy->Find("Wheel")) << "inside references follow the copy";
    EXPECT_EQ(copied->outside, elsewhere) << "outside references stay";
}

TEST_F(LifecycleTest, ComponentAddedDuringAPhaseWaitsForTheNextOne) {
    Probe* adder = AddProbe(*scene.CreateNode("adder"), "adder");
    Step(0.01);
    Take();
    adder->onUpdate = [&](Probe& self) {
        AddProbe(*scene.CreateNode("late"), "late");
        self.onUpdate = nullptr;
    };
    Step(0.01);
    // The late probe misses the Update pass that created it, yet its Start comes before
    // LateUpdate, so its first per-frame callback is a LateUpdate.
    EXPECT_THAT(Take(), ElementsAre("adder.Update", "late.Awake", "late.OnEnable", "late.Start",
                                    "adder.LateUpdate", "late.LateUpdate"));
}

TEST_F(LifecycleTest, QuitSendsQuitThenDisableThenDestroy) {
    AddProbe(*scene.CreateNode("a"), "a");
    Step(0.01);
    Take();
    // Quit does its whole teardown inside the call, so no frame is stepped before the journal and
    // the roots are checked.
    scene.Quit();
    EXPECT_THAT(Take(), ElementsAre("a.OnApplicationQuit", "a.OnDisable", "a.OnDestroy"));
    EXPECT_TRUE(scene.GetRoots().empty());
}

TEST_F(LifecycleTest, ComponentLookups) {
    Node* root = scene.CreateNode("root");
    Node* middle = scene.CreateNode("middle", root);
    Node* leaf = scene.CreateNode("leaf", middle);
    Probe* onLeaf = AddProbe(*leaf, "leaf");
    auto* onRoot = root->AddComponent<Holder>();

    EXPECT_EQ(root->GetComponentInChildren<Probe>(), onLeaf);
    EXPECT_EQ(leaf->GetComponentInParent<Holder>(), onRoot);
    EXPECT_EQ(scene.FindFirstActive<Probe>(), onLeaf);
    EXPECT_EQ(scene.FindNode("root/middle/leaf"), leaf);
    EXPECT_EQ(scene.FindNode("leaf"), leaf);

    // The leaf stays active itself but is now inactive in the hierarchy, and that is what the
    // lookups go by. Only includeInactive still reaches it.
    middle->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Probe>(/*includeInactive=*/true), onLeaf);
    EXPECT_EQ(scene.FindFirstActive<Probe>(), nullptr);
    EXPECT_EQ(scene.FindNode("leaf"), nullptr);
}

TEST_F(LifecycleTest, ReparentingIntoATemplateSendsTheNodeToSleep) {
    Node* node = scene.CreateNode("n");
    AddProbe(*node, "n");
    Node* shelf = scene.CreateTemplate("shelf");
    Take();
    // A template's subtree is dormant, so moving under one acts like deactivation: OnDisable, no
    // OnDestroy, and no callbacks while it stays there. Moving back out to the root wakes it with
    // OnEnable.
    node->SetParent(shelf);
    EXPECT_THAT(Take(), ElementsAre("n.OnDisable"));
    EXPECT_FALSE(node->IsActiveInHierarchy());
    Step(0.01);
    EXPECT_THAT(Take(), IsEmpty());
    node->SetParent(nullptr);
    EXPECT_THAT(Take(), ElementsAre("n.OnEnable"));
}

}  // namespace
}  // namespace engine::testing
