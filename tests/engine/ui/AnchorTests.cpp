/*
 * Checks how widgets take position and size from anchors, each of which ties one side to a
 * fraction of a target's extent plus an offset in units. The tests set anchors, call for an update
 * and compare the resulting edges in the parent's space. Anchors read the target's present
 * rectangle, so where one widget is anchored to another, the target is updated first. Further
 * cases cover collapsed widths, sides without anchors, a fixed aspect ratio, screen resizes,
 * clipping panels and destroyed targets.
 */
#include "UiFixture.h"

#include "engine/ui/Panel.h"

#include <glm/vec4.hpp>

namespace engine::ui::testing {
namespace {

using Side = Widget::Side;

// Returns left, bottom, right and top as x, y, z and w, so in the tests z is the right edge and w
// the top. The node's position is simply added, which holds as long as the widget is neither
// rotated nor scaled.
glm::vec4 EdgesInParent(const Widget& w) {
    const glm::vec4 r = w.GetLocalRect();
    const Vec3 p = w.GetNode().GetLocalPosition();
    return glm::vec4(p.x + r.x, p.y + r.y, p.x + r.z, p.y + r.w);
}

class AnchorTest : public UiTest {};

// The fuel bar: its right edge at fraction f of its container, 5 units in from it; the other
// sides follow the container with a 5 unit margin.
class FuelBarAnchor : public AnchorTest, public ::testing::WithParamInterface<float> {};

TEST_P(FuelBarAnchor, RightEdgeSitsAtTheFractionOfTheContainerMinusFive) {
    const float f = GetParam();
    // The container sits away from the origin on purpose. The bar is its child, so this position
    // must not appear in the bar's edges.
    Widget* container = AddWidget("Fuel", nullptr, Vec2(300.0f, 200.0f), Vec2(400.0f, 40.0f));
    Widget* bar = AddWidget("Bar", &container->GetNode(), Vec2(0.0f), Vec2(10.0f));
    bar->SetAnchor(Side::Left, &container->GetNode(), 0.0f, 5.0f);
    bar->SetAnchor(Side::Bottom, &container->GetNode(), 0.0f, 5.0f);
    bar->SetAnchor(Side::Top, &container->GetNode(), 1.0f, -5.0f);
    bar->SetAnchor(Side::Right, &container->GetNode(), f, -5.0f);
    bar->UpdateAnchors();

    // The container spans -200..200 around its centre in its own space.
    const glm::vec4 e = EdgesInParent(*bar);
    // For f = 0.5 the right edge is -200 + 200 - 5 = -5. With the left edge at -195 the width is
    // 190, which equals 400 * 0.5 - 10.
    EXPECT_FLOAT_EQ(e.z, -200.0f + 400.0f * f - 5.0f);
    EXPECT_FLOAT_EQ(e.x, -195.0f);
    EXPECT_FLOAT_EQ(e.y, -15.0f);
    EXPECT_FLOAT_EQ(e.w, 15.0f);
    EXPECT_NEAR(bar->GetWidth(), 400.0f * f - 10.0f, 1e-4f);
}

// The smallest fraction is the limit case: 400 * 0.025 = 10 is used up by the two margins, so the
// width is exactly 0.
INSTANTIATE_TEST_SUITE_P(Fractions, FuelBarAnchor, ::testing::Values(1.0f, 0.5f, 0.25f, 0.025f));

TEST_F(AnchorTest, AnAlmostEmptyTankCollapsesTheBarInsteadOfTurningItInsideOut) {
    Widget* container = AddWidget("Fuel", nullptr, Vec2(0.0f), Vec2(400.0f, 40.0f));
    Widget* bar = AddWidget("Bar", &container->GetNode(), Vec2(0.0f), Vec2(10.0f));
    bar->SetAnchor(Side::Left, &container->GetNode(), 0.0f, 5.0f);
    // Both fractions put the right edge left of the left one at -195: 0.0125 gives -200 and 0
    // gives -205. The width would be -5 and -10, and must stop at 0.
    for (float f : {0.0125f, 0.0f}) {
        bar->SetAnchor(Side::Right, &container->GetNode(), f, -5.0f);
        bar->UpdateAnchors();
        EXPECT_FLOAT_EQ(bar->GetWidth(), 0.0f) << f;
    }
}

TEST_F(AnchorTest, UnanchoredSidesStayWhereTheyWere) {
    Widget* target = AddWidget("Target", nullptr, Vec2(0.0f), Vec2(200.0f, 100.0f));
    Widget* w = AddWidget("W", nullptr, Vec2(-300.0f, 50.0f), Vec2(60.0f, 30.0f));
    // The target's left edge is at -100, so the anchored side goes to -110. The widget spanned
    // -330 to -270 before; as its left edge stays, it grows to 220 units wide instead of moving.
    w->SetAnchor(Side::Right, &target->GetNode(), 0.0f, -10.0f);
    w->UpdateAnchors();
    const glm::vec4 e = EdgesInParent(*w);
    EXPECT_FLOAT_EQ(e.x, -330.0f);  // left edge kept
    EXPECT_FLOAT_EQ(e.z, -110.0f);  // right edge 10 units left of the target
    EXPECT_FLOAT_EQ(e.y, 35.0f);
    EXPECT_FLOAT_EQ(e.w, 65.0f);
}

TEST_F(AnchorTest, LaterPagesSitDirectlyRightOfThePreviousOne) {
    Widget* container = AddWidget("Pages", nullptr, Vec2(0.0f, 20.0f), Vec2(800.0f, 300.0f));
    Widget* first = AddWidget("Page1", nullptr, Vec2(0.0f), Vec2(1.0f));
    // The fractions are given as left, bottom, right and top. The page fills the full width and,
    // vertically, about 21% to 84% of the container.
    first->SetAnchors(&container->GetNode(), 0.0f, 0.2133333f, 1.0f, 0.8399999f);
    first->UpdateAnchors();
    Widget* second = AddWidget("Page2", nullptr, Vec2(0.0f), Vec2(1.0f));
    // Fractions beyond 1 reach past the target: from 1 to 2 means starting at the first page's
    // right edge, 400, and ending one page width later, at 1200.
    second->SetAnchors(&first->GetNode(), 1.0f, 0.0f, 2.0f, 1.0f);
    second->UpdateAnchors();

    const glm::vec4 a = EdgesInParent(*first);
    const glm::vec4 b = EdgesInParent(*second);
    EXPECT_NEAR(a.x, -400.0f, 1e-3f);
    EXPECT_NEAR(a.y, 20.0f - 150.0f + 300.0f * 0.2133333f, 1e-3f);
    EXPECT_NEAR(b.x, a.z, 1e-3f);
    EXPECT_NEAR(b.z - b.x, a.z - a.x, 1e-3f);
    EXPECT_NEAR(b.y, a.y, 1e-3f);
    EXPECT_NEAR(b.w, a.w, 1e-3f);
}

TEST_F(AnchorTest, PageDotTakesItsWidthFromItsHeightAndTheRingSurroundsIt) {
    Widget* dots = AddWidget("Dots", nullptr, Vec2(0.0f, -300.0f), Vec2(600.0f, 50.0f));
    // Both horizontal edges at the middle plus an offset; the width follows the height.
    Widget* dot = AddWidget("Dot", nullptr, Vec2(0.0f), Vec2(1.0f));
    dot->SetAspectRatio(Widget::AspectRatio::BasedOnHeight, 1.0f);
    // Both sides land on x = 25, so the anchors alone would give no width. The aspect ratio
    // supplies it from the height, 50 * 0.28 = 14, spread evenly around 25.
    dot->SetAnchor(Side::Left, &dots->GetNode(), 0.5f, 25.0f);
    dot->SetAnchor(Side::Right, &dots->GetNode(), 0.5f, 25.0f);
    dot->SetAnchor(Side::Bottom, &dots->GetNode(), 0.3599997f, 0.0f);
    dot->SetAnchor(Side::Top, &dots->GetNode(), 0.6399994f, 0.0f);
    dot->UpdateAnchors();
    EXPECT_NEAR(dot->GetHeight(), 50.0f * (0.6399994f - 0.3599997f), 1e-3f);
    EXPECT_NEAR(dot->GetWidth(), dot->GetHeight(), 1e-4f);
    EXPECT_NEAR(dot->GetNode().GetLocalPosition().x, 25.0f, 1e-4f);

    Widget* ring = AddWidget("Ring", nullptr, Vec2(0.0f), Vec2(1.0f));
    // The ring reaches 0.571 of the dot's size beyond each side, 1 + 2 * 0.571 = 2.142 times the
    // size in all, or about 30 units. Equal overhang on opposite sides keeps both centres
    // together.
    ring->SetAnchors(&dot->GetNode(), -0.571f, -0.571f, 1.571f, 1.571f);
    ring->UpdateAnchors();
    EXPECT_NEAR(ring->GetWidth(), dot->GetWidth() * 2.142f, 1e-3f);
    EXPECT_NEAR(ring->GetNode().GetLocalPosition().x, dot->GetNode().GetLocalPosition().x, 1e-3f);
    EXPECT_NEAR(ring->GetNode().GetLocalPosition().y, dot->GetNode().GetLocalPosition().y, 1e-3f);
}

TEST_F(AnchorTest, AnchorsToTheScreenFollowAResize) {
    Widget* corner = AddWidget("Corner", nullptr, Vec2(0.0f), Vec2(100.0f, 40.0f));
    corner->SetAnchor(Side::Right, rootNode, 1.0f, -20.0f);
    corner->SetAnchor(Side::Left, rootNode, 1.0f, -120.0f);
    corner->SetAnchor(Side::Top, rootNode, 1.0f, -10.0f);
    corner->SetAnchor(Side::Bottom, rootNode, 1.0f, -50.0f);
    corner->UpdateAnchors();
    EXPECT_FLOAT_EQ(EdgesInParent(*corner).z, 640.0f - 20.0f);

    // The interface keeps 720 units of height, so a wider screen adds units sideways.
    ui.SetScreenSize(1920, 720);
    // The edges below are read without another call to update the anchors, so the resize itself
    // has to move the widget.
    EXPECT_FLOAT_EQ(root->GetSize().x, 1920.0f);
    EXPECT_FLOAT_EQ(EdgesInParent(*corner).z, 960.0f - 20.0f);
    // Twice the pixels in both directions doubles the pixel scale and leaves 1280 by 720 units, so
    // the right edge returns to 620 and the top is at 350.
    ui.SetScreenSize(2560, 1440);
    EXPECT_FLOAT_EQ(root->GetPixelScale(), 2.0f);
    EXPECT_FLOAT_EQ(EdgesInParent(*corner).z, 640.0f - 20.0f);
    EXPECT_FLOAT_EQ(EdgesInParent(*corner).w, 360.0f - 10.0f);
}

TEST_F(AnchorTest, ClippingPanelTargetsItsClipArea) {
    Node* panelNode = scene.CreateNode("Panel", rootNode);
    panelNode->SetLocalPosition(Vec3(100.0f, 0.0f, 0.0f));
    Panel* panel = panelNode->AddComponent<Panel>();
    // The region holds a centre and a size. The fill widget is a child of the panel, so it ends up
    // at 0 in the panel's space although the panel itself stands at 100.
    panel->SetClipRegion(glm::vec4(0.0f, 0.0f, 300.0f, 200.0f));
    Widget* fill = AddWidget("Fill", panelNode, Vec2(0.0f), Vec2(1.0f));
    fill->SetAnchors(panelNode, 0.0f, 0.0f, 1.0f, 1.0f);
    fill->UpdateAnchors();
    EXPECT_FLOAT_EQ(fill->GetWidth(), 300.0f);
    EXPECT_FLOAT_EQ(fill->GetHeight(), 200.0f);
    EXPECT_FLOAT_EQ(fill->GetNode().GetLocalPosition().x, 0.0f);
}

TEST_F(AnchorTest, AnchorsAreAppliedWhenTheWidgetIsEnabledAndADestroyedTargetIsIgnored) {
    Widget* target = AddWidget("Target", nullptr, Vec2(100.0f, 0.0f), Vec2(50.0f));
    Widget* w = AddWidget("W", nullptr, Vec2(0.0f), Vec2(10.0f));
    w->SetAnchors(&target->GetNode(), 0.0f, 0.0f, 1.0f, 1.0f);
    // Switching the widget off and on takes the place of an explicit update here; enabling must
    // apply the anchors by itself.
    w->SetEnabled(false);
    w->SetEnabled(true);
    EXPECT_FLOAT_EQ(w->GetWidth(), 50.0f);
    EXPECT_FLOAT_EQ(w->GetNode().GetLocalPosition().x, 100.0f);

    scene.Destroy(&target->GetNode());
    Step();
    // If the anchors still used the destroyed target, the update would set the width back to 50.
    // Keeping 20 shows that they no longer have any effect.
    w->SetWidth(20.0f);
    w->UpdateAnchors();
    EXPECT_FLOAT_EQ(w->GetWidth(), 20.0f);
}

}  // namespace
}  // namespace engine::ui::testing
