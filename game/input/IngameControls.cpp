#include "game/input/IngameControls.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"
#include "game/input/OnScreenJoystick.h"

#include <string>

namespace openmoto {

namespace {

using Side = engine::ui::Widget::Side;
using Type = VehicleAccelButtonHandler::Type;

constexpr float kButtonSize = 130.0f;
constexpr float kMargin = 40.0f;
constexpr float kGap = 30.0f;
constexpr float kButtonAlpha = 0.55f;

struct ButtonLayout {
    Type type;
    const char* nodeName;
    const char* sprite;
    const char* caption;  ///< empty: the sprite says it
    bool right;           ///< anchored to the right edge (else the left)
    int column;           ///< 0 nearest the edge
    int row;              ///< 0 nearest the bottom
};

constexpr std::array<ButtonLayout, 6> kButtons{{
    {Type::Accelerator, "Accelerator", "Circle", "油门", true, 0, 0},
    {Type::Break, "Brake", "Circle", "刹车", true, 1, 0},
    {Type::LeftTurn, "LeftTurn", "ArrowLeft", "", false, 0, 0},
    {Type::RightTurn, "RightTurn", "ArrowRight", "", false, 1, 0},
    {Type::LeanForward, "LeanForward", "Circle", "前倾", true, 1, 1},
    {Type::LeanBackward, "LeanBackward", "Circle", "后仰", true, 0, 1},
}};

/// Pins a widget of `width` x `height` at `offset` from a bottom corner of `screen`.
void AnchorToCorner(engine::ui::Widget& widget, engine::Node* screen, bool right,
                    const engine::Vec2& offset, float width, float height) {
    if (screen == nullptr) {
        widget.SetSize(width, height);
        return;
    }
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

}  // namespace

IngameControls BuildIngameControls(engine::Node& ingameScreen) {
    engine::Scene& scene = ingameScreen.GetScene();
    auto* uiRoot = ingameScreen.GetComponentInParent<engine::ui::UiRoot>(true);
    engine::Node* screen = uiRoot != nullptr ? &uiRoot->GetNode() : nullptr;

    IngameControls made;
    made.ButtonControlsContainer = scene.CreateNode("ButtonControls", &ingameScreen);
    for (const ButtonLayout& layout : kButtons) {
        engine::Node* node = scene.CreateNode(layout.nodeName, made.ButtonControlsContainer);
        auto* sprite = node->AddComponent<engine::ui::Sprite>();
        sprite->SetSpriteName(layout.sprite);
        sprite->SetAlpha(kButtonAlpha);
        sprite->SetRaycastTarget(true);
        const engine::Vec2 offset(
            kMargin + static_cast<float>(layout.column) * (kButtonSize + kGap),
            kMargin + static_cast<float>(layout.row) * (kButtonSize + kGap));
        AnchorToCorner(*sprite, screen, layout.right, offset, kButtonSize, kButtonSize);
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

    // Built inactive so that the stick wakes with its knob in place.
    constexpr float kStickSize = 2.0f * 50.0f + 60.0f;
    made.Joystick = scene.CreateNode("Joystick", &ingameScreen);
    made.Joystick->SetActive(false);
    auto* ring = made.Joystick->AddComponent<engine::ui::Sprite>();
    ring->SetSpriteName("Ring");
    ring->SetAlpha(kButtonAlpha);
    ring->SetRaycastTarget(true);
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
