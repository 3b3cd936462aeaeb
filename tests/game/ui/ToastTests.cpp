/*
 * Drives the toast messages and the speed and siren labels frame by frame and checks what they
 * show. The toast tests hand in messages with ShowMessage, let whole frames pass with Run, then
 * read the text, opacity, timers and queue. The label tests install a query for the vehicle's
 * speed or siren type and step the frames that read it. Both fixtures switch IsActiveFreeplay on
 * first, because toast time and the speed label stand still without it.
 */
#include "GameUiFixture.h"

#include "engine/core/Time.h"
#include "engine/ui/Label.h"

#include <string>
#include <vector>

namespace openmoto::testing {
namespace {

// An exact binary fraction, so that the fade thresholds fall on whole frames.
constexpr double kFrame = 0.125;

class ToastTest : public GameUiTest {
protected:
    ToastTest() {
        missions.IsActiveFreeplay = true;
        Step(kFrame);
    }
    // Cuts to whole frames, so pass multiples of kFrame: 0.25 runs 2 frames, but 0.3 would also
    // run only 2.
    void Run(double seconds) { Steps(static_cast<int>(seconds / kFrame), kFrame); }
    std::string Text() const { return messages->MessageLabel->GetText(); }
    // Texts still waiting, next one first. The message on screen is not among them.
    std::vector<std::string> Queue() const {
        std::vector<std::string> texts;
        for (const QueuedIngameMessageStorage& q : messages->MessageQueue) {
            texts.push_back(q.Message);
        }
        return texts;
    }
};

TEST_F(ToastTest, StartsInvisibleAndEmpty) {
    EXPECT_FLOAT_EQ(messages->GetOpacity(), 0.0f);
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(messages->IsMessageVisible);
}

TEST_F(ToastTest, FadesInStaysAndFadesOutThenTheNextStarts) {
    messages->ShowMessage("first", 5.0f, 1.0f, false);
    messages->ShowMessage("second", 2.0f, 0.5f, false);
    EXPECT_EQ(Text(), "first");
    EXPECT_TRUE(Playing(SoundManager::SoundList::NotificationBeep));
    struct Point {
        double at;  // seconds since the message started
        float opacity;
    };
    double now = 0.0;
    for (const Point p : {Point{0.5, 0.5f}, Point{1.0, 1.0f}, Point{3.0, 1.0f}, Point{5.0, 0.875f},
                          Point{5.5, 0.375f}, Point{5.875, 0.0f}}) {
        Run(p.at - now);
        now = p.at;
        EXPECT_NEAR(messages->GetOpacity(), p.opacity, 1e-5f) << "at " << p.at;
        EXPECT_EQ(Text(), "first");
    }
    // At six seconds the first is over and the queued one starts from zero.
    Run(kFrame);
    EXPECT_EQ(Text(), "second");
    EXPECT_TRUE(messages->IsMessageVisible);
    // The frame that ends "first" does not count towards "second", so its 2 + 0.5 seconds are
    // exactly the 2.5 run below.
    EXPECT_FLOAT_EQ(messages->ActiveMessageDisplayTime, 0.0f);
    EXPECT_FLOAT_EQ(messages->ActiveMessageFadeTime, 2.0f);
    EXPECT_FLOAT_EQ(messages->FadeInOutTime, 0.5f);
    EXPECT_TRUE(messages->MessageQueue.empty());
    Run(2.5);
    EXPECT_FALSE(messages->IsMessageVisible);
    EXPECT_FLOAT_EQ(messages->GetOpacity(), 0.0f);
}

TEST_F(ToastTest, ForcedMessagesReplaceTheCurrentOneAndLeaveTheQueue) {
    messages->ShowMessage("camera", 1.0f, 0.2f, true);
    messages->ShowMessage("waiting", 5.0f, 1.0f, false);
    Run(0.5);
    for (const char* unlock : {"新车解锁!\nA", "新车解锁!\nB", "新车解锁!\nC"}) {
        messages->ShowMessage(unlock, 5.0f, 1.0f, true);
        EXPECT_EQ(Text(), unlock);
        EXPECT_FLOAT_EQ(messages->GetOpacity(), 0.0f);
        EXPECT_FLOAT_EQ(messages->ActiveMessageDisplayTime, 0.0f);
        EXPECT_EQ(Queue(), std::vector<std::string>{"waiting"});
        // Lets the forced message reach a quarter of its fade-in, so the next pass proves that
        // opacity and display time really restart from zero.
        Run(0.25);
    }
}

// Duplicates are sought among the waiting messages only: "a" is on screen when it is asked for
// again, so it queues, while the second "b" finds the first one waiting.
TEST_F(ToastTest, AWaitingDuplicateIsDroppedButTheShownTextMayQueueAgain) {
    messages->ShowMessage("a", 5.0f, 1.0f, false);
    messages->ShowMessage("a", 5.0f, 1.0f, false);
    messages->ShowMessage("b", 5.0f, 1.0f, false);
    messages->ShowMessage("b", 3.0f, 1.0f, false);
    EXPECT_EQ(Queue(), (std::vector<std::string>{"a", "b"}));
    // The dropped duplicate leaves the waiting entry's time at 5, not 3.
    EXPECT_FLOAT_EQ(messages->MessageQueue[1].TimeUntilFade, 5.0f);
}

TEST_F(ToastTest, TheNextQueuedMessageShowsFirstAndThenLeavesTheQueue) {
    messages->ShowMessage("first", 1.0f, 0.5f, false);
    messages->ShowMessage("a", 2.0f, 0.25f, false);
    messages->ShowMessage("b", 5.0f, 1.0f, false);

    // Asked for while a message is in progress: nothing is shown, lost or reordered.
    messages->ShowNextQueuedMessage();
    EXPECT_EQ(Text(), "first");
    EXPECT_EQ(Queue(), (std::vector<std::string>{"a", "b"}));

    // Ends the message by hand without running a frame, so the call below is what starts "a".
    messages->IsMessageVisible = false;
    messages->ShowNextQueuedMessage();
    EXPECT_EQ(Text(), "a");
    EXPECT_FLOAT_EQ(messages->ActiveMessageFadeTime, 2.0f);
    EXPECT_FLOAT_EQ(messages->FadeInOutTime, 0.25f);
    EXPECT_EQ(Queue(), std::vector<std::string>{"b"});
}

TEST_F(ToastTest, StandsStillWhilePausedOrOutsideALevel) {
    messages->ShowMessage("first", 1.0f, 0.5f, false);
    messages->ShowMessage("queued", 1.0f, 0.5f, false);
    Run(0.25);
    const float opacity = messages->GetOpacity();
    const float shownFor = messages->ActiveMessageDisplayTime;

    scene.GetTime().SetTimeScale(0.0f);
    // Far longer than the 1.5 seconds "first" lasts, so any leak of time would end it.
    Run(10.0);
    EXPECT_FLOAT_EQ(messages->GetOpacity(), opacity);
    EXPECT_FLOAT_EQ(messages->ActiveMessageDisplayTime, shownFor);
    // Time runs again before the level is left, so that the next check rests on IsActiveFreeplay
    // alone.
    scene.GetTime().SetTimeScale(1.0f);

    missions.IsActiveFreeplay = false;
    Run(10.0);
    EXPECT_EQ(Text(), "first");
    EXPECT_FLOAT_EQ(messages->ActiveMessageDisplayTime, shownFor);

    missions.IsActiveFreeplay = true;
    // "first" has 1.25 of its 1.5 seconds left, so "queued" is 0.25 seconds in when this ends.
    Run(1.5);
    EXPECT_EQ(Text(), "queued");
}

// With no fade the message lasts 0.5 + 0 seconds: it holds its turn at zero opacity, and "next"
// starts on the fourth frame.
TEST_F(ToastTest, AZeroFadeTimeNeverShowsButEndsOnTime) {
    messages->ShowMessage("instant", 0.5f, 0.0f, false);
    messages->ShowMessage("next", 5.0f, 1.0f, false);
    Run(0.25);
    EXPECT_FLOAT_EQ(messages->GetOpacity(), 0.0f);
    Run(0.25);
    EXPECT_EQ(Text(), "next");
}

class LabelTest : public GameUiTest {
protected:
    LabelTest() { missions.IsActiveFreeplay = true; }
};

using Speed = IngameLabelManager::VehicleSpeed;
using Unit = IngameLabelManager::SpeedUnit;

// Miles per hour pass through unchanged, while metres per second are multiplied by about 2.237: 10
// gives 22.37, shown as 22. Converting twice would turn the bike's 40 into 89.
TEST_F(LabelTest, SpeedIsShownInWholeMilesPerHourEachFrameConvertedOnce) {
    struct Case {
        Speed speed;
        const char* text;
    };
    // A bike reports miles per hour, a car metres per second.
    for (const Case c : {
             Case{{0.0f, Unit::MilesPerHour}, "[b]速度:[/b] 0 公里每小时"},
             Case{{0.0f, Unit::MetresPerSecond}, "[b]速度:[/b] 0 公里每小时"},
             Case{{40.0f, Unit::MilesPerHour}, "[b]速度:[/b] 40 公里每小时"},
             Case{{40.4f, Unit::MilesPerHour}, "[b]速度:[/b] 40 公里每小时"},
             Case{{1.0f, Unit::MetresPerSecond}, "[b]速度:[/b] 2 公里每小时"},
             Case{{10.0f, Unit::MetresPerSecond}, "[b]速度:[/b] 22 公里每小时"},
             Case{{40.0f, Unit::MetresPerSecond}, "[b]速度:[/b] 89 公里每小时"},
             // 26.8224 m/s is 60 mph exactly: a car and a bike at the same speed read alike.
             Case{{26.8224f, Unit::MetresPerSecond}, "[b]速度:[/b] 60 公里每小时"},
             Case{{60.0f, Unit::MilesPerHour}, "[b]速度:[/b] 60 公里每小时"},
         }) {
        SCOPED_TRACE(c.text);
        // Refers to this pass's case, so frames that use the query must run inside the loop body.
        labels->ActiveVehicleSpeedQuery = [&] { return std::optional<Speed>(c.speed); };
        Step();
        EXPECT_EQ(labels->SpeedLabel->GetText(), c.text);
    }
}

TEST_F(LabelTest, AForcedTextWinsAndNoControllerLeavesTheSpeedAlone) {
    labels->ActiveVehicleSpeedQuery = [] {
        return std::optional<Speed>({10.0f, Unit::MilesPerHour});
    };
    labels->UpdateLabel(IngameLabelManager::LabelType::Speed, "forced");
    EXPECT_EQ(labels->SpeedLabel->GetText(), "forced");
    // Must come before the step: a query that still returned a speed would overwrite the forced
    // text on that frame.
    labels->ActiveVehicleSpeedQuery = [] { return std::nullopt; };
    Step();
    EXPECT_EQ(labels->SpeedLabel->GetText(), "forced");
    labels->UpdateLabel(IngameLabelManager::LabelType::Siren, "警笛");
    EXPECT_EQ(labels->SirenLabel->GetText(), "警笛");
}

// Type 2 is there from the start, yet a frame alone leaves the label as it was; the explicit
// update is what reads the query.
TEST_F(LabelTest, TheSirenLabelChangesOnlyWhenAskedByDefault) {
    int siren = 2;
    labels->ActiveSirenTypeQuery = [&] { return siren; };
    Step();
    EXPECT_EQ(labels->SirenLabel->GetText(), "无");
    labels->UpdateLabel(IngameLabelManager::LabelType::Siren, "");
    EXPECT_EQ(labels->SirenLabel->GetText(), "呼号");
    // The query captures this variable by reference, so it reports 3 from here on, and five frames
    // still do not pick it up.
    siren = 3;
    Steps(5);
    EXPECT_EQ(labels->SirenLabel->GetText(), "呼号");
    // With manual updating off, the next frame reads the query by itself.
    labels->SirenLabelManualUpdate = false;
    Step();
    EXPECT_EQ(labels->SirenLabel->GetText(), "喊叫");
}

TEST_F(LabelTest, LabelsStayAloneOutsideALevel) {
    missions.IsActiveFreeplay = false;
    labels->ActiveVehicleSpeedQuery = [] {
        return std::optional<Speed>({30.0f, Unit::MilesPerHour});
    };
    // A marker that a frame would replace with the 30 if it updated the label.
    labels->SpeedLabel->SetText("before");
    Step();
    EXPECT_EQ(labels->SpeedLabel->GetText(), "before");
}

}  // namespace
}  // namespace openmoto::testing
