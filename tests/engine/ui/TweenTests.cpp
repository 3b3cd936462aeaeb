/*
 * Checks how tweens progress over time and what they write to a node or widget. Time reaches them
 * in three ways: Advance hands over seconds directly, Steps runs scene frames on the manual clock,
 * and Sample applies a given fraction at once. MakeTween supplies a move from x 0 to x 100, so an
 * x position reads as the percentage done.
 */
#include "UiFixture.h"

#include "engine/ui/Tween.h"

namespace engine::ui::testing {
namespace {

class TweenTest : public UiTest {
protected:
    TweenPosition* MakeTween(Tween::Style style, float duration, float delay) {
        Node* node = scene.CreateNode("Tweened", rootNode);
        auto* tween = node->AddComponent<TweenPosition>();
        tween->from = Vec3(0.0f);
        tween->to = Vec3(100.0f, 0.0f, 0.0f);
        tween->style = style;
        tween->duration = duration;
        tween->delay = delay;
        // The tween stays off until a test calls PlayForward, so frames run before that do not
        // move it.
        tween->SetEnabled(false);
        return tween;
    }
    static float X(const Tween& t) { return t.GetNode().GetLocalPosition().x; }
};

struct TimingCase {
    Tween::Style style;
    float delay;
    float elapsed;
    float expectedX;
};

// TweenTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TweenTiming : public TweenTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TweenTiming, ValueAfterElapsedTime) {
    const TimingCase& c = GetParam();
    TweenPosition* tween = MakeTween(c.style, 2.0f, c.delay);
    tween->ResetToBeginning();
    tween->PlayForward();
    // Quarter-second steps land exactly on the interesting points.
    for (float t = 0.0f; t < c.elapsed - 1e-4f; t += 0.25f) {
        // An elapsed time of 0.5 gives two passes, at t = 0 and 0.25. The small margin in the
        // condition keeps rounding from adding another.
        tween->Advance(0.25f);
    }
    EXPECT_NEAR(X(*tween), c.expectedX, 1e-3f);
}

// All rows last 2 seconds. Once with a delay of 0.5 has run for 1 second at 1.5, which gives 50.
// At 2.5 a Loop is 0.5 into its second round (25), while PingPong is 0.5 into the way back (75);
// at 4.5 PingPong moves forward again (25).
INSTANTIATE_TEST_SUITE_P(Cases, TweenTiming,
                         ::testing::Values(TimingCase{Tween::Style::Once, 0.0f, 0.5f, 25.0f},
                                           TimingCase{Tween::Style::Once, 0.0f, 2.0f, 100.0f},
                                           TimingCase{Tween::Style::Once, 0.0f, 3.0f, 100.0f},
                                           TimingCase{Tween::Style::Once, 0.5f, 0.5f, 0.0f},
                                           TimingCase{Tween::Style::Once, 0.5f, 1.5f, 50.0f},
                                           TimingCase{Tween::Style::Loop, 0.0f, 2.5f, 25.0f},
                                           TimingCase{Tween::Style::PingPong, 0.0f, 2.5f, 75.0f},
                                           TimingCase{Tween::Style::PingPong, 0.0f, 4.5f, 25.0f}));

TEST_F(TweenTest, AOneShotFinishesOnceAndSwitchesItselfOff) {
    TweenPosition* tween = MakeTween(Tween::Style::Once, 0.5f, 0.0f);
    int finished = 0;
    tween->AddOnFinished([&] { ++finished; });
    tween->PlayForward();
    // 40 steps are about 0.67 seconds, more than the duration of 0.5, so a callback repeated after
    // the end would be counted.
    Steps(40);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(tween->IsEnabled());
    EXPECT_FLOAT_EQ(X(*tween), 100.0f);

    // Played back it runs to the start and finishes again.
    tween->PlayReverse();
    Steps(40);
    // The callback stays registered after the first run, so the same counter goes up again.
    EXPECT_EQ(finished, 2);
    EXPECT_FLOAT_EQ(X(*tween), 0.0f);
}

TEST_F(TweenTest, ResetGoesBackToTheStartAndWaitsForTheDelayAgain) {
    TweenPosition* tween = MakeTween(Tween::Style::Once, 1.0f, 0.5f);
    tween->PlayForward();
    tween->Advance(1.0f);
    // Of the 1 second, 0.5 went to the delay, which leaves half of the movement.
    EXPECT_NEAR(X(*tween), 50.0f, 1e-3f);
    tween->ResetToBeginning();
    EXPECT_FLOAT_EQ(X(*tween), 0.0f);
    tween->Advance(0.25f);
    // Still 0, because the reset has started the delay afresh and only 0.25 of its 0.5 seconds are
    // over.
    EXPECT_FLOAT_EQ(X(*tween), 0.0f);
    tween->Advance(0.5f);
    // 0.75 seconds since the reset, less the delay of 0.5, make a quarter of the way.
    EXPECT_NEAR(X(*tween), 25.0f, 1e-3f);
}

TEST_F(TweenTest, MenusAnimateWhileTheGameIsPaused) {
    TweenPosition* real = MakeTween(Tween::Style::Once, 1.0f, 0.0f);
    TweenPosition* game = MakeTween(Tween::Style::Once, 1.0f, 0.0f);
    // The other tween keeps the default, which is to run on real time.
    game->ignoreTimeScale = false;
    real->PlayForward();
    game->PlayForward();
    scene.GetTime().SetTimeScale(0.0f);
    Steps(30);
    // Half a second of real time would bring it to about 50; the lower bound avoids depending on
    // the exact frame count.
    EXPECT_GT(X(*real), 40.0f);
    EXPECT_FLOAT_EQ(X(*game), 0.0f);
}

TEST_F(TweenTest, ColourAndAlphaTweensDriveTheWidget) {
    Widget* star = AddWidget("Star", nullptr, Vec2(0.0f), Vec2(10.0f));
    auto* color = star->GetNode().AddComponent<TweenColor>();
    color->from = Color(0.2f, 0.2f, 0.2f, 1.0f);
    color->to = Color(1.0f, 1.0f, 0.0f, 1.0f);
    color->SetEnabled(false);
    // Sample writes the value straight to the widget, so the tween can stay disabled and no frame
    // has to run.
    color->Sample(1.0f);
    EXPECT_EQ(star->GetColor(), Color(1.0f, 1.0f, 0.0f, 1.0f));
    auto* alpha = star->GetNode().AddComponent<TweenAlpha>();
    alpha->from = 1.0f;
    alpha->to = 0.0f;
    alpha->SetEnabled(false);
    alpha->Sample(0.25f);
    // From 1 to 0, a quarter of the way is 0.75.
    EXPECT_FLOAT_EQ(star->GetAlpha(), 0.75f);
}

}  // namespace
}  // namespace engine::ui::testing
