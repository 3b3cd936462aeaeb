/*
 * Drives the interface with simulated mouse and touch input and checks which widget reacts, and in
 * what order. Down, Move and Up send platform events, Step runs a frame, and the probes write the
 * calls they accept into one shared journal. Comparing the whole journal catches missing, extra
 * and misplaced events alike. The cases about stacking order ask HitTest directly and send no
 * events.
 */
#include "UiFixture.h"

#include "engine/ui/Panel.h"

namespace engine::ui::testing {
namespace {

using Journal = std::vector<std::string>;

class PointerTest : public UiTest {
protected:
    PointerProbe* Probe(Widget* widget, const std::string& name, bool takesDrags = true) {
        // The probe sits on the widget's own node and holds the address of the fixture's journal,
        // so events of several probes end up in one sequence.
        return widget->GetNode().AddComponent<PointerProbe>(&journal, name, takesDrags);
    }
    Widget* Button(const std::string& name, const Vec2& position, const Vec2& size,
                   Node* parent = nullptr) {
        Widget* w = AddWidget(name, parent, position, size);
        // Without this flag the hit test looks through a widget, as the decoration in the first
        // test shows.
        w->SetRaycastTarget(true);
        return w;
    }
    // Press and release each get their own frame, so one tap takes 2/60 of a second on the manual
    // clock. The double-click cases depend on that.
    void Tap(const Vec2& at) {
        Down(at);
        Step();
        Up(at);
        Step();
    }
    Journal journal;
};

TEST_F(PointerTest, TheTopmostRaycastTargetIsHit) {
    Widget* low = Button("Low", Vec2(0.0f), Vec2(200.0f));
    Widget* high = Button("High", Vec2(50.0f, 0.0f), Vec2(200.0f));
    Widget* decoration = AddWidget("Decoration", nullptr, Vec2(0.0f), Vec2(400.0f));
    decoration->SetDepth(10);  // drawn on top, but the pointer goes through it
    low->SetDepth(1);
    // Low covers x from -100 to 100 and High from -50 to 150. Both contain 60, and Low wins by its
    // depth of 1.
    EXPECT_EQ(ui.HitTest(Pixel(Vec2(60.0f, 0.0f))), low);
    // 140 is past Low's right edge, so only High is left.
    EXPECT_EQ(ui.HitTest(Pixel(Vec2(140.0f, 0.0f))), high);
    EXPECT_EQ(ui.HitTest(Pixel(Vec2(300.0f, 300.0f))), nullptr);

    // At equal depth the later widget in the tree is drawn later, so it is on top.
    low->SetDepth(0);
    EXPECT_EQ(ui.HitTest(Pixel(Vec2(60.0f, 0.0f))), high);
    high->GetNode().SetActive(false);
    EXPECT_EQ(ui.HitTest(Pixel(Vec2(60.0f, 0.0f))), low);
}

TEST_F(PointerTest, PanelDepthOrdersBeforeWidgetDepth) {
    Node* front = scene.CreateNode("Front", rootNode);
    front->AddComponent<Panel>()->SetDepth(2);
    Node* back = scene.CreateNode("Back", rootNode);
    back->AddComponent<Panel>()->SetDepth(1);
    Widget* inFront = Button("InFront", Vec2(0.0f), Vec2(100.0f), front);
    Widget* behind = Button("Behind", Vec2(0.0f), Vec2(100.0f), back);
    // Even 50 does not lift this widget over one of lower depth in the front panel, because the
    // panels' depths are compared first.
    behind->SetDepth(50);
    EXPECT_EQ(ui.HitTest(Pixel(Vec2(0.0f))), inFront);
    const std::vector<Widget*> order = ui.CollectWidgets();
    // The list is in drawing order, so its last entry is the topmost widget.
    EXPECT_EQ(order.back(), inFront);
}

TEST_F(PointerTest, PressClickAndRelease) {
    Widget* button = Button("Button", Vec2(0.0f), Vec2(100.0f));
    Probe(button, "b");
    Tap(Vec2(10.0f, 10.0f));
    EXPECT_EQ(journal, (Journal{"b.press", "b.release", "b.click"}));

    // Released elsewhere: no click, but the release still reaches the pressed widget.
    journal.clear();
    Down(Vec2(0.0f));
    Step();
    Up(Vec2(300.0f, 0.0f));
    Step();
    EXPECT_EQ(journal, (Journal{"b.press", "b.release"}));
}

TEST_F(PointerTest, TwoQuickClicksMakeADoubleClick) {
    Widget* button = Button("Button", Vec2(0.0f), Vec2(100.0f));
    Probe(button, "b");
    Tap(Vec2(0.0f));
    Tap(Vec2(0.0f));
    EXPECT_EQ(journal, (Journal{"b.press", "b.release", "b.click", "b.press", "b.release",
                                "b.click", "b.double"}));
    // A third click starts a new pair; after a pause no double click comes.
    journal.clear();
    // Sixty steps are one second, too long for a double click. Waiting before the first tap as
    // well keeps it from pairing with the taps above.
    Steps(60);
    Tap(Vec2(0.0f));
    Steps(60);
    Tap(Vec2(0.0f));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b.double"), 0);
}

TEST_F(PointerTest, DragDeltasAreInInterfaceUnitsWithYUp) {
    ui.SetScreenSize(2560, 1440);  // two pixels per unit
    Widget* knob = Button("Knob", Vec2(0.0f), Vec2(100.0f));
    PointerProbe* probe = Probe(knob, "k");
    Down(Vec2(0.0f));
    Step();
    Move(Vec2(2.0f, 0.0f));  // 4 pixels: under the drag threshold
    Step();
    EXPECT_TRUE(probe->drags.empty());
    // 30 units are 60 pixels, enough to start the drag; the start and the first delta arrive in
    // the same frame.
    Move(Vec2(30.0f, 10.0f));
    Step();
    Move(Vec2(45.0f, -5.0f));
    Step();
    Up(Vec2(45.0f, -5.0f));
    Step();
    ASSERT_EQ(probe->drags.size(), 2u);
    // The first delta carries everything since the press.
    EXPECT_NEAR(probe->drags[0].x, 30.0f, 1e-3f);
    EXPECT_NEAR(probe->drags[0].y, 10.0f, 1e-3f);
    // Later deltas count from the previous move: 45 - 30 = 15 and -5 - 10 = -15.
    EXPECT_NEAR(probe->drags[1].x, 15.0f, 1e-3f);
    EXPECT_NEAR(probe->drags[1].y, -15.0f, 1e-3f);
    // The pointer is let go at (45, -5), still inside the knob, yet no click follows, because the
    // press has turned into a drag. The drag ends before the release is reported.
    EXPECT_EQ(journal,
              (Journal{"k.press", "k.dragstart", "k.drag", "k.drag", "k.dragend", "k.release"}));
}

TEST_F(PointerTest, DragsGoUpToTheParentThatTakesThemWhileClicksStay) {
    Widget* area = Button("Area", Vec2(0.0f), Vec2(600.0f, 300.0f));
    Probe(area, "area");
    Widget* button = Button("Button", Vec2(0.0f), Vec2(100.0f), &area->GetNode());
    // This probe returns false for drag events, which sends them on to the area, while press and
    // release stay with the button.
    Probe(button, "button", /*takesDrags=*/false);
    Down(Vec2(0.0f));
    Step();
    Move(Vec2(-50.0f, 0.0f));
    Step();
    Up(Vec2(-50.0f, 0.0f));
    Step();
    EXPECT_EQ(journal, (Journal{"button.press", "area.dragstart", "area.drag", "area.dragend",
                                "button.release"}));
}

TEST_F(PointerTest, FingersAreTrackedSeparately) {
    Widget* left = Button("Left", Vec2(-300.0f, 0.0f), Vec2(100.0f));
    Widget* right = Button("Right", Vec2(300.0f, 0.0f), Vec2(100.0f));
    Probe(left, "l");
    Probe(right, "r");
    Down(Vec2(-300.0f, 0.0f), 1);
    Down(Vec2(300.0f, 0.0f), 2);
    Step();
    EXPECT_EQ(ui.GetTouchCount(), 2);
    Up(Vec2(300.0f, 0.0f), 2);
    Step();
    EXPECT_EQ(ui.GetTouchCount(), 1);
    // Lifting finger 2 completes its own click and leaves finger 1 pressed on the left button.
    EXPECT_EQ(journal, (Journal{"l.press", "r.press", "r.release", "r.click"}));
    // Losing the window's focus lets go of the rest without a click.
    events.Dispatch(input::WindowFocus{false});
    Step();
    // Finger 1 was never lifted by an Up event; the focus change alone ends its touch.
    EXPECT_EQ(ui.GetTouchCount(), 0);
    EXPECT_EQ(journal.back(), "l.release");
}

TEST_F(PointerTest, AHandlerMayDestroyItsWidgetDuringTheEvent) {
    Widget* button = Button("Button", Vec2(0.0f), Vec2(100.0f));
    struct SelfDestruct : Copyable<SelfDestruct>, PointerHandler {
        bool OnClick() override {
            // This destroys the node that owns the component while OnClick is still running, so no
            // member may be used after it.
            GetNode().GetScene().DestroyImmediate(&GetNode());
            return true;
        }
    };
    button->GetNode().AddComponent<SelfDestruct>();
    Tap(Vec2(0.0f));
    // This tap comes soon enough for a double click, so the system must not reach back to the
    // widget that the first tap destroyed.
    Tap(Vec2(0.0f));
    EXPECT_EQ(ui.HitTest(Pixel(Vec2(0.0f))), nullptr);
}

}  // namespace
}  // namespace engine::ui::testing
