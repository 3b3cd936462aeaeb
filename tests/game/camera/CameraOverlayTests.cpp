/*
 * Checks two small interface helpers: one prints a calendar time as text, the other keeps a widget
 * at a minimum distance from its target. The text is tested on hand-filled time values, so the
 * machine's clock and time zone play no part. The spacing tests call Build first, which fills the
 * fixture's pointers and wakes the component, and then read which node the left side is anchored
 * to.
 */
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widget.h"
#include "game/camera/AdjustAtMinDistance.h"
#include "game/camera/DisplayCameraTimeInfo.h"

#include <gtest/gtest.h>

#include <ctime>

namespace openmoto {
namespace {

using Side = engine::ui::Widget::Side;

// std::tm counts years from 1900 and months from 0, so month 2 must print as 03. Single digits are
// padded to two places, and hour 23 shows that the clock runs to 24 hours.
TEST(DisplayCameraTimeInfo, PrintsDayMonthYearOverTheTimeOfDay) {
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;  // March
    local.tm_mday = 5;
    local.tm_hour = 7;
    local.tm_min = 8;
    local.tm_sec = 9;
    EXPECT_EQ(DisplayCameraTimeInfo::Format(local), "05/03/2024\n07:08:09");
    local.tm_hour = 23;
    EXPECT_EQ(DisplayCameraTimeInfo::Format(local), "05/03/2024\n23:08:09");
}

/// A 200 × 100 target centred at the origin and a 100 × 50 widget to its right, whose left
/// side is anchored to a fixed point.
class HudSpacing : public testing::Test {
protected:
    // Places the widget by its centre. At 100 wide its left edge is at selfX - 50, and the anchor
    // point is put exactly there, so the first anchor needs no offset.
    void Build(float selfX, float margin, AdjustAtMinDistance::Sides side) {
        engine::Node* targetNode = scene.CreateNode("Target");
        target = targetNode->AddComponent<engine::ui::Widget>();
        target->SetSize(200.0f, 100.0f);
        anchorPoint = scene.CreateNode("AnchorPoint");
        anchorPoint->SetPosition(engine::Vec3(selfX - 50.0f, 0.0f, 0.0f));
        selfNode = scene.CreateNode("Self");
        // Kept inactive while it is wired; otherwise the component would wake before its target,
        // margin and side are set.
        selfNode->SetActive(false);
        selfNode->SetPosition(engine::Vec3(selfX, 0.0f, 0.0f));
        self = selfNode->AddComponent<engine::ui::Widget>();
        self->SetSize(100.0f, 50.0f);
        self->SetAnchor(Side::Left, anchorPoint, 0.0f, 0.0f);
        auto* spacing = selfNode->AddComponent<AdjustAtMinDistance>();
        spacing->TargetWidget = target;
        spacing->MarginDistance = margin;
        spacing->SelfSideToAdjust = side;
        selfNode->SetActive(true);  // wakes: checks at creation
    }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::ui::Widget* target = nullptr;
    engine::ui::Widget* self = nullptr;
    engine::Node* selfNode = nullptr;
    engine::Node* anchorPoint = nullptr;
};

// The edge at 80 is 20 inside the target, not 20 clear of it. The new anchor is the target's right
// side, relative 1, plus the margin, which puts the edge at 120.
TEST_F(HudSpacing, ALeftSideInsideTheMarginIsAnchoredClearOfTheTarget) {
    Build(130.0f, 20.0f,
          AdjustAtMinDistance::Sides::Left);  // left edge at 80, target's right at 100
    const engine::ui::Widget::Anchor& anchor = self->GetAnchor(Side::Left);
    EXPECT_EQ(anchor.target.Get(), &target->GetNode());
    EXPECT_FLOAT_EQ(anchor.relative, 1.0f);
    EXPECT_FLOAT_EQ(anchor.absolute, 20.0f);
}

// The gap is 150 - 100 = 50, more than the margin of 20, so nothing is re-anchored.
TEST_F(HudSpacing, ALeftSideAlreadyClearKeepsItsAnchor) {
    Build(200.0f, 20.0f, AdjustAtMinDistance::Sides::Left);  // left edge at 150
    EXPECT_EQ(self->GetAnchor(Side::Left).target.Get(), anchorPoint);
}

TEST_F(HudSpacing, AWidgetGrownBeyondItsFirstSizeGetsItsFirstAnchorBack) {
    Build(130.0f, 20.0f, AdjustAtMinDistance::Sides::Left);
    // The height goes from 50 to 80, beyond the size at creation. The recheck is asked for by hand
    // and must put back both the first anchor node and its offset of 0.
    self->SetHeight(80.0f);
    selfNode->GetComponent<AdjustAtMinDistance>()->UpdateDistance();
    const engine::ui::Widget::Anchor& anchor = self->GetAnchor(Side::Left);
    EXPECT_EQ(anchor.target.Get(), anchorPoint);
    EXPECT_FLOAT_EQ(anchor.absolute, 0.0f);
}

}  // namespace
}  // namespace openmoto
