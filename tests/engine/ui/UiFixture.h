/*
 * Gives the interface tests a scene to run frame by frame, along with simulated pointer input.
 * Tests state positions in interface units; Pixel converts them, and Down, Move and Up send them
 * through the event hub to the UiSystem listening there. Step then moves the manual clock on and
 * runs one frame. PointerProbe records the handler calls it accepts, for the test to compare.
 */
#pragma once

#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/input/PlatformEvents.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::ui::testing {

/// A headless scene with the toolkit and one interface root on a 1280×720 screen.
class UiTest : public ::testing::Test {
protected:
    UiTest() {
        events.AddListener(ui);
        rootNode = scene.CreateNode("UI Root");
        root = rootNode->AddComponent<UiRoot>();
        ui.SetScreenSize(1280, 720);
    }

    void Step(double seconds = 1.0 / 60.0) {
        // The clock has to move first, so that the frame run next sees the new time.
        clock.Advance(seconds);
        scene.RunFrame();
    }
    void Steps(int frames, double seconds = 1.0 / 60.0) {
        for (int i = 0; i < frames; ++i) {
            Step(seconds);
        }
    }

    /// A widget of `size` centred at `position` (interface units from the screen centre).
    template <class W = Widget>
    W* AddWidget(const std::string& name, Node* parent, const Vec2& position, const Vec2& size) {
        // A null parent stands for the interface root. With another parent, the position counts
        // from that node and not from the screen centre.
        Node* node = scene.CreateNode(name, parent != nullptr ? parent : rootNode);
        node->SetLocalPosition(Vec3(position, 0.0f));
        W* widget = node->AddComponent<W>();
        widget->SetSize(size.x, size.y);
        return widget;
    }

    /// Screen pixel of an interface point (origin at the centre, y up).
    Vec2 Pixel(const Vec2& local) const { return root->LocalToScreen(local); }

    void Down(const Vec2& local, int64_t id = input::kMousePointerId) {
        const Vec2 p = Pixel(local);
        events.Dispatch(input::PointerDown{id, p.x, p.y});
    }
    void Move(const Vec2& local, int64_t id = input::kMousePointerId) {
        const Vec2 p = Pixel(local);
        events.Dispatch(input::PointerMove{id, p.x, p.y});
    }
    void Up(const Vec2& local, int64_t id = input::kMousePointerId) {
        const Vec2 p = Pixel(local);
        events.Dispatch(input::PointerUp{id, p.x, p.y, false});
    }

    // The order of these members matters: the scene takes the clock's address and the UiSystem
    // takes the scene, so each is built after what it uses and destroyed before it.
    ManualClock clock;
    Scene scene{&clock};
    UiSystem ui{scene, nullptr};
    input::PlatformEventHub events;
    Node* rootNode = nullptr;
    UiRoot* root = nullptr;
};

/// Writes every pointer event it receives into a journal; `takes` decides what it consumes.
class PointerProbe : public Copyable<PointerProbe>, public PointerHandler {
public:
    PointerProbe(std::vector<std::string>* journal, std::string name, bool takesDrags = true)
        : mJournal(journal), mName(std::move(name)), mTakesDrags(takesDrags) {}

    bool OnPress(bool pressed) override { return Note(pressed ? "press" : "release", true); }
    bool OnClick() override { return Note("click", true); }
    bool OnDoubleClick() override { return Note("double", true); }
    bool OnDragStart() override { return Note("dragstart", mTakesDrags); }
    bool OnDrag(const Vec2& delta) override {
        if (mTakesDrags) {
            drags.push_back(delta);
        }
        return Note("drag", mTakesDrags);
    }
    bool OnDragEnd() override { return Note("dragend", mTakesDrags); }

    // Holds the deltas of accepted drags only, in the order they came.
    std::vector<Vec2> drags;

private:
    // Refused events leave no entry. The result goes back to the caller, so a probe that refuses
    // drags lets them pass to a parent. For a probe named "b", a press is written as "b.press".
    bool Note(const char* what, bool taken) {
        if (taken) {
            mJournal->push_back(mName + "." + what);
        }
        return taken;
    }

    // Not owned; the journal must outlive the probe's last event.
    std::vector<std::string>* mJournal;
    std::string mName;
    bool mTakesDrags;
};

}  // namespace engine::ui::testing
