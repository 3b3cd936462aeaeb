/*
 * Builds the shared interface pieces on top of the engine's nodes, sprites and labels. Each
 * builder creates a named child node under the given parent, adds and styles a component on it,
 * and returns pointers so that the caller can restyle or place it. The two button builders share
 * one face helper and draw their text one depth step above it. Placement is a separate step: the
 * anchor helpers tie widget edges to fractions of a target plus offsets in units, with y growing
 * upwards.
 */
#include "game/ui/UiParts.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Widget.h"

#include <algorithm>

namespace openmoto::uiparts {

using engine::Node;
using engine::ui::Label;
using engine::ui::Sprite;
using engine::ui::TextAlignment;
using engine::ui::Widget;
using Side = Widget::Side;

// Offsets are added to the target's edge, so the right and top edges need a negated inset to move
// inwards. With inset 10 on a target 400 wide, the sides land at 10 and 390.
void AnchorFill(Widget& widget, Node* target, float inset) {
    widget.SetAnchor(Side::Left, target, 0.0f, inset);
    widget.SetAnchor(Side::Right, target, 1.0f, -inset);
    widget.SetAnchor(Side::Bottom, target, 0.0f, inset);
    widget.SetAnchor(Side::Top, target, 1.0f, -inset);
}

// Opposite edges share the same fraction, which cancels the target's size out of the result: width
// 360 at relX 0.5 always spans -180 to +180 around the target's middle.
void AnchorBox(Widget& widget, Node* target, float relX, float relY, float width, float height,
               float offsetX, float offsetY) {
    widget.SetAnchor(Side::Left, target, relX, offsetX - width * 0.5f);
    widget.SetAnchor(Side::Right, target, relX, offsetX + width * 0.5f);
    widget.SetAnchor(Side::Bottom, target, relY, offsetY - height * 0.5f);
    widget.SetAnchor(Side::Top, target, relY, offsetY + height * 0.5f);
}

// No box is set here, so a caller that needs shrinking or a fixed area must size or anchor the
// returned label itself.
Label* AddLabel(Node& parent, const char* name, const std::string& text, float size,
                const Color& colour, int depth) {
    Node* node = parent.GetScene().CreateNode(name, &parent);
    Label* label = node->AddComponent<Label>();
    label->SetFontSize(size);
    label->SetText(text);
    label->SetColor(colour);
    label->SetAlignment(TextAlignment::Center);
    label->SetDepth(depth);
    return label;
}

Sprite* AddSprite(Node& parent, const char* name, const char* sprite, const Color& colour,
                  int depth) {
    Node* node = parent.GetScene().CreateNode(name, &parent);
    Sprite* back = node->AddComponent<Sprite>(sprite, Sprite::Type::Sliced);
    back->SetColor(colour);
    back->SetDepth(depth);
    return back;
}

namespace {

/// A button's tappable face, with its action when it has one.
Sprite* AddButtonFace(Node& node, const Color& colour,
                      std::optional<ButtonHandler::ButtonType> action, float width, float height,
                      int depth) {
    Sprite* back = node.AddComponent<Sprite>("Button", Sprite::Type::Sliced);
    back->SetColor(colour);
    back->SetSize(width, height);
    back->SetDepth(depth);
    // The face is marked as the raycast target whether or not an action follows, because a caller
    // that passes none attaches its own pointer handler to this node.
    back->SetRaycastTarget(true);
    if (action) {
        node.AddComponent<ButtonHandler>(ButtonHandler::EventType::OnClick, *action);
    }
    return back;
}

}  // namespace

Button AddButton(Node& parent, const char* name, const std::string& caption, const Color& colour,
                 std::optional<ButtonHandler::ButtonType> action, float width, float height,
                 int depth) {
    Node* node = parent.GetScene().CreateNode(name, &parent);
    Sprite* back = AddButtonFace(*node, colour, action, width, height, depth);
    // Text size follows the button's height: 84 units high gives a font size of about 35.3.
    Label* label = AddLabel(*node, "Caption", "[b]" + caption + "[/b]", height * 0.42f,
                            kButtonTextColour, depth + 1);
    label->SetEffect(Label::Effect::Shadow, Color(0.0f, 0.0f, 0.0f, 0.45f), 1.5f);
    // One line high: a long caption shrinks rather than wrapping a lone mark onto a line.
    label->SetOverflow(Label::Overflow::ShrinkContent);
    // Leaves 12 units free on either side and allows 1.4 font sizes of height; a 360 by 84 button
    // gets a text box of 336 by about 49.4.
    label->SetSize(width - 24.0f, height * 0.42f * 1.4f);
    // The button's face sits a little above its centre (the lower rim is its shadow).
    node->Find("Caption")->SetLocalPosition(engine::Vec3(0.0f, 2.0f, 0.0f));
    return Button{node, back, label};
}

Button AddCardButton(Node& parent, const char* name, const std::string& title,
                     const std::string& detail, const Color& colour,
                     std::optional<ButtonHandler::ButtonType> action, float width, float height,
                     int depth, const char* icon) {
    Node* node = parent.GetScene().CreateNode(name, &parent);
    Sprite* back = AddButtonFace(*node, colour, action, width, height, depth);
    // The first character is read without a null check, so "no icon" must be passed as an empty
    // string, never as null.
    const bool hasIcon = icon[0] != '\0';
    // Half the card's height up to a cap: a card 160 high gets an 80-unit icon, one 240 high gets
    // 96 instead of 120.
    const float iconSize = std::min(height * 0.5f, 96.0f);
    // Left margin, icon and gap add up to where the text starts, so an 80-unit icon puts it at
    // 126.
    const float textLeft = hasIcon ? 28.0f + iconSize + 18.0f : 24.0f;
    if (hasIcon) {
        Node* iconNode = node->GetScene().CreateNode("Icon", node);
        auto* picture = iconNode->AddComponent<Sprite>(icon);
        picture->SetColor(Color(1.0f, 1.0f, 1.0f, 0.92f));
        picture->SetDepth(depth + 1);
        // Both side anchors use fraction 0, which keeps the icon at its own width however wide the
        // card becomes.
        picture->SetAnchor(Side::Left, node, 0.0f, 28.0f);
        picture->SetAnchor(Side::Right, node, 0.0f, 28.0f + iconSize);
        picture->SetAnchor(Side::Bottom, node, 0.5f, -iconSize * 0.5f + 4.0f);
        picture->SetAnchor(Side::Top, node, 0.5f, iconSize * 0.5f + 4.0f);
    }
    const TextAlignment align = hasIcon ? TextAlignment::Left : TextAlignment::Center;
    Label* caption =
        AddLabel(*node, "Caption", "[b]" + title + "[/b]", 40.0f, kButtonTextColour, depth + 1);
    caption->SetAlignment(align);
    caption->SetEffect(Label::Effect::Shadow, Color(0.0f, 0.0f, 0.0f, 0.5f), 2.0f);
    caption->SetOverflow(Label::Overflow::ShrinkContent);
    caption->SetAnchor(Side::Left, node, 0.0f, textLeft);
    caption->SetAnchor(Side::Right, node, 1.0f, -24.0f);
    // The title takes the upper half and the detail the lower one. On a card 160 high the title
    // spans 84 to 142 and the detail 20 to 78, so they cannot overlap.
    caption->SetAnchor(Side::Top, node, 1.0f, -18.0f);
    caption->SetAnchor(Side::Bottom, node, 0.5f, 4.0f);
    Label* text =
        AddLabel(*node, "Detail", detail, 24.0f, Color(1.0f, 1.0f, 1.0f, 0.9f), depth + 1);
    text->SetAlignment(align);
    text->SetLineSpacing(4.0f);
    text->SetOverflow(Label::Overflow::ShrinkContent);
    text->SetAnchor(Side::Left, node, 0.0f, textLeft);
    text->SetAnchor(Side::Right, node, 1.0f, -24.0f);
    text->SetAnchor(Side::Top, node, 0.5f, -2.0f);
    text->SetAnchor(Side::Bottom, node, 0.0f, 20.0f);
    // Only the title label is handed back; the detail text has to be reached through the node.
    return Button{node, back, caption};
}

void AddButtonColumn(Node& screen, std::initializer_list<MenuEntry> entries, float centreY) {
    constexpr float kWidth = kColumnButtonWidth;
    constexpr float kHeight = kColumnButtonHeight;
    constexpr float kGap = kColumnGap;
    const float count = static_cast<float>(entries.size());
    // Centre of the topmost button relative to the column's middle. Three buttons step by 84 + 22
    // = 106, so they sit at 106, 0 and -106. An empty list simply skips the loop.
    float y = (count - 1.0f) * (kHeight + kGap) * 0.5f;
    for (const MenuEntry& entry : entries) {
        Button button = AddButton(screen, entry.name, entry.caption, entry.colour, entry.action,
                                  kWidth, kHeight, 2);
        // AddButton sizes the button but does not place it; these anchors fix it to the screen,
        // with y as the distance from the column's centre.
        AnchorBox(*button.back, &screen, 0.5f, centreY, kWidth, kHeight, 0.0f, y);
        y -= kHeight + kGap;
    }
}

}  // namespace openmoto::uiparts
