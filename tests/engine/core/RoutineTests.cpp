/*
 * Checks when routines start, resume and stop, frame by frame. A routine runs on a component and
 * writes labels or counts as it passes each wait; the tests step the clock and compare these with
 * exact frame numbers. Starting a routine runs its first part at once, so a count is already 1
 * before any frame is stepped. The routine lambdas are named locals because a suspended coroutine
 * reads its captures through the lambda object.
 */
#include "SceneFixture.h"

#include "engine/log/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace engine::testing {
namespace {

using ::testing::ElementsAre;

/// A component whose routines note the frame at which each step ran.
class Runner : public Copyable<Runner> {
public:
    std::vector<std::string> steps;
};

class RoutineTest : public SceneTest {
protected:
    void SetUp() override { runner = scene.CreateNode("runner")->AddComponent<Runner>(); }
    // Tags a label with the current frame count, such as "start@1". Before the first step the
    // count is 0.
    std::string At(const char* what) const {
        return std::string(what) + "@" + std::to_string(scene.GetTime().GetFrameCount());
    }

    Runner* runner = nullptr;
};

TEST_F(RoutineTest, RunsAtOnceUpToTheFirstWaitThenOncePerFrame) {
    auto routine = [this]() -> Routine {
        runner->steps.push_back(At("start"));
        co_await NextFrame{};
        runner->steps.push_back(At("second"));
        co_await NextFrame{};
        runner->steps.push_back(At("third"));
    };
    Step();
    const RoutineHandle handle = runner->StartRoutine(routine());
    EXPECT_THAT(runner->steps, ElementsAre("start@1"));
    // The routine ends in frame 3; the extra frame shows that nothing more is written once it has
    // returned.
    Steps(3);
    EXPECT_THAT(runner->steps, ElementsAre("start@1", "second@2", "third@3"));
    EXPECT_FALSE(scene.GetRoutines().IsRunning(handle.id));
}

struct SecondsCase {
    float timeScale;
    bool realtime;
    int expectedFrame;  // frame in which a 1 s wait started at frame 0 ends; -1 = never
};

class RoutineWaitTest : public RoutineTest, public ::testing::WithParamInterface<SecondsCase> {};

// Waits in game time follow the time scale and realtime waits ignore it. At half scale a 0.125 s
// frame adds 0.0625 s, so one second takes 16 frames instead of 8. At scale 0 game time stands
// still, and endedAt keeps its -1 through all 40 frames.
TEST_P(RoutineWaitTest, OneSecondWaitEndsAtTheRightFrame) {
    const SecondsCase c = GetParam();
    scene.GetTime().SetTimeScale(c.timeScale);
    int endedAt = -1;
    auto routine = [&]() -> Routine {
        if (c.realtime) {
            co_await WaitForSecondsRealtime{1.0f};
        } else {
            co_await WaitForSeconds{1.0f};
        }
        endedAt = static_cast<int>(scene.GetTime().GetFrameCount());
    };
    runner->StartRoutine(routine());
    Steps(40, 0.125);  // exact in binary, so the frame is exact too
    EXPECT_EQ(endedAt, c.expectedFrame);
}

INSTANTIATE_TEST_SUITE_P(TimeScales, RoutineWaitTest,
                         ::testing::Values(SecondsCase{1.0f, false, 8},
                                           SecondsCase{0.5f, false, 16},
                                           SecondsCase{0.0f, false, -1}, SecondsCase{0.0f, true, 8},
                                           SecondsCase{0.5f, true, 8}));

TEST_F(RoutineTest, PhysicsStepWaitResumesAfterEachStep) {
    int resumed = 0;
    auto routine = [&]() -> Routine {
        for (;;) {
            co_await WaitForFixedUpdate{};
            EXPECT_TRUE(scene.GetTime().IsInFixedStep());
            ++resumed;
        }
    };
    runner->StartRoutine(routine());
    Step(0.05);  // two physics steps of 0.02
    // One resume per physics step, not per frame: 0.05 s holds two steps of 0.02 and leaves 0.01
    // over.
    EXPECT_EQ(resumed, 2);
}

TEST_F(RoutineTest, ConditionNestedRoutineAndEndOfFrame) {
    bool open = false;
    auto child = [&]() -> Routine {
        runner->steps.push_back(At("child"));
        co_await NextFrame{};
        runner->steps.push_back(At("child-done"));
    };
    auto parent = [&]() -> Routine {
        co_await WaitUntil{[&] { return open; }};
        runner->steps.push_back(At("open"));
        co_await child();
        runner->steps.push_back(At("after-child"));
        co_await WaitForEndOfFrame{};
        runner->steps.push_back(At("end-of-frame"));
    };
    runner->StartRoutine(parent());
    Steps(2);
    EXPECT_TRUE(runner->steps.empty());
    open = true;
    Steps(3);
    // The condition is first seen true in frame 3, and the nested routine starts in that same
    // frame. When the child ends in frame 4 its parent goes on at once, without losing a frame to
    // the hand-over, and reaches the end-of-frame wait in time for frame 4.
    EXPECT_THAT(runner->steps, ElementsAre("open@3", "child@3", "child-done@4", "after-child@4",
                                           "end-of-frame@4"));
}

TEST_F(RoutineTest, DeactivationStopsRoutinesButDisablingDoesNot) {
    int ticks = 0;
    auto ticker = [&]() -> Routine {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    };
    runner->StartRoutine(ticker());
    Steps(2);
    // One tick from starting the routine and one from each of the two frames.
    EXPECT_EQ(ticks, 3);

    runner->SetEnabled(false);
    Steps(2);
    EXPECT_EQ(ticks, 5) << "a disabled component's routines go on";

    runner->GetNode().SetActive(false);
    Steps(2);
    EXPECT_EQ(ticks, 5);
    // Deactivating the node removes its routines instead of pausing them, so nothing is left to
    // resume later.
    EXPECT_EQ(scene.GetRoutines().GetRunningCount(), 0u);

    log::Capture capture;
    // An inactive node refuses new routines: the caller gets an invalid handle and the log a
    // warning.
    EXPECT_FALSE(runner->StartRoutine(ticker()).IsValid());
    EXPECT_TRUE(capture.Contains(log::Level::Warning, "not active"));
}

TEST_F(RoutineTest, StopByHandleAndStopAll) {
    int a = 0;
    int b = 0;
    // Takes the counter as a parameter and captures nothing, so one lambda can drive two
    // independent routines.
    auto counter = [](int& count) -> Routine {
        for (;;) {
            ++count;
            co_await NextFrame{};
        }
    };
    const RoutineHandle first = runner->StartRoutine(counter(a));
    runner->StartRoutine(counter(b));
    runner->StopRoutine(first);
    Steps(2);
    // Only the part run by StartRoutine counted, since the routine was stopped before its first
    // resume. The other one adds two frames to that and reaches 3.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    runner->StopAllRoutines();
    Steps(2);
    EXPECT_EQ(b, 3);
}

TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutine) {
    log::Capture capture;
    auto failing = []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("boom");
    };
    runner->StartRoutine(failing());
    // The throw happens on a resume inside the frame. It must end up in the log and not leave
    // Step, and the failed routine must no longer count as running.
    Steps(2);
    EXPECT_TRUE(capture.Contains(log::Level::Error, "boom"));
    EXPECT_EQ(scene.GetRoutines().GetRunningCount(), 0u);
}

TEST_F(RoutineTest, RoutineDestroyingItsOwnNode) {
    auto selfDestruct = [this]() -> Routine {
        co_await NextFrame{};
        // Destruction is deferred, so the routine carries on to its next wait. The node is gone by
        // the end of the frame and takes the suspended routine with it, so the line after that
        // wait must not be reached.
        scene.Destroy(&runner->GetNode());
        co_await NextFrame{};
        ADD_FAILURE() << "resumed after its node was destroyed";
    };
    runner->StartRoutine(selfDestruct());
    Steps(4);
    EXPECT_TRUE(scene.GetRoots().empty());
    EXPECT_EQ(scene.GetRoutines().GetRunningCount(), 0u);
}

}  // namespace
}  // namespace engine::testing
