/*
 * Checks text layout and the widgets that draw text and pictures. The layout cases call LayoutText
 * with a null font and compare lines and pen positions with numbers worked out by hand, so they
 * need no scene. The label cases measure real glyphs, and LabelTest skips them when there is no
 * default font. Drawing is checked either through the quads that a widget puts out in Fill, or
 * through the vertices that BuildOverlay gathers from the whole scene into a DrawList2D.
 */
#include "UiFixture.h"

#include "engine/log/Log.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/TextureWidget.h"

#include <set>

namespace engine::ui::testing {
namespace {

// Without a font the layout uses fixed rough metrics: Latin 0.55 em, CJK 1 em, which keeps
// these cases independent of the installed font.
std::vector<std::u32string> Lines(std::string_view markup, float maxWidth) {
    const TextLayout layout =
        LayoutText(ParseMarkup(markup), nullptr, 20.0f, maxWidth, TextAlignment::Left);
    // One string per laid-out line is made up front, so a line without glyphs would still show as
    // an empty string. Each glyph's line index must stay below this count.
    std::vector<std::u32string> lines(static_cast<size_t>(layout.GetLineCount()));
    for (const LaidGlyph& g : layout.glyphs) {
        lines[static_cast<size_t>(g.line)].push_back(g.code);
    }
    return lines;
}

TEST(TextLayout, WrapsAtSpacesAndDropsTheSpaceAtTheBreak) {
    // 11 units per Latin letter at size 20: "aaaa bbbb" is 99 wide.
    EXPECT_EQ(Lines("aaaa bbbb", 60.0f), (std::vector<std::u32string>{U"aaaa", U"bbbb"}));
    // A width of 0 means no limit, so the 99 units stay on one line and keep their space.
    EXPECT_EQ(Lines("aaaa bbbb", 0.0f), (std::vector<std::u32string>{U"aaaa bbbb"}));
}

TEST(TextLayout, ChineseBreaksBetweenAnyCharacters) {
    // Each character is 20 units wide: three take 60, and a fourth would reach 80, past the limit
    // of 70.
    EXPECT_EQ(Lines("不要离得太远", 70.0f), (std::vector<std::u32string>{U"不要离", U"得太远"}));
}

TEST(TextLayout, AWordWiderThanTheLineIsCut) {
    // Four letters take 44 units and a fifth would make 55, so the word is split there although it
    // has no space to break at.
    EXPECT_EQ(Lines("abcdefgh", 50.0f), (std::vector<std::u32string>{U"abcd", U"efgh"}));
}

TEST(TextLayout, LineBreaksAndAlignment) {
    const TextLayout layout =
        LayoutText(ParseMarkup("ab\nabcd"), nullptr, 20.0f, 100.0f, TextAlignment::Center);
    ASSERT_EQ(layout.GetLineCount(), 2);
    // "ab" is 22 wide and starts at 39 when centred in 100; "abcd" is 44 wide and starts at 28.
    EXPECT_FLOAT_EQ(layout.glyphs[0].pen.x, (100.0f - 22.0f) * 0.5f);
    // Index 2 is read as the first letter of the second line, so the line break must not take up a
    // glyph of its own.
    EXPECT_FLOAT_EQ(layout.glyphs[2].pen.x, (100.0f - 44.0f) * 0.5f);
    EXPECT_GT(layout.glyphs[2].pen.y, layout.glyphs[0].pen.y);
    const TextLayout right =
        LayoutText(ParseMarkup("ab"), nullptr, 20.0f, 100.0f, TextAlignment::Right);
    EXPECT_FLOAT_EQ(right.glyphs[0].pen.x, 100.0f - 22.0f);
}

TEST(TextLayout, SuperscriptIsSmallerAndRaised) {
    const TextLayout layout =
        LayoutText(ParseMarkup("a[sup]b[/sup]"), nullptr, 20.0f, 0.0f, TextAlignment::Left);
    // The tags must leave no glyphs behind. A wrong count stops the test here, because the lines
    // below index both entries.
    ASSERT_EQ(layout.glyphs.size(), 2u);
    EXPECT_LT(layout.glyphs[1].size, layout.glyphs[0].size);
    EXPECT_LT(layout.glyphs[1].pen.y, layout.glyphs[0].pen.y);  // y grows downward
}

class LabelTest : public UiTest {
protected:
    // Skipping in SetUp keeps the test body from running, so the cases can use the default font
    // without a null check.
    void SetUp() override {
        if (ui.GetDefaultFont() == nullptr) {
            GTEST_SKIP() << "no font installed (tools/setup-deps.sh installs fonts-wqy-microhei)";
        }
    }
};

TEST_F(LabelTest, TheSystemFontHasChineseGlyphs) {
    Font* font = ui.GetDefaultFont();
    EXPECT_TRUE(font->HasGlyph(U'速'));
    EXPECT_TRUE(font->HasGlyph(U'A'));
    // Only the order of the two advances is compared, since their exact values depend on the
    // installed font.
    EXPECT_GT(font->GetAdvance(U'速', 24.0f), font->GetAdvance(U'i', 24.0f));
}

TEST_F(LabelTest, ResizeFreelyTakesTheTextsSizeAndWrappingKeepsTheWidth) {
    Label* free = AddWidget<Label>("Free", nullptr, Vec2(0.0f), Vec2(10.0f));
    free->SetText("速度: 88 公里每小时");
    // The result is dropped on purpose: the call brings the layout up to date before the width is
    // read.
    free->GetLayout();
    EXPECT_NEAR(free->GetWidth(), free->GetPrintedSize().x, 1e-3f);
    // The label was created 10 wide, so a width above 150 shows that it grew with its text.
    EXPECT_GT(free->GetWidth(), 150.0f);

    Label* wrapped = AddWidget<Label>("Wrapped", nullptr, Vec2(0.0f), Vec2(100.0f, 10.0f));
    // In this mode the width of 100 is the wrapping limit and only the height follows the text.
    wrapped->SetOverflow(Label::Overflow::ResizeHeight);
    wrapped->SetText("不要离得太远 目标车辆! 让幽灵计保持在中间");
    // A lower bound, because the exact number of lines depends on the font's advances.
    EXPECT_GE(wrapped->GetLayout().GetLineCount(), 3);
    EXPECT_FLOAT_EQ(wrapped->GetWidth(), 100.0f);
    EXPECT_NEAR(wrapped->GetHeight(), wrapped->GetPrintedSize().y, 1e-3f);
    EXPECT_LE(wrapped->GetPrintedSize().x, 100.0f + 1e-3f);
}

TEST_F(LabelTest, SpansColourTheirGlyphsAndKeepTheLabelsAlpha) {
    Node* panelNode = scene.CreateNode("Panel", rootNode);
    panelNode->AddComponent<Panel>()->SetAlpha(0.5f);
    Label* label = AddWidget<Label>("Label", panelNode, Vec2(0.0f), Vec2(10.0f));
    label->SetColor(Color(0.2f, 0.4f, 0.6f, 0.8f));
    // Each [-] closes the innermost colour: d falls back to the red around the green span, and e
    // to the label's own colour.
    label->SetText("a[FF0000]b[00FF00]c[-]d[-]e");

    render::DrawList2D list;
    ui.BuildOverlay(list, 1280, 720);
    // Five letters with four vertices each; the tags draw nothing.
    ASSERT_EQ(list.vertices.size(), 5u * 4u);
    std::vector<Color> colors;
    // Steps of four pick the first vertex of each letter.
    for (size_t i = 0; i < list.vertices.size(); i += 4) {
        colors.push_back(list.vertices[i].color);
    }
    // A span replaces red, green and blue only. Alpha stays the label's 0.8 times the panel's 0.5,
    // which is 0.4 for coloured and plain letters alike.
    const float alpha = 0.8f * 0.5f;
    EXPECT_EQ(colors[0], Color(0.2f, 0.4f, 0.6f, alpha));
    EXPECT_EQ(colors[1], Color(1.0f, 0.0f, 0.0f, alpha));
    EXPECT_EQ(colors[2], Color(0.0f, 1.0f, 0.0f, alpha));
    EXPECT_EQ(colors[3], Color(1.0f, 0.0f, 0.0f, alpha));
    EXPECT_EQ(colors[4], Color(0.2f, 0.4f, 0.6f, alpha));
    EXPECT_NE(list.commands.front().texture, nullptr);
}

TEST_F(LabelTest, BoldGlyphsAreDrawnThicker) {
    Font* font = ui.GetDefaultFont();
    const Glyph regular = font->GetGlyph(U'速', 32, false);
    const Glyph bold = font->GetGlyph(U'速', 32, true);
    // Makes sure there is a real glyph before the widths are compared.
    ASSERT_NE(regular.page, nullptr);
    EXPECT_GT(bold.width, regular.width);
}

TEST_F(LabelTest, HiddenOrTransparentWidgetsDrawNothing) {
    Label* label = AddWidget<Label>("Label", nullptr, Vec2(0.0f), Vec2(10.0f));
    label->SetText("x");
    label->SetAlpha(0.0f);
    render::DrawList2D list;
    ui.BuildOverlay(list, 1280, 720);
    EXPECT_TRUE(list.IsEmpty());
    label->SetAlpha(1.0f);
    // Alpha is back at 1 by now, so an empty list can only come from the inactive node.
    label->GetNode().SetActive(false);
    ui.BuildOverlay(list, 1280, 720);
    EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
}  // namespace engine::ui::testing

namespace engine::ui::testing {
namespace {

// Pictures need no font, so these cases also run where LabelTest skips its own.
class PictureTest : public UiTest {};

TEST_F(PictureTest, SlicedSpritesKeepTheirBordersAndUnknownNamesWarnOnce) {
    Sprite* panel = AddWidget<Sprite>("Panel", nullptr, Vec2(0.0f), Vec2(300.0f, 100.0f));
    panel->SetSpriteName("Panel");
    panel->SetType(Sprite::Type::Sliced);
    std::vector<UiQuad> quads;
    panel->Fill(quads, 1.0f);
    // Slicing cuts the sprite into three columns and three rows.
    ASSERT_EQ(quads.size(), 9u);
    // The bottom-left corner piece keeps the sprite's 20-pixel border.
    EXPECT_FLOAT_EQ(quads[0].corners[1].x - quads[0].corners[0].x, 20.0f);
    EXPECT_FLOAT_EQ(quads[0].corners[0].y - quads[0].corners[3].y, 20.0f);

    Sprite* missing = AddWidget<Sprite>("Missing", nullptr, Vec2(0.0f), Vec2(10.0f));
    missing->SetSpriteName("No Such Sprite");
    // The capture starts after the setup, so it counts only what the two builds below log.
    log::Capture capture;
    render::DrawList2D list;
    ui.BuildOverlay(list, 1280, 720);
    ui.BuildOverlay(list, 1280, 720);
    // Both builds meet the unknown name, but only the first may warn; otherwise the log would fill
    // up frame by frame.
    EXPECT_EQ(capture.Entries().size(), 1u);
}

TEST_F(PictureTest, TextureWidgetsShowTheirImageOrNothing) {
    TextureWidget* advert =
        AddWidget<TextureWidget>("Advert", nullptr, Vec2(0.0f), Vec2(200.0f, 100.0f));
    std::vector<UiQuad> quads;
    // Without a texture Fill must add nothing, and the list stays empty for the second call below.
    advert->Fill(quads, 1.0f);
    EXPECT_TRUE(quads.empty());
    auto texture = render::Texture::Create(render::Image(2, 2, Color::White()));
    advert->SetTexture(texture);
    // The rectangle is x, y, width and height: u starts at 0.5 and ends at 0.5 + 0.5 = 1, so
    // corner 0 gets (0.5, 0) and the opposite corner (1, 1).
    advert->SetUvRect(glm::vec4(0.5f, 0.0f, 0.5f, 1.0f));
    advert->Fill(quads, 1.0f);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].texture, texture.get());
    EXPECT_EQ(quads[0].uvs[0], Vec2(0.5f, 0.0f));
    EXPECT_EQ(quads[0].uvs[2], Vec2(1.0f, 1.0f));
}

}  // namespace
}  // namespace engine::ui::testing
