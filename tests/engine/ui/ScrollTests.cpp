#include "UiFixture.h"

#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"

#include <limits>

namespace engine::ui::testing {
namespace {

// A clipped 400-wide strip with four 400-wide pages side by side, page 1 centred.
class ScrollTest : public UiTest {
protected:
    ScrollTest() {
        Node* scrollNode = scene.CreateNode("Scroll", rootNode);
        Panel* panel = scrollNode->AddComponent<Panel>();
        panel->SetClipRegion(glm::vec4(0.0f, 0.0f, 400.0f, 200.0f));
        view = scrollNode->AddComponent<ScrollView>();
        Node* container = scene.CreateNode("Pages", scrollNode);
        centring = container->AddComponent<CenterOnChild>();
        for (int i = 0; i < 4; ++i) {
            Widget* page =
                AddWidget("Page" + std::to_string(i), container,
                          Vec2(400.0f * static_cast<float>(i), 0.0f), Vec2(400.0f, 200.0f));
            page->SetRaycastTarget(true);
            pages.push_back(&page->GetNode());
        }
        centring->onCenter.push_back([this](Node* page) { centred.push_back(page); });
        centring->onFinished.push_back([this] { ++finished; });
        Step();
    }

    /// Horizontal offset of the content (0: page 0 centred, -400: page 1 ...).
    float Offset() const { return view->GetNode().GetLocalPosition().x; }

    ScrollView* view = nullptr;
    CenterOnChild* centring = nullptr;
    std::vector<Node*> pages;
    std::vector<Node*> centred;
    int finished = 0;
};

TEST_F(ScrollTest, TheLargestStrengthJumpsInOneFrame) {
    centring->springStrength = std::numeric_limits<float>::max();
    centring->CenterOn(pages[2]);
    centring->springStrength = 8.0f;
    ASSERT_EQ(centred.size(), 1u);  // announced at once
    EXPECT_EQ(centred[0], pages[2]);
    EXPECT_EQ(finished, 0);
    Step();
    EXPECT_FLOAT_EQ(Offset(), -800.0f);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(centring->GetCenteredObject(), pages[2]);
    // The clip area stays where it was on the screen.
    EXPECT_FLOAT_EQ(view->GetPanel()->GetClipOffset().x, 800.0f);
}

TEST_F(ScrollTest, ANormalSpringGlidesAndReportsTheArrivalOnce) {
    centring->CenterOn(pages[1]);
    Step();
    EXPECT_LT(Offset(), 0.0f);
    EXPECT_GT(Offset(), -400.0f);
    EXPECT_EQ(finished, 0);
    Steps(240);
    EXPECT_FLOAT_EQ(Offset(), -400.0f);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(centred, (std::vector<Node*>{pages[1]}));
}

TEST_F(ScrollTest, ASwipeDragsTheContentAndSnapsToTheNearestPage) {
    // Drag from the right to the left by 260 units in slow steps (no throw).
    Down(Vec2(100.0f, 0.0f));
    for (int i = 1; i <= 13; ++i) {
        Move(Vec2(100.0f - 20.0f * static_cast<float>(i), 0.0f));
        Steps(6);
    }
    EXPECT_NEAR(Offset(), -260.0f, 1e-3f);
    Steps(12);
    Up(Vec2(-160.0f, 0.0f));
    Step();
    ASSERT_FALSE(centred.empty());
    EXPECT_EQ(centred.back(), pages[1]);
    Steps(240);
    EXPECT_FLOAT_EQ(Offset(), -400.0f);
    EXPECT_EQ(finished, 1);
}

TEST_F(ScrollTest, PagesOutsideTheClipAreaCannotBeHit) {
    // Page 1 lies right of the clip area until it is scrolled in.
    const Vec2 pageOneCentre = Pixel(Vec2(400.0f, 0.0f));
    EXPECT_EQ(ui.HitTest(pageOneCentre), nullptr);
    EXPECT_EQ(&ui.HitTest(Pixel(Vec2(0.0f)))->GetNode(), pages[0]);
    centring->springStrength = std::numeric_limits<float>::max();
    centring->CenterOn(pages[1]);
    Step();
    EXPECT_EQ(&ui.HitTest(Pixel(Vec2(0.0f)))->GetNode(), pages[1]);
}

}  // namespace
}  // namespace engine::ui::testing
