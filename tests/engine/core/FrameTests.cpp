/*
 * Checks how a scene frame turns elapsed time into physics steps, updates, routine resumes and
 * rendering, and how a scene built over several frames joins the running one. Each test advances a
 * manual clock frame by frame, then compares counters or a shared string journal with the expected
 * result. Adding a component to an active node already writes its Awake and OnEnable, so tests
 * that check the journal after such setup clear it first.
 */
#include "SceneFixture.h"

#include "engine/log/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace engine::testing {
namespace {

using ::testing::ElementsAre;

// Reads the same GetDeltaTime() in both callbacks, because its answer depends on the phase: the
// fixed step inside FixedUpdate, the scaled and limited frame length inside Update.
class StepCounter : public Copyable<StepCounter> {
public:
    void FixedUpdate() override {
        ++fixedSteps;
        fixedDelta = GetTime().GetDeltaTime();
    }
    void Update() override {
        ++updates;
        frameDelta = GetTime().GetDeltaTime();
    }
    int fixedSteps = 0;
    int updates = 0;
    float fixedDelta = 0.0f;
    float frameDelta = 0.0f;
};

struct StepCase {
    const char* name;
    float timeScale;
    double frameSeconds;
    int frames;
    int expectedSteps;
    float expectedDelta;
};

class PhysicsStepTest : public SceneTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PhysicsStepTest, StepsComeFromScaledTime) {
    const StepCase c = GetParam();
    auto* counter = scene.CreateNode("n")->AddComponent<StepCounter>();
    scene.GetTime().SetTimeScale(c.timeScale);
    Steps(c.frames, c.frameSeconds);
    EXPECT_EQ(counter->updates, c.frames) << "updates go on whatever the time scale";
    EXPECT_EQ(counter->fixedSteps, c.expectedSteps);
    EXPECT_FLOAT_EQ(counter->frameDelta, c.expectedDelta);
    // When no step runs, fixedDelta keeps its initial 0, so it is compared only if a step is due.
    // The fixed delta stays 0.02 at every time scale; scaling changes how many steps run.
    if (c.expectedSteps > 0) {
        EXPECT_FLOAT_EQ(counter->fixedDelta, 0.02f);
    }
}

// Expected steps are the total scaled time divided by 0.02. At half speed, 50 frames of 0.01 s
// make 0.5 s, so 25 steps. In the last row, 0.25 s doubled is 0.5 s, cut to a third of a second,
// which holds 16 whole steps; limiting before scaling would let 0.5 s through and give 25.
INSTANTIATE_TEST_SUITE_P(
    Frames, PhysicsStepTest,
    ::testing::Values(StepCase{"OneStepPerFrame", 1.0f, 0.02, 50, 50, 0.02f},
                      StepCase{"SixtyHertz", 1.0f, 1.0 / 60.0, 60, 50, 1.0f / 60.0f},
                      StepCase{"HalfSpeed", 0.5f, 0.02, 50, 25, 0.01f},
                      StepCase{"Paused", 0.0f, 0.02, 50, 0, 0.0f},
                      // A one-second hitch counts as a third of a second: 16 steps, not 50.
                      StepCase{"LongFrameIsClamped", 1.0f, 1.0, 1, 16, 1.0f / 3.0f},
                      StepCase{"ClampAppliesAfterScale", 2.0f, 0.25, 1, 16, 1.0f / 3.0f}),
    [](const ::testing::TestParamInfo<StepCase>& param) { return param.param.name; });

TEST_F(SceneTest, TimeCounters) {
    const Time& time = scene.GetTime();
    EXPECT_EQ(time.GetFrameCount(), 0);
    // 0.125 is exact in binary, so the sums below can be compared as doubles without drift.
    Steps(10, 0.125);
    EXPECT_EQ(time.GetFrameCount(), 10);
    EXPECT_DOUBLE_EQ(time.GetTime(), 1.25);
    scene.MarkLevelLoaded();
    scene.GetTime().SetTimeScale(0.5f);
    // Four frames of 0.125 s at half scale add 0.25 s of level time, while real time grows by the
    // full 0.5 s, from 1.25 to 1.75.
    Steps(4, 0.125);
    EXPECT_DOUBLE_EQ(time.GetTimeSinceLevelLoad(), 0.25);
    EXPECT_DOUBLE_EQ(time.GetRealtimeSinceStartup(), 1.75);
    EXPECT_FLOAT_EQ(time.GetUnscaledDeltaTime(), 0.125f);
}

class Recorder : public FrameSystem {
public:
    explicit Recorder(std::vector<std::string>* journal) : mJournal(journal) {}
    void OnFixedStep(float) override { mJournal->push_back("physics"); }
    void OnInput() override { mJournal->push_back("input"); }
    void OnRender() override { mJournal->push_back("render"); }

private:
    // Borrowed from the test, so the journal has to outlive the recorder.
    std::vector<std::string>* mJournal;
};

TEST_F(SceneTest, FrameOrder) {
    Recorder recorder(&journal);
    scene.AddSystem(recorder);
    Node* node = scene.CreateNode("n");
    auto* probe = node->AddComponent<Probe>(&journal, "p");
    // The routine reads its captures through this lambda object each time it resumes, so the
    // lambda is kept in a named local instead of being called as a temporary.
    auto routines = [&]() -> Routine {
        co_await NextFrame{};
        journal.push_back("routine");
        co_await WaitForEndOfFrame{};
        journal.push_back("end-of-frame");
    };
    probe->StartRoutine(routines());
    // Destroying the node from Update takes effect only after LateUpdate, so the routine still
    // resumes once in this frame. The node is gone before rendering, and its end-of-frame wait is
    // dropped with it.
    probe->onUpdate = [&](Probe&) { scene.Destroy(node); };
    journal.clear();
    Step(0.02);
    EXPECT_THAT(journal,
                ElementsAre("p.Start", "p.FixedUpdate", "physics", "input", "p.Update", "routine",
                            "p.LateUpdate", "p.OnDisable", "p.OnDestroy", "render"))
        << "the destroyed node's end-of-frame wait never comes";
    // The scene belongs to the fixture and outlives this local, so the recorder has to be taken
    // out before it goes out of scope.
    scene.RemoveSystem(recorder);
}

// Registers a two-part builder: House is made before the first wait and Shop one resume later. The
// second part reads the journal pointer through the lambda after that wait, so the registered
// lambda has to stay alive until the build ends.
void TestSceneBuilderRegistration(SceneLibrary& library, std::vector<std::string>* journal) {
    library.Register("Town", [journal](SceneBuild& build) -> Routine {
        Node* house = build.GetScene().CreateNode("House", &build.Root());
        house->AddComponent<Probe>(journal, "house");
        build.SetProgress(0.5f);
        co_await NextFrame{};
        Node* shop = build.GetScene().CreateNode("Shop", &build.Root());
        shop->AddComponent<Probe>(journal, "shop");
        build.SetProgress(1.0f);
    });
}

TEST_F(SceneTest, AdditiveLoadOverSeveralFrames) {
    scene.GetTime().SetFixedDeltaTime(1.0f);  // keeps physics steps out of the journal
    TestSceneBuilderRegistration(scene.GetSceneLibrary(), &journal);
    std::vector<std::string> loaded;
    scene.AddSceneLoadedCallback([&](std::string_view name) {
        loaded.emplace_back(name);
        journal.emplace_back("loaded");
    });

    auto operation = scene.LoadSceneAdditiveAsync("Town");
    ASSERT_NE(operation, nullptr);
    operation->allowSceneActivation = false;
    // The build runs up to its first wait inside the load call. Building fills only the first 0.9
    // of the progress, so the builder's 0.5 reads as 0.45, and a finished but held build reads
    // 0.9.
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.45f);
    EXPECT_EQ(scene.FindNode("House"), nullptr) << "nothing joins while it is being built";
    Steps(3);
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_TRUE(journal.empty()) << "nothing wakes before activation";

    bool waited = false;
    Node* watcher = scene.CreateNode("watcher");
    auto* runner = watcher->AddComponent<Probe>(&journal, "watcher");
    auto wait = [&]() -> Routine {
        co_await *operation;
        waited = true;
    };
    runner->StartRoutine(wait());
    // Drops the watcher's own Awake and OnEnable, leaving only what the activating frame writes.
    journal.clear();
    operation->allowSceneActivation = true;
    Step();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_TRUE(waited) << "the load ran earlier in the same pass";
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_NE(scene.FindNode("House"), nullptr);
    EXPECT_NE(scene.FindNode("Shop"), nullptr);
    EXPECT_THAT(loaded, ElementsAre("Town"));
    // Activation falls between Update and LateUpdate, where routines resume. The new components
    // wake there and the loaded callback follows them, but they get no LateUpdate in this frame
    // because they have not started.
    EXPECT_THAT(journal,
                ElementsAre("watcher.Start", "watcher.Update", "house.Awake", "house.OnEnable",
                            "shop.Awake", "shop.OnEnable", "loaded", "watcher.LateUpdate"))
        << "a loaded scene starts in the next frame";
    journal.clear();
    Step();
    // The scene's components were made before the watcher, so they run before it.
    EXPECT_THAT(journal, ElementsAre("house.Start", "shop.Start", "house.Update", "shop.Update",
                                     "watcher.Update", "house.LateUpdate", "shop.LateUpdate",
                                     "watcher.LateUpdate"));
}

TEST_F(SceneTest, AnInstantBuilderStillLetsTheCallerHoldActivation) {
    scene.GetSceneLibrary().Register("Empty", [](SceneBuild& build) -> Routine {
        build.GetScene().CreateNode("Marker", &build.Root());
        // The co_return makes this lambda a coroutine although it never waits.
        co_return;
    });
    auto operation = scene.LoadSceneAdditiveAsync("Empty");
    ASSERT_NE(operation, nullptr);
    // Even a builder that never waits must not finish the operation inside the call, or the caller
    // would have no chance to clear allowSceneActivation.
    EXPECT_FALSE(operation->IsDone());
    operation->allowSceneActivation = false;
    Steps(3);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(scene.FindNode("Marker"), nullptr);
    operation->allowSceneActivation = true;
    Step();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_NE(scene.FindNode("Marker"), nullptr);
}

TEST_F(SceneTest, LoadNowAndUnknownScenes) {
    TestSceneBuilderRegistration(scene.GetSceneLibrary(), &journal);
    // No frame is stepped here, so finding Shop shows that the call itself carried the builder
    // past its NextFrame wait.
    EXPECT_TRUE(scene.LoadSceneNow("Town"));
    EXPECT_NE(scene.FindNode("Shop"), nullptr);

    log::Capture capture;
    EXPECT_EQ(scene.LoadSceneAdditiveAsync("Nowhere"), nullptr);
    EXPECT_FALSE(scene.LoadSceneNow("Nowhere"));
    EXPECT_TRUE(capture.Contains(log::Level::Error, "Nowhere"));
}

}  // namespace
}  // namespace engine::testing
