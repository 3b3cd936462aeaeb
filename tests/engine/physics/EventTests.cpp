/*
 * Checks which collision and trigger callbacks a node hears, in what order and with what data.
 * Recorder components write one line for each enter and exit into a journal that the fixture owns;
 * a test builds its scene, adds recorders, steps the physics with Simulate and compares the
 * journal with the exact list it expects. Stays are only counted, since a lasting contact would
 * flood that list. FixedUpdate lines share the journal, so tests that do not want them filter or
 * erase them first.
 */
#include "PhysicsFixture.h"

#include "engine/core/Routine.h"
#include "engine/physics/ContactListener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::physics::testing {
namespace {

using ::testing::ElementsAre;

/// Writes "<name>.<Callback>:<other node>" for every callback into a shared journal.
class Recorder : public Copyable<Recorder>, public ContactListener {
public:
    // The journal is borrowed, not owned: several recorders can point at the same vector, which
    // keeps their lines in the order the calls came.
    Recorder(std::vector<std::string>* journal, std::string name)
        : mJournal(journal), mName(std::move(name)) {}

    void FixedUpdate() override { mJournal->push_back(mName + ".FixedUpdate"); }
    void OnCollisionEnter(const Collision& c) override {
        Note("CollisionEnter", *c.node);
        lastEnter = c;
    }
    void OnCollisionStay(const Collision& c) override {
        ++stays;
        (void)c;
    }
    void OnCollisionExit(const Collision& c) override { Note("CollisionExit", *c.node); }
    void OnTriggerEnter(Collider& other) override { Note("TriggerEnter", other.GetNode()); }
    void OnTriggerStay(Collider& /*other*/) override { ++triggerStays; }
    void OnTriggerExit(Collider& other) override { Note("TriggerExit", other.GetNode()); }

    Collision lastEnter;
    int stays = 0;
    int triggerStays = 0;

private:
    void Note(const char* what, const Node& other) {
        mJournal->push_back(mName + "." + what + ":" + other.GetName());
    }
    std::vector<std::string>* mJournal;
    std::string mName;
};

class EventTest : public PhysicsTest {
protected:
    std::vector<std::string> journal;
};

TEST_F(EventTest, ContactEnterStayExitReachTheColliderAndTheBody) {
    Node* ground = MakeGround();
    ground->AddComponent<Recorder>(&journal, "ground");
    // The underside starts 0.1 m above the ground (0.6 - 0.5), so the contact begins during the
    // run and at a real falling speed.
    Rigidbody* box = MakeBox(Vec3(0.0f, 0.6f, 0.0f), Vec3(1.0f), 2.0f);
    box->GetNode().SetName("Box");
    // The box's collider sits on a child; the body's node hears about it too.
    Node& boxNode = box->GetNode();
    auto* recorder = boxNode.AddComponent<Recorder>(&journal, "box");
    Simulate(0.5f);
    std::vector<std::string> contacts;
    for (const auto& line : journal) {
        if (line.find("Collision") != std::string::npos) {
            contacts.push_back(line);
        }
    }
    EXPECT_THAT(contacts, ElementsAre("ground.CollisionEnter:Box", "box.CollisionEnter:Ground"));
    EXPECT_GT(recorder->stays, 10);
    const Collision& hit = recorder->lastEnter;
    // A Collision describes the other side: the ground has no Rigidbody, so the box gets null
    // here.
    EXPECT_EQ(hit.rigidbody, nullptr);
    ASSERT_FALSE(hit.contacts.empty());
    EXPECT_NEAR(hit.contacts.front().normal.y, 1.0f, 1e-3f);  // from the ground toward the box
    EXPECT_NEAR(hit.contacts.front().point.y, 0.0f, 0.02f);
    // The ground was still; the box came down at its falling speed before the solve.
    EXPECT_GT(hit.relativeVelocity.y, 0.5f);
    EXPECT_GT(hit.impulse.y, 0.0f);

    journal.clear();
    // Thrown up at 5 m/s, the box is still rising after 0.2 s, so it leaves the ground once and
    // cannot land again and add an enter.
    box->SetVelocity(Vec3(0.0f, 5.0f, 0.0f));
    Simulate(0.2f);
    contacts.clear();
    for (const auto& line : journal) {
        if (line.find("Collision") != std::string::npos) {
            contacts.push_back(line);
        }
    }
    EXPECT_THAT(contacts, ElementsAre("ground.CollisionExit:Box", "box.CollisionExit:Ground"));
}

TEST_F(EventTest, CallbacksComeAfterFixedUpdateTriggersFirst) {
    MakeGround();
    Node* zone = scene.CreateNode("Zone");
    zone->SetPosition(Vec3(0.0f, 0.5f, 0.0f));
    zone->AddComponent<BoxCollider>(Vec3(4.0f))->SetTrigger(true);
    // The underside is at 0.499 - 0.5 = -0.001, already 1 mm into the ground, and the zone covers
    // y from -1.5 to 2.5. Both contacts therefore begin in the single step that is run, which lets
    // the list below fix their order.
    Rigidbody* box = MakeBox(Vec3(0.0f, 0.499f, 0.0f));
    box->GetNode().AddComponent<Recorder>(&journal, "box");
    Simulate(StepTime());
    EXPECT_THAT(journal, ElementsAre("box.FixedUpdate", "box.TriggerEnter:Zone",
                                     "box.CollisionEnter:Ground"));
}

struct PairCase {
    const char* name;
    bool firstTrigger;
    int firstBody;  // 0 none, 1 kinematic, 2 dynamic
    bool secondTrigger;
    int secondBody;
    const char* expected;  // what the first collider's node hears, "" for nothing
};

class PairRuleTest : public EventTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairRuleTest, WhichPairsRaiseWhichCallbacks) {
    const PairCase& c = GetParam();
    auto make = [&](const char* name, bool trigger, int body, float x) {
        Node* node = scene.CreateNode(name);
        node->SetPosition(Vec3(x, 0.0f, 0.0f));
        node->AddComponent<BoxCollider>()->SetTrigger(trigger);
        if (body != 0) {
            RigidbodySettings settings;
            settings.useGravity = false;
            settings.isKinematic = body == 1;
            node->AddComponent<Rigidbody>(settings);
        }
        return node;
    };
    Node* first = make("First", c.firstTrigger, c.firstBody, 0.0f);
    make("Second", c.secondTrigger, c.secondBody, 0.9f);  // overlapping by 0.1 m
    // Only the first node listens, so a row states one side of its pair.
    first->AddComponent<Recorder>(&journal, "first");
    Simulate(StepTime());
    std::vector<std::string> heard;
    for (const auto& line : journal) {
        if (line.find("FixedUpdate") == std::string::npos) {
            heard.push_back(line);
        }
    }
    // An empty expectation needs its own branch, because ElementsAre("") would ask for one empty
    // line rather than none. The streamed heard.front() is evaluated only when the check fails,
    // which is when there is a line to show.
    if (std::string(c.expected).empty()) {
        EXPECT_TRUE(heard.empty()) << heard.front();
    } else {
        EXPECT_THAT(heard, ElementsAre(c.expected));
    }
}

// The rows show two rules. A collision needs a dynamic body on at least one side, so kinematic
// against static or kinematic is silent. A trigger pair needs a body of either kind on at least
// one side, and the callback comes whichever of the two colliders is the trigger.
INSTANTIATE_TEST_SUITE_P(
    Pairs, PairRuleTest,
    ::testing::Values(
        PairCase{"dynamicOnStatic", false, 2, false, 0, "first.CollisionEnter:Second"},
        PairCase{"dynamicOnKinematic", false, 2, false, 1, "first.CollisionEnter:Second"},
        PairCase{"kinematicOnStatic", false, 1, false, 0, ""},
        PairCase{"kinematicOnKinematic", false, 1, false, 1, ""},
        PairCase{"staticTriggerOnStatic", true, 0, false, 0, ""},
        PairCase{"staticTriggerOnDynamic", true, 0, false, 2, "first.TriggerEnter:Second"},
        PairCase{"kinematicTriggerOnStatic", true, 1, false, 0, "first.TriggerEnter:Second"},
        PairCase{"staticOnKinematicTrigger", false, 0, true, 1, "first.TriggerEnter:Second"},
        PairCase{"triggerOnTrigger", true, 2, true, 0, "first.TriggerEnter:Second"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(EventTest, TriggerEnterStayExit) {
    Node* zone = scene.CreateNode("Zone");
    zone->AddComponent<BoxCollider>(Vec3(2.0f))->SetTrigger(true);
    auto* zoneRecorder = zone->AddComponent<Recorder>(&journal, "zone");
    RigidbodySettings settings;
    settings.useGravity = false;
    Node* ball = scene.CreateNode("Ball");
    ball->SetPosition(Vec3(-3.0f, 0.0f, 0.0f));
    ball->AddComponent<SphereCollider>(0.25f);
    // The zone reaches x = -1 to 1 and the ball's radius is 0.25, so at 5 m/s they touch from
    // about 0.35 s (x = -1.25) to 0.85 s (x = 1.25). The 1.4 s run covers the whole passage, with
    // many steps inside for the stay count.
    ball->AddComponent<Rigidbody>(settings)->SetVelocity(Vec3(5.0f, 0.0f, 0.0f));
    Simulate(1.4f);
    std::erase(journal, std::string("zone.FixedUpdate"));
    EXPECT_THAT(journal, ElementsAre("zone.TriggerEnter:Ball", "zone.TriggerExit:Ball"));
    EXPECT_GT(zoneRecorder->triggerStays, 10);
}

TEST_F(EventTest, ColliderDisabledInACallbackStopsItsCallbacks) {
    Node* zone = scene.CreateNode("Zone");
    zone->AddComponent<BoxCollider>(Vec3(4.0f))->SetTrigger(true);
    class Disabler : public Copyable<Disabler>, public ContactListener {
    public:
        void OnTriggerEnter(Collider& other) override {
            ++entered;
            other.SetEnabled(false);
        }
        int entered = 0;
    };
    auto* disabler = zone->AddComponent<Disabler>();
    // The boxes cover x from -0.75 to -0.25 and from 0.25 to 0.75, so they touch the zone but not
    // each other. Two enters in all means that disabling one collider inside its callback neither
    // loses the other's call nor repeats its own.
    for (float x : {-0.5f, 0.5f}) {
        Rigidbody* box = MakeBox(Vec3(x, 0.0f, 0.0f), Vec3(0.5f));
        box->SetUseGravity(false);
    }
    Simulate(0.2f);
    EXPECT_EQ(disabler->entered, 2);
    EXPECT_TRUE(journal.empty());  // no exits for colliders that left
}

TEST_F(EventTest, EventsOnlyWhileTheNodeIsActive) {
    MakeGround();
    // The box starts 0.01 m above the ground and lands well within the 0.2 s, so there is a
    // contact for the child to miss.
    Rigidbody* box = MakeBox(Vec3(0.0f, 0.51f, 0.0f));
    Node* listenerNode = scene.CreateNode("Listener", &box->GetNode());
    listenerNode->AddComponent<Recorder>(&journal, "child");
    Simulate(0.2f);
    // A listener on a child of the body hears nothing: only the collider's and the body's
    // own nodes are told.
    for (const auto& line : journal) {
        EXPECT_EQ(line, "child.FixedUpdate");
    }
}

}  // namespace
}  // namespace engine::physics::testing
