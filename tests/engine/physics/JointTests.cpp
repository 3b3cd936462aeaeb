#include "PhysicsFixture.h"

#include "engine/math/Quaternion.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/ContactListener.h"
#include "engine/physics/HingeJoint.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <cmath>
#include <cstring>
#include <vector>

namespace engine::physics::testing {
namespace {

float Degrees(float radians) {
    return radians * 180.0f / glm::pi<float>();
}

/// Where the joint's anchor is on its own node and on the connected one (or the world).
struct Anchors {
    Vec3 own;
    Vec3 connected;
    float Gap() const { return glm::length(own - connected); }
};

Anchors AnchorsOf(const Joint& joint) {
    const Node& node = joint.GetNode();
    Anchors anchors;
    anchors.own = node.GetPosition() + node.GetRotation() * joint.GetFrame().anchor;
    anchors.connected = joint.GetConnectedFrame().anchor;
    if (const Rigidbody* other = joint.GetConnectedBody()) {
        const Node& on = other->GetNode();
        anchors.connected = on.GetPosition() + on.GetRotation() * anchors.connected;
    }
    return anchors;
}

class JointTest : public PhysicsTest {
protected:
    /// A 1 m long bar along X, hinged at its left end to the world at `pivot`.
    Rigidbody* MakeBar(const Vec3& pivot, const Vec3& size = Vec3(1.0f, 0.1f, 0.1f)) {
        Rigidbody* bar = MakeBox(pivot + Vec3(size.x * 0.5f, 0.0f, 0.0f), size);
        bar->SetMaxAngularVelocity(50.0f);
        return bar;
    }

    static JointFrame FrameAt(const Vec3& anchor, const Vec3& axis, const Vec3& secondary) {
        JointFrame frame;
        frame.anchor = anchor;
        frame.axis = axis;
        frame.secondaryAxis = secondary;
        return frame;
    }
};

// A bar hinged to the world at its left end, about Z, falls under gravity (a turn of -90)
// or is spun up the other way; each time it stops at the limit it meets, whichever way the
// bar is pushed, and a spin about +Z reads as a positive angle.
TEST_F(JointTest, HingeHoldsItsLimitsAndMeasuresTheAngleAboutItsAxis) {
    struct Case {
        float lower;
        float upper;
        float spin;  // rad/s about +Z given at the start
        float expected;
    };
    const Case cases[] = {
        {-30.0f, 45.0f, 0.0f, -30.0f},   // gravity turns it clockwise seen from +Z
        {-30.0f, 45.0f, 12.0f, 45.0f},   // flung up, it stops at the upper limit
        {-120.0f, 10.0f, 0.0f, -90.0f},  // no limit in the way: it hangs straight down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "limits " << c.lower << ".." << c.upper);
        Rigidbody* bar = MakeBar(Vec3(0.0f, 5.0f, 0.0f));
        auto* hinge = bar->GetNode().AddComponent<HingeJoint>();
        hinge->SetFrame(FrameAt(Vec3(-0.5f, 0.0f, 0.0f), Vec3(0, 0, 1), Vec3(1, 0, 0)));
        hinge->SetLimits(c.lower, c.upper);
        if (c.spin != 0.0f) {
            // Gravity off while it swings up, so only the limit can stop it.
            bar->SetUseGravity(false);
            bar->SetAngularVelocity(Vec3(0.0f, 0.0f, c.spin));
        }
        float lowest = 1e9f;
        float highest = -1e9f;
        for (int i = 0; i < 150; ++i) {
            Simulate(StepTime());
            lowest = std::min(lowest, hinge->GetAngle());
            highest = std::max(highest, hinge->GetAngle());
        }
        EXPECT_TRUE(hinge->IsHolding());
        // Flung, it comes off the stop again slowly (nothing brakes it); it rests on gravity.
        EXPECT_NEAR(c.spin > 0.0f ? highest : hinge->GetAngle(), c.expected, 4.0f);
        EXPECT_GE(lowest, c.lower - 6.0f);
        EXPECT_LE(highest, c.upper + 6.0f);
        const Vec3 tip = bar->GetNode().TransformPoint(Vec3(0.5f, 0.0f, 0.0f));
        const float seen = Degrees(std::atan2(tip.y - 5.0f, tip.x));
        EXPECT_NEAR(seen, hinge->GetAngle(), 2.0f) << "the angle is the bar's own turn";
        EXPECT_LT(AnchorsOf(*hinge).Gap(), 0.02f);
        scene.Destroy(&bar->GetNode());
        Simulate(StepTime());
    }
}

// A rod hanging from the world by a ball joint, its twist axis pointing down, is pushed
// sideways or spun about itself: it swings no further than its cone allows in that
// direction (an elliptic cone: 20 degrees toward the secondary axis, 60 across) and twists
// no further than the twist limit.
TEST_F(JointTest, BallJointHoldsItsSwingConeAndTwist) {
    struct Case {
        const char* name;
        Vec3 spin;  // rad/s
        float swingLimit;
        float twistLimit;
    };
    const Case cases[] = {
        {"toward the secondary axis", Vec3(0.0f, 0.0f, 8.0f), 20.0f, 1e9f},
        {"across it", Vec3(8.0f, 0.0f, 0.0f), 60.0f, 1e9f},
        {"twisting", Vec3(0.0f, 6.0f, 0.0f), 1e9f, 25.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rigidbody* rod = MakeBox(Vec3(0.0f, 4.5f, 0.0f), Vec3(0.1f, 1.0f, 0.1f));
        rod->SetMaxAngularVelocity(50.0f);
        rod->SetUseGravity(false);
        auto* ball = rod->GetNode().AddComponent<BallJoint>();
        // Axis down the rod; secondary along +X, so swing 1 tilts the rod toward +X.
        ball->SetFrame(FrameAt(Vec3(0.0f, 0.5f, 0.0f), Vec3(0, -1, 0), Vec3(1, 0, 0)));
        ball->SetLimits(20.0f, 60.0f, 25.0f);
        rod->SetAngularVelocity(c.spin);
        float swing = 0.0f;
        float twist = 0.0f;
        for (int i = 0; i < 100; ++i) {
            Simulate(StepTime());
            const Node& node = rod->GetNode();
            const Vec3 down = node.TransformDirection(Vec3(0, -1, 0));
            swing = std::max(swing, Degrees(std::acos(std::clamp(-down.y, -1.0f, 1.0f))));
            const Vec3 side = node.TransformDirection(Vec3(1, 0, 0));
            twist = std::max(twist, std::abs(Degrees(std::atan2(-side.z, side.x))));
        }
        EXPECT_TRUE(ball->IsHolding());
        EXPECT_LE(swing, c.swingLimit + 5.0f);
        EXPECT_LE(twist, c.twistLimit + 5.0f);
        if (c.swingLimit < 1e8f) {
            EXPECT_GT(swing, c.swingLimit - 8.0f) << "it swings up to the limit";
        } else {
            EXPECT_GT(twist, c.twistLimit - 8.0f) << "it twists up to the limit";
        }
        EXPECT_LT(AnchorsOf(*ball).Gap(), 0.02f);
        scene.Destroy(&rod->GetNode());
        Simulate(StepTime());
    }
}

/// Six links of 0.5 m joined end to end by ball joints, the first held by the world at
/// (0, 10, 0); laid out horizontally along +X. `nested` puts each link's node under the
/// previous one (as a skeleton does), made deepest first so the world meets children first.
std::vector<Rigidbody*> MakeChain(Scene& scene, bool nested) {
    constexpr int kLinks = 6;
    std::vector<Node*> nodes(kLinks, nullptr);
    for (int i = 0; i < kLinks; ++i) {
        Node* parent = nested && i > 0 ? nodes[static_cast<size_t>(i - 1)] : nullptr;
        nodes[static_cast<size_t>(i)] = scene.CreateNode("Link", parent);
        nodes[static_cast<size_t>(i)]->SetPosition(
            Vec3(0.25f + 0.5f * static_cast<float>(i), 10.0f, 0.0f));
    }
    std::vector<Rigidbody*> links(kLinks, nullptr);
    for (int i = kLinks - 1; i >= 0; --i) {
        Node* node = nodes[static_cast<size_t>(i)];
        node->AddComponent<BoxCollider>(Vec3(0.5f, 0.08f, 0.08f));
        RigidbodySettings settings;
        settings.mass = 2.0f;
        links[static_cast<size_t>(i)] = node->AddComponent<Rigidbody>(settings);
    }
    for (int i = 0; i < kLinks; ++i) {
        auto* ball = nodes[static_cast<size_t>(i)]->AddComponent<BallJoint>();
        JointFrame frame;
        frame.anchor = Vec3(-0.25f, 0.0f, 0.0f);
        ball->SetFrame(frame);
        ball->SetConnectedBody(i > 0 ? links[static_cast<size_t>(i - 1)] : nullptr);
    }
    return links;
}

class ChainTest : public JointTest, public ::testing::WithParamInterface<bool> {};

// The chain falls from horizontal and comes to hang straight down, every link still joined,
// whether its nodes are side by side or nested.
TEST_P(ChainTest, AChainHangingUnderGravitySettles) {
    std::vector<Rigidbody*> links = MakeChain(scene, GetParam());
    for (Rigidbody* link : links) {
        link->SetAngularDrag(2.0f);
        link->SetDrag(0.5f);
    }
    Simulate(30.0f);
    for (Rigidbody* link : links) {
        const auto* joint = link->GetNode().GetComponent<BallJoint>();
        EXPECT_LT(AnchorsOf(*joint).Gap(), 0.02f);
        EXPECT_LT(glm::length(link->GetVelocity()), 0.2f);
        EXPECT_NEAR(link->GetPosition().x, 0.0f, 0.1f) << "hangs below the pivot";
    }
    EXPECT_NEAR(links.back()->GetPosition().y, 10.0f - 2.75f, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Nodes, ChainTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Nested" : "SideBySide"; });

// A kinematic carrier driven along X by MovePosition drags a box hung under it by a ball
// joint: the box keeps up, still joined, swinging under it.
TEST_F(JointTest, AKinematicBodyDragsItsConnectedBody) {
    Node* carrierNode = scene.CreateNode("Carrier");
    carrierNode->SetPosition(Vec3(0.0f, 5.0f, 0.0f));
    carrierNode->AddComponent<BoxCollider>(Vec3(0.4f));
    RigidbodySettings kinematic;
    kinematic.isKinematic = true;
    auto* carrier = carrierNode->AddComponent<Rigidbody>(kinematic);
    Rigidbody* box = MakeBox(Vec3(0.0f, 4.0f, 0.0f), Vec3(0.3f), 5.0f);
    box->SetAngularDrag(1.0f);
    auto* ball = box->GetNode().AddComponent<BallJoint>();
    JointFrame frame;
    frame.anchor = Vec3(0.0f, 1.0f, 0.0f);
    ball->SetFrame(frame);
    ball->SetConnectedBody(carrier);
    for (int i = 1; i <= 200; ++i) {
        carrier->MovePosition(Vec3(0.04f * static_cast<float>(i), 5.0f, 0.0f));
        Simulate(StepTime());
        // It swings as it is dragged along, never far from under the carrier.
        EXPECT_LT(AnchorsOf(*ball).Gap(), 0.1f);
        EXPECT_LT(std::abs(box->GetPosition().x - carrier->GetPosition().x), 1.0f);
    }
    EXPECT_NEAR(carrier->GetPosition().x, 8.0f, 1e-3f);
    EXPECT_GT(box->GetPosition().x, 7.0f);
}

// The joint lets go and comes back as its bodies change: kinematic and back, disabled and
// enabled, the joint itself disabled, the connected body destroyed.
TEST_F(JointTest, AJointFollowsItsBodiesStates) {
    Rigidbody* upper = MakeBox(Vec3(0.0f, 5.0f, 0.0f), Vec3(0.2f, 1.0f, 0.2f));
    Rigidbody* lower = MakeBox(Vec3(0.0f, 4.0f, 0.0f), Vec3(0.2f, 1.0f, 0.2f));
    auto* top = upper->GetNode().AddComponent<BallJoint>();
    top->SetFrame(FrameAt(Vec3(0.0f, 0.5f, 0.0f), Vec3(0, -1, 0), Vec3(1, 0, 0)));
    auto* knee = lower->GetNode().AddComponent<HingeJoint>();
    knee->SetFrame(FrameAt(Vec3(0.0f, 0.5f, 0.0f), Vec3(1, 0, 0), Vec3(0, -1, 0)));
    knee->SetConnectedBody(upper);
    knee->SetLimits(0.0f, 120.0f);
    lower->SetVelocity(Vec3(0.0f, 0.0f, 3.0f));
    Simulate(0.5f);
    EXPECT_TRUE(knee->IsHolding());
    EXPECT_LT(AnchorsOf(*knee).Gap(), 0.02f);

    // Both kinematic: nothing to hold; dynamic again, it holds where it left off.
    upper->SetKinematic(true);
    lower->SetKinematic(true);
    Simulate(0.1f);
    EXPECT_FALSE(knee->IsHolding());
    EXPECT_FALSE(top->IsHolding());
    upper->SetKinematic(false);
    lower->SetKinematic(false);
    Simulate(1.0f);
    EXPECT_TRUE(knee->IsHolding());
    EXPECT_LT(AnchorsOf(*knee).Gap(), 0.02f);
    EXPECT_GE(knee->GetAngle(), -5.0f);
    EXPECT_LE(knee->GetAngle(), 125.0f);

    // Only the upper body kinematic: the lower one hangs on it.
    upper->SetKinematic(true);
    Simulate(1.0f);
    EXPECT_TRUE(knee->IsHolding());
    EXPECT_LT(AnchorsOf(*knee).Gap(), 0.02f);
    upper->SetKinematic(false);

    lower->SetEnabled(false);
    Simulate(0.1f);
    EXPECT_FALSE(knee->IsHolding());
    lower->SetEnabled(true);
    Simulate(0.5f);
    EXPECT_TRUE(knee->IsHolding());
    EXPECT_LT(AnchorsOf(*knee).Gap(), 0.02f);

    // A disabled joint lets the body fall away.
    knee->SetEnabled(false);
    Simulate(1.0f);
    EXPECT_GT(AnchorsOf(*knee).Gap(), 1.0f);
    knee->SetEnabled(true);
    EXPECT_TRUE(knee->IsHolding());

    scene.Destroy(&upper->GetNode());
    Simulate(0.5f);
    EXPECT_FALSE(knee->IsHolding()) << "a joint whose connected body is gone holds nothing";
    EXPECT_TRUE(std::isfinite(lower->GetPosition().y));
}

class ContactCounter : public Copyable<ContactCounter>, public ContactListener {
public:
    void OnCollisionEnter(const Collision& collision) override {
        if (collision.rigidbody != nullptr) {
            ++bodyContacts;
        }
    }
    int bodyContacts = 0;
};

// Two boxes that overlap where they are joined do not push each other apart unless the joint
// says they collide.
TEST_F(JointTest, JoinedBodiesDoNotCollideUnlessAsked) {
    for (bool collide : {false, true}) {
        SCOPED_TRACE(collide ? "collision on" : "collision off");
        world->SetGravity(Vec3(0.0f));
        Rigidbody* a = MakeBox(Vec3(0.0f, 5.0f, 0.0f), Vec3(1.0f));
        Rigidbody* b = MakeBox(Vec3(0.0f, 4.4f, 0.0f), Vec3(1.0f));
        auto* counter = b->GetNode().AddComponent<ContactCounter>();
        auto* ball = b->GetNode().AddComponent<BallJoint>();
        ball->SetEnableCollision(collide);
        ball->SetConnectedBody(a);
        Simulate(1.0f);
        EXPECT_EQ(counter->bodyContacts > 0, collide);
        if (!collide) {
            EXPECT_NEAR(glm::length(a->GetPosition() - b->GetPosition()), 0.6f, 0.01f);
        }
        scene.Destroy(&a->GetNode());
        scene.Destroy(&b->GetNode());
        Simulate(StepTime());
    }
}

uint64_t Hash(uint64_t hash, const Vec3& v) {
    for (float f : {v.x, v.y, v.z}) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
    }
    return hash;
}

// The same chain, swinging on to the ground and switched kinematic and back on the way,
// comes out bit for bit the same in two worlds.
TEST(JointDeterminism, TheSameRunGivesTheSameState) {
    auto run = [] {
        ManualClock clock;
        Scene scene(&clock);
        PhysicsWorld world(scene);
        Node* ground = scene.CreateNode("Ground");
        ground->SetPosition(Vec3(0.0f, 6.5f, 0.0f));
        ground->AddComponent<BoxCollider>(Vec3(50.0f, 1.0f, 50.0f));
        std::vector<Rigidbody*> links = MakeChain(scene, true);
        links[3]->SetVelocity(Vec3(0.0f, 0.0f, 4.0f));
        uint64_t hash = 14695981039346656037ull;
        for (int i = 0; i < 400; ++i) {
            if (i == 150 || i == 160) {
                links[2]->SetKinematic(i == 150);
            }
            clock.Advance(0.02f);
            scene.RunFrame();
            for (Rigidbody* link : links) {
                hash = Hash(Hash(hash, link->GetPosition()), link->GetVelocity());
            }
        }
        return hash;
    };
    EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace engine::physics::testing
