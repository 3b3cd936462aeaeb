/*
 * Runs an Animator on a small skeleton and compares the bones' transforms with values worked out
 * by hand. The fixture builds the nodes, Make attaches an animator with a controller parsed from
 * JSON, and a test then either calls Evaluate with a chosen time step or runs whole scene frames
 * through Step. Direct evaluation serves the tests of blending, smoothing and fading; frames are
 * used where the order against LateUpdate, the enabled state or the IK callback matters. Goals
 * reach the animator through a listener component on the same node.
 */
#include "engine/anim/Animator.h"
#include "engine/anim/IKListener.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/math/Quaternion.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace engine::anim {
namespace {

/// A hip with a chest above it and a leg below; the leg's bones run along their +Y, down.
/// `base` smooths "speed" over `smoothing` seconds and fades "grounded" over `fade`.
std::string ControllerJson(float smoothing = 0.0f, float fade = 0.0f) {
    // With both times at zero a changed parameter takes full effect in one evaluation. "still"
    // names no bones, so the lean layer adds nothing while "right" is 0, and tests that ignore it
    // see the base layer alone.
    return R"({
      "root": "Hip",
      "parameters": { "speed": { "float": 0 }, "right": { "float": 0 },
                      "grounded": { "bool": true } },
      "poses": {
        "slow": { "bones": { "Chest": [0, 0, 0] } },
        "fast": { "bones": { "Chest": [40, 0, 0] }, "offset": [0, -0.1, 0] },
        "air": { "bones": { "Thigh": [-60, 0, 0] } },
        "still": {},
        "lean": { "bones": { "Chest": [0, 0, -20] } }
      },
      "layers": [
        { "name": "base",
          "tree": { "switch": "grounded", "fade": )" +
           std::to_string(fade) + R"(,
                    "true": { "blend": "speed", "smoothing": )" +
           std::to_string(smoothing) + R"(,
                              "children": [ { "at": 0, "tree": "slow" },
                                            { "at": 100, "tree": "fast" } ] },
                    "false": "air" } },
        { "name": "lean", "additive": true, "weight": 1,
          "tree": { "blend": "right", "children": [ { "at": 0, "tree": "still" },
                                                    { "at": 1, "tree": "lean" } ] } }
      ],
      "ik": { "LeftFoot": { "upper": "Thigh", "lower": "Shin", "end": "Foot",
                            "bend": [0, 0, 1] } }
    })";
}

/// Calls a function when the animator asks for goals.
class GoalSetter : public Copyable<GoalSetter>, public IKListener {
public:
    // May stay empty, in which case being asked has no effect.
    std::function<void(Animator&)> onIK;
    void OnAnimatorIK(Animator& animator) override {
        if (onIK) {
            onIK(animator);
        }
    }
};

/// Sets a parameter in its LateUpdate, as a rider's feed does.
class LateFeed : public Copyable<LateFeed> {
public:
    // Must be set before the first frame runs, since LateUpdate uses it unchecked.
    Animator* target = nullptr;
    float speed = 0.0f;
    void LateUpdate() override { target->SetFloat("speed", speed); }
};

// The members double as the reference values: tests compare bones with hipAt and with the bind
// rotations set in the constructor.
class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() {
        model = scene.CreateNode("Model");
        hip = scene.CreateNode("Hip", model);
        hip->SetLocalPosition(hipAt);
        chest = scene.CreateNode("Chest", hip);
        chest->SetLocalPosition(Vec3(0.0f, 0.4f, 0.0f));
        thigh = scene.CreateNode("Thigh", hip);
        thigh->SetLocalPosition(Vec3(-0.1f, 0.0f, 0.0f));
        // Half a turn about Z points the thigh's +Y down, so the shin's offset of +0.44 places it
        // below the hip.
        thigh->SetLocalRotation(math::Euler(0.0f, 0.0f, 180.0f));
        shin = scene.CreateNode("Shin", thigh);
        shin->SetLocalPosition(Vec3(0.0f, 0.44f, 0.0f));
        // The slight bend keeps the leg from being perfectly straight in its bind pose.
        shin->SetLocalRotation(math::Euler(-5.0f, 0.0f, 0.0f));
        foot = scene.CreateNode("Foot", shin);
        foot->SetLocalPosition(Vec3(0.0f, 0.43f, 0.0f));
    }
    // Ends the scene while the clock and the other members still exist.
    ~AnimatorTest() override { scene.Quit(); }

    // The bones already exist when the animator is added, and it sits on the model node above all
    // of them.
    Animator& Make(const std::string& json) {
        animator = model->AddComponent<Animator>(AnimatorController::FromJson(json, "test"));
        return *animator;
    }
    void Step(double seconds = 0.02) {
        // Time moves before the frame runs, so the frame sees the step as its own delta.
        clock.Advance(seconds);
        scene.RunFrame();
    }
    /// Degrees between the chest's local rotation and Euler(x, y, z).
    float ChestOff(float x, float y, float z) const {
        // The chest's bind rotation is the identity, so a pose's angles can be compared with its
        // local rotation directly.
        return math::Angle(chest->GetLocalRotation(), math::Euler(x, y, z));
    }

    const Vec3 hipAt{0.0f, 0.95f, 0.0f};
    // Declared before the scene, which keeps a pointer to it, so the clock is destroyed after the
    // scene.
    ManualClock clock;
    Scene scene{&clock};
    Node* model = nullptr;
    Node* hip = nullptr;
    Node* chest = nullptr;
    Node* thigh = nullptr;
    Node* shin = nullptr;
    Node* foot = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, AOneDimensionalBlendWeighsTheTwoPosesAroundTheValue) {
    Animator& a = Make(ControllerJson());
    struct Case {
        float speed;
        float chestDegrees;
        float hipDrop;
    };
    // Clamped at both ends; halfway is half the turn and half the offset.
    const Case cases[] = {{-10.0f, 0.0f, 0.0f},
                          {0.0f, 0.0f, 0.0f},
                          {50.0f, 20.0f, 0.05f},
                          {100.0f, 40.0f, 0.1f},
                          {250.0f, 40.0f, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        // One controller runs through all the cases. Without smoothing, no trace of the previous
        // speed may remain: 50 lies halfway from 0 to 100, giving 20 degrees and a drop of 0.05.
        a.SetFloat("speed", c.speed);
        a.Evaluate(0.02f);
        EXPECT_LT(ChestOff(c.chestDegrees, 0.0f, 0.0f), 0.01f);
        EXPECT_NEAR(hip->GetLocalPosition().y, hipAt.y - c.hipDrop, 1e-5f);
    }
}

TEST_F(AnimatorTest, ASwitchPicksItsBranchAndPosesBuildOnTheBindPose) {
    Animator& a = Make(ControllerJson());
    a.SetBool("grounded", false);
    a.Evaluate(0.02f);
    // The thigh's bind turn (its +Y down) stays under the pose's own turn.
    EXPECT_LT(math::Angle(thigh->GetLocalRotation(),
                          math::Euler(0.0f, 0.0f, 180.0f) * math::Euler(-60.0f, 0.0f, 0.0f)),
              0.01f);
    // The "air" pose doesn't name the chest, so it stays in its bind pose.
    EXPECT_LT(ChestOff(0.0f, 0.0f, 0.0f), 0.01f);
    // A bone no pose names is never written.
    EXPECT_LT(math::Angle(shin->GetLocalRotation(), math::Euler(-5.0f, 0.0f, 0.0f)), 0.01f);
}

TEST_F(AnimatorTest, AnAdditiveLayerTurnsTheBonesFurtherFromTheBase) {
    Animator& a = Make(ControllerJson());
    a.SetFloat("speed", 100.0f);
    a.SetFloat("right", 1.0f);
    a.Evaluate(0.02f);
    // The order of the product matters: the lean is applied in the frame the base pose has already
    // turned.
    EXPECT_LT(math::Angle(chest->GetLocalRotation(),
                          math::Euler(40.0f, 0.0f, 0.0f) * math::Euler(0.0f, 0.0f, -20.0f)),
              0.01f);
    // Halfway between "still" and "lean" gives half the lean, -10 degrees, while the base keeps
    // its 40.
    a.SetFloat("right", 0.5f);
    a.Evaluate(0.02f);
    EXPECT_LT(math::Angle(chest->GetLocalRotation(),
                          math::Euler(40.0f, 0.0f, 0.0f) * math::Euler(0.0f, 0.0f, -10.0f)),
              0.01f);
}

TEST_F(AnimatorTest, FloatsAreFollowedSmoothlyAndSwitchesCrossFade) {
    Animator& a = Make(ControllerJson(/*smoothing=*/0.5f, /*fade=*/0.2f));
    a.Evaluate(0.02f);  // the first step starts where the parameters are
    EXPECT_LT(ChestOff(0.0f, 0.0f, 0.0f), 0.01f);

    a.SetFloat("speed", 100.0f);
    a.Evaluate(0.5f);  // one time constant: 1 - 1/e of the way
    // 1 - 1/e is about 0.632, so the chest should have turned about 25.3 of its 40 degrees.
    EXPECT_NEAR(math::Angle(chest->GetLocalRotation(), Quat(1, 0, 0, 0)),
                40.0f * (1.0f - std::exp(-1.0f)), 0.2f);
    // 200 steps of 0.02 s are 4 s, or eight time constants, which leaves less than 0.01 degrees to
    // go.
    for (int i = 0; i < 200; ++i) {
        a.Evaluate(0.02f);
    }
    EXPECT_LT(ChestOff(40.0f, 0.0f, 0.0f), 0.05f);

    a.SetBool("grounded", false);
    a.Evaluate(0.1f);  // half the fade
    const Quat bind = math::Euler(0.0f, 0.0f, 180.0f);
    // 0.1 s of a 0.2 s fade weighs both branches equally: the thigh has half of its -60 degrees
    // and the chest has lost half of its 40.
    EXPECT_LT(math::Angle(thigh->GetLocalRotation(), bind * math::Euler(-30.0f, 0.0f, 0.0f)),
              0.01f);
    EXPECT_LT(ChestOff(20.0f, 0.0f, 0.0f), 0.01f);
    a.Evaluate(0.1f);
    EXPECT_LT(math::Angle(thigh->GetLocalRotation(), bind * math::Euler(-60.0f, 0.0f, 0.0f)),
              0.01f);

    // No time, no change: a paused game holds the pose.
    a.SetBool("grounded", true);
    // The switch has flipped, but a zero step must not start to show it.
    a.Evaluate(0.0f);
    EXPECT_LT(math::Angle(thigh->GetLocalRotation(), bind * math::Euler(-60.0f, 0.0f, 0.0f)),
              0.01f);
}

TEST_F(AnimatorTest, UnknownOrMistypedParametersWarnOnceAndAreIgnored) {
    Animator& a = Make(ControllerJson());
    log::Capture capture;
    a.SetFloat("sped", 3.0f);
    a.SetFloat("sped", 4.0f);
    // A name the controller doesn't know reads as zero, even after being set.
    EXPECT_EQ(a.GetFloat("sped"), 0.0f);
    a.SetFloat("grounded", 0.0f);  // a bool
    // The float write must not reach the bool, which keeps the true it was declared with.
    EXPECT_TRUE(a.GetBool("grounded"));
    EXPECT_FALSE(a.GetBool("speed"));
    a.SetFloat("speed", 7.0f);
    EXPECT_EQ(a.GetFloat("speed"), 7.0f);
    // Six calls, one of them a write to "sped" repeated and a read of it, give three warnings: one
    // for "sped", one for "grounded" and one for "speed". The correctly typed use of "speed" adds
    // none.
    ASSERT_EQ(capture.Entries().size(), 3u);
    EXPECT_TRUE(capture.Contains(log::Level::Warning, "no parameter 'sped'"));
    EXPECT_TRUE(capture.Contains(log::Level::Warning, "'grounded' is a bool parameter"));
    EXPECT_TRUE(capture.Contains(log::Level::Warning, "'speed' is a float parameter"));
}

TEST_F(AnimatorTest, DamagedDataLeavesEveryBoneInItsBindPose) {
    log::Capture capture;
    // The pose would turn the chest by 90 degrees, so the checks below would notice if any of the
    // refused document were applied.
    Animator& a = Make(R"({ "poses": { "a": { "bones": { "Chest": [90, 0, 0] } } },
                            "layers": [ { "tree": "b" } ] })");
    EXPECT_TRUE(capture.Contains(log::Level::Error, "test: layers[0].tree: no pose is named 'b'"));
    a.SetFloat("speed", 50.0f);
    a.Evaluate(0.02f);
    // Exact equality is meant here: the bones must still hold the very values the fixture gave
    // them.
    EXPECT_EQ(chest->GetLocalRotation(), Quat(1, 0, 0, 0));
    EXPECT_EQ(hip->GetLocalPosition(), hipAt);
}

TEST_F(AnimatorTest, TheStageRunsAfterEveryLateUpdateAndADisabledAnimatorWritesNothing) {
    Animator& a = Make(ControllerJson());
    // Made after the animator, and still heard in the same frame.
    auto* feed = model->AddComponent<LateFeed>();
    feed->target = &a;
    feed->speed = 100.0f;
    Step();
    // The full 40 degrees after a single frame proves that the feed's LateUpdate ran before the
    // animator read the parameter.
    EXPECT_LT(ChestOff(40.0f, 0.0f, 0.0f), 0.01f);

    int asked = 0;
    model->AddComponent<GoalSetter>()->onIK = [&asked](Animator&) { ++asked; };
    Step();
    EXPECT_EQ(asked, 1);

    // Physics (here: the test) drives the bones while the animator is off.
    a.SetEnabled(false);
    // Matches no pose of the controller, so any write by the animator would show.
    const Quat thrown = math::Euler(10.0f, 20.0f, 30.0f);
    chest->SetLocalRotation(thrown);
    hip->SetLocalPosition(Vec3(1.0f, 2.0f, 3.0f));
    Step();
    Step();
    EXPECT_EQ(chest->GetLocalRotation(), thrown);
    EXPECT_EQ(hip->GetLocalPosition(), Vec3(1.0f, 2.0f, 3.0f));
    // While disabled the animator doesn't ask its listeners either.
    EXPECT_EQ(asked, 1);

    a.SetEnabled(true);
    Step();
    EXPECT_LT(ChestOff(40.0f, 0.0f, 0.0f), 0.01f);
    // The offset counts from the bind position, not from where the hip was left while the animator
    // was off.
    EXPECT_NEAR(glm::length(hip->GetLocalPosition() - (hipAt + Vec3(0, -0.1f, 0))), 0.0f, 1e-5f);
}

TEST_F(AnimatorTest, GoalsFromAListenerAreSolvedAndTheirWeightsResetEveryFrame) {
    Make(ControllerJson());
    // About 0.59 from the thigh, well within the leg's 0.87, so the foot can reach it exactly.
    const Vec3 peg(-0.15f, 0.4f, 0.2f);
    const Quat flat = math::Euler(-20.0f, 0.0f, 180.0f);
    std::vector<float> weightsSeen;
    bool pin = true;
    auto* setter = model->AddComponent<GoalSetter>();
    setter->onIK = [&](Animator& a) {
        // Read before anything is set: the second frame would see the 1s of the first if the
        // weights were not reset.
        weightsSeen.push_back(a.GetIKPositionWeight(IKGoal::LeftFoot) +
                              a.GetIKRotationWeight(IKGoal::LeftFoot));
        if (pin) {
            a.SetIKPosition(IKGoal::LeftFoot, peg);
            a.SetIKRotation(IKGoal::LeftFoot, flat);
            a.SetIKPositionWeight(IKGoal::LeftFoot, 1.0f);
            // Unclamped, a weight of 3 would carry the foot's turn past the goal, and the check on
            // its rotation would fail.
            a.SetIKRotationWeight(IKGoal::LeftFoot, 3.0f);  // clamped to 1
        }
    };
    Step();
    EXPECT_LT(glm::length(foot->GetPosition() - peg), 1e-3f);
    EXPECT_LT(math::Angle(foot->GetRotation(), flat), 0.01f);
    // The knee bends forward, as the chain's hint says.
    EXPECT_GT(shin->GetPosition().z, 0.05f);

    pin = false;
    Step();
    EXPECT_EQ(weightsSeen, (std::vector<float>{0.0f, 0.0f}));
    // The pose is the animation's again: the leg hangs from the hip.
    EXPECT_NEAR(foot->GetPosition().y, hipAt.y - 0.87f, 0.01f);

    // A disabled listener is not asked.
    setter->SetEnabled(false);
    Step();
    EXPECT_EQ(weightsSeen.size(), 2u);
}

TEST_F(AnimatorTest, AChainThatIsNotALineOfBonesIsSkippedWithAWarning) {
    log::Capture capture;
    std::string json = ControllerJson();
    const std::string from = R"("lower": "Shin")";
    // The chest is a real bone but hangs from the hip, not from the thigh, so the names resolve
    // while the chain is broken. The search text must match ControllerJson exactly, or replace
    // throws.
    json.replace(json.find(from), from.size(), R"("lower": "Chest")");
    Animator& a = Make(json);
    auto* setter = model->AddComponent<GoalSetter>();
    setter->onIK = [](Animator& asking) {
        asking.SetIKPosition(IKGoal::LeftFoot, Vec3(0.0f, 0.3f, 0.3f));
        // At full weight a solved goal would move the foot, so the unchanged position below shows
        // that the chain was skipped.
        asking.SetIKPositionWeight(IKGoal::LeftFoot, 1.0f);
    };
    const Vec3 before = foot->GetPosition();
    a.Evaluate(0.02f);
    EXPECT_EQ(foot->GetPosition(), before);
    EXPECT_TRUE(capture.Contains(log::Level::Warning, "LeftFoot chain Thigh > Chest > Foot"));
}

}  // namespace
}  // namespace engine::anim
