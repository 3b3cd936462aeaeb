/*
 * Builds the on-screen driving controls as nodes under the in-game screen and hands back pointers
 * to the parts other code has to show, hide or read. A constant table drives the six buttons: each
 * row picks a holder node, a picture and a grid cell counted from a bottom corner. The tilt hint,
 * controller legend and stick follow, sharing the bottom-left corner with the steering buttons, so
 * their visibility has to be switched rather than their places. One helper does the corner
 * placement and falls back to a bare size when there is no interface root to anchor to.
 */
#include "game/input/IngameControls.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"
#include "game/input/OnScreenJoystick.h"
#include "game/input/TiltHint.h"

#include <string>

namespace openmoto {

namespace {

using Side = engine::ui::Widget::Side;
using Type = VehicleAccelButtonHandler::Type;

constexpr float kButtonSize = 130.0f;
constexpr float kMargin = 40.0f;
constexpr float kGap = 30.0f;
constexpr float kButtonAlpha = 0.55f;

/// Which holder a driving button goes under.
enum class Group { Steering, Pedals, Lean };

// One row of the button table. Column and row are grid cells rather than distances; the builder
// turns them into offsets with the margin, button size and gap.
struct ButtonLayout {
    Type type;
    Group group;
    const char* nodeName;
    const char* sprite;
    const char* caption;  ///< empty: the sprite says it
    bool right;           ///< anchored to the right edge (else the left)
    int column;           ///< 0 nearest the edge
    int row;              ///< 0 nearest the bottom
};

// Each type may appear once, because its value is the index into IngameControls::Buttons, which
// has six slots; a new button needs both array sizes raised. Lean buttons use row 1, so their
// bottom edge lies at 40 + 130 + 30 = 200, above the pedals, whose top is at 170.
constexpr std::array<ButtonLayout, 6> kButtons{{
    {Type::Accelerator, Group::Pedals, "Accelerator", "Circle", "油门", true, 0, 0},
    {Type::Break, Group::Pedals, "Brake", "Circle", "刹车", true, 1, 0},
    {Type::LeftTurn, Group::Steering, "LeftTurn", "ArrowLeft", "", false, 0, 0},
    {Type::RightTurn, Group::Steering, "RightTurn", "ArrowRight", "", false, 1, 0},
    {Type::LeanForward, Group::Lean, "LeanForward", "Circle", "前倾", true, 1, 1},
    {Type::LeanBackward, Group::Lean, "LeanBackward", "Circle", "后仰", true, 0, 1},
}};

/// Pins a widget of `width` x `height` at `offset` from a bottom corner of `screen`.
void AnchorToCorner(engine::ui::Widget& widget, engine::Node* screen, bool right,
                    const engine::Vec2& offset, float width, float height) {
    // Without a root there is nothing to anchor to, so the widget keeps its node's position and
    // only gets its size.
    if (screen == nullptr) {
        widget.SetSize(width, height);
        return;
    }
    // Offsets from the right edge are negative. For the brake, in column 1, offset.x is 200 and
    // width 130, so its right side lies 200 and its left side 330 in from the screen's right edge.
    if (right) {
        widget.SetAnchor(Side::Right, screen, 1.0f, -offset.x);
        widget.SetAnchor(Side::Left, screen, 1.0f, -offset.x - width);
    } else {
        widget.SetAnchor(Side::Left, screen, 0.0f, offset.x);
        widget.SetAnchor(Side::Right, screen, 0.0f, offset.x + width);
    }
    widget.SetAnchor(Side::Bottom, screen, 0.0f, offset.y);
    widget.SetAnchor(Side::Top, screen, 0.0f, offset.y + height);
}

/// A dark plate with one line of text, pinned at the bottom-left where the steering buttons
/// are.
engine::ui::Label* AddBottomLeftPlate(engine::Node& parent, engine::Node* screen, const char* text,
                                      float width) {
    engine::Scene& scene = parent.GetScene();
    auto* plate =
        parent.AddComponent<engine::ui::Sprite>("Panel", engine::ui::Sprite::Type::Sliced);
    plate->SetColor(engine::Color(0.07f, 0.09f, 0.14f, 0.78f));
    AnchorToCorner(*plate, screen, false, engine::Vec2(kMargin), width, 72.0f);
    engine::Node* textNode = scene.CreateNode("Text", &parent);
    auto* label = textNode->AddComponent<engine::ui::Label>();
    label->SetText(text);
    label->SetFontSize(26.0f);
    label->SetOverflow(engine::ui::Label::Overflow::ShrinkContent);
    label->SetColor(engine::Color::White());
    label->SetDepth(1);
    // The text is inset 16 at the sides and 8 above and below, so a 290 x 72 plate leaves it 258 x
    // 56; longer text is handled by the ShrinkContent overflow.
    label->SetAnchor(Side::Left, &parent, 0.0f, 16.0f);
    label->SetAnchor(Side::Right, &parent, 1.0f, -16.0f);
    label->SetAnchor(Side::Bottom, &parent, 0.0f, 8.0f);
    label->SetAnchor(Side::Top, &parent, 1.0f, -8.0f);
    return label;
}

void BuildTiltHint(engine::Node& ingameScreen, engine::Node* screen, IngameControls& made) {
    engine::Scene& scene = ingameScreen.GetScene();
    made.TiltHint = scene.CreateNode("TiltHint", &ingameScreen);
    // The visible plate hangs on a child while the follower component sits on the parent, so
    // switching the child off leaves the node that carries the follower active.
    engine::Node* hint = scene.CreateNode("Hint", made.TiltHint);
    // The width is 2 * 130 + 30 = 290, exactly the span of the two steering buttons with their
    // gap, so the hint covers the same stretch of screen.
    AddBottomLeftPlate(*hint, screen, "[b]左右倾斜设备来转向[/b]", 2.0f * kButtonSize + kGap);
    auto* follower = made.TiltHint->AddComponent<TiltHint>();
    // The steering holder must already exist here, which is why the hint is built after the
    // buttons' containers.
    follower->SteeringButtons = made.ButtonControlsContainer;
    follower->Hint = hint;
}

void BuildControllerLegend(engine::Node& ingameScreen, engine::Node* screen, IngameControls& made) {
    made.ControllerLegend = ingameScreen.GetScene().CreateNode("ControllerLegend", &ingameScreen);
    AddBottomLeftPlate(*made.ControllerLegend, screen,
                       "[FFD23F]RT[-] 油门   [FFD23F]LT[-] 刹车   [FFD23F]Y[-] 视角   "
                       "[FFD23F]B[-] 警笛   [FFD23F]Back[-] 暂停",
                       560.0f);
    made.ControllerLegend->SetActive(false);
}

}  // namespace

IngameControls BuildIngameControls(engine::Node& ingameScreen) {
    engine::Scene& scene = ingameScreen.GetScene();
    auto* uiRoot = ingameScreen.GetComponentInParent<engine::ui::UiRoot>(true);
    // May stay null; the controls are then still created, but sized without being pinned to the
    // screen's corners.
    engine::Node* screen = uiRoot != nullptr ? &uiRoot->GetNode() : nullptr;

    IngameControls made;
    made.ButtonControlsContainer = scene.CreateNode("ButtonControls", &ingameScreen);
    made.LeanButtons = scene.CreateNode("LeanButtons", &ingameScreen);
    for (const ButtonLayout& layout : kButtons) {
        // Pedals get no holder of their own, so hiding the steering or the lean container leaves
        // them on screen.
        engine::Node* parent = layout.group == Group::Steering ? made.ButtonControlsContainer
                               : layout.group == Group::Lean   ? made.LeanButtons
                                                               : &ingameScreen;
        engine::Node* node = scene.CreateNode(layout.nodeName, parent);
        auto* sprite = node->AddComponent<engine::ui::Sprite>();
        sprite->SetSpriteName(layout.sprite);
        sprite->SetAlpha(kButtonAlpha);
        sprite->SetRaycastTarget(true);
        // Cell to distance: column 0 gives 40 and column 1 gives 40 + 160 = 200, and rows work the
        // same way upwards.
        const engine::Vec2 offset(
            kMargin + static_cast<float>(layout.column) * (kButtonSize + kGap),
            kMargin + static_cast<float>(layout.row) * (kButtonSize + kGap));
        AnchorToCorner(*sprite, screen, layout.right, offset, kButtonSize, kButtonSize);
        if (layout.caption[0] == '\0') {
            // An arrow alone does not read as a button over the road: give it a disc.
            engine::Node* discNode = scene.CreateNode("Disc", node);
            auto* disc = discNode->AddComponent<engine::ui::Sprite>("Circle");
            disc->SetColor(engine::Color(0.07f, 0.09f, 0.14f, 0.45f));
            // Depth -1 keeps the disc behind its arrow, whereas captions and the stick's knob use
            // depth 1 to lie in front of their sprites.
            disc->SetDepth(-1);
            disc->SetSize(kButtonSize, kButtonSize);
        }
        auto* handler = node->AddComponent<VehicleAccelButtonHandler>(layout.type);
        made.Buttons[static_cast<size_t>(layout.type)] = handler;
        if (layout.caption[0] != '\0') {
            engine::Node* captionNode = scene.CreateNode("Caption", node);
            auto* caption = captionNode->AddComponent<engine::ui::Label>();
            caption->SetText(layout.caption);
            caption->SetFontSize(30.0f);
            caption->SetSize(kButtonSize, 40.0f);
            caption->SetColor(engine::Color(0.1f, 0.1f, 0.1f, 1.0f));
            caption->SetDepth(1);
        }
    }

    BuildTiltHint(ingameScreen, screen, made);
    BuildControllerLegend(ingameScreen, screen, made);

    // Built inactive so that the stick wakes with its knob in place.
    constexpr float kStickSize = 2.0f * 50.0f + 60.0f;
    made.Joystick = scene.CreateNode("Joystick", &ingameScreen);
    made.Joystick->SetActive(false);
    auto* ring = made.Joystick->AddComponent<engine::ui::Sprite>();
    ring->SetSpriteName("Ring");
    ring->SetAlpha(kButtonAlpha);
    ring->SetRaycastTarget(true);
    // The 160 square takes the same corner as the steering buttons and the hint. Around a centred
    // knob of 60 it leaves 50 free on each side.
    AnchorToCorner(*ring, screen, false, engine::Vec2(kMargin), kStickSize, kStickSize);
    made.JoystickKnob = scene.CreateNode("Knob", made.Joystick);
    auto* knob = made.JoystickKnob->AddComponent<engine::ui::Sprite>();
    knob->SetSpriteName("Circle");
    knob->SetSize(60.0f, 60.0f);
    knob->SetDepth(1);
    made.Stick = made.Joystick->AddComponent<OnScreenJoystick>();
    made.Stick->JoystickObject = made.JoystickKnob;
    return made;
}

}  // namespace openmoto
