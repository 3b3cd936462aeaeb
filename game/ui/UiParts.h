#pragma once

#include "engine/math/Types.h"
#include "engine/render/Color.h"
#include "game/ui/ButtonHandler.h"

#include <initializer_list>
#include <optional>
#include <string>

namespace engine {
class Node;
namespace ui {
class Label;
class Sprite;
class Widget;
}  // namespace ui
}  // namespace engine

/// The interface's palette and the few widget shapes every screen is made of, so that the
/// screens built in different files read as one game.
namespace openmoto::uiparts {

using engine::Color;

constexpr Color kPanelColour = Color(0.08f, 0.1f, 0.155f, 1.0f);
constexpr Color kBannerColour = Color(0.07f, 0.09f, 0.14f, 0.78f);
constexpr Color kTitleColour = Color::FromHex(0xFFD23F);
constexpr Color kConfirmColour = Color::FromHex(0x3CB95A);
constexpr Color kCancelColour = Color::FromHex(0xE0523E);
constexpr Color kNeutralColour = Color::FromHex(0xF2A51A);
constexpr Color kCoolColour = Color::FromHex(0x2F7FD0);
constexpr Color kMutedColour = Color::FromHex(0x2B3242);
constexpr Color kButtonTextColour = Color::White();
constexpr Color kBodyTextColour = Color::FromHex(0xEDEFF4);
constexpr Color kCaptionColour = Color::FromHex(0x9FD8FF);

/// A widget filling `target` with insets (units) on each side.
void AnchorFill(engine::ui::Widget& widget, engine::Node* target, float inset = 0.0f);

/// A fixed-size widget whose centre sits at (relX, relY) of `target` plus an offset.
void AnchorBox(engine::ui::Widget& widget, engine::Node* target, float relX, float relY,
               float width, float height, float offsetX = 0.0f, float offsetY = 0.0f);

/// A centred label on a node of its own.
engine::ui::Label* AddLabel(engine::Node& parent, const char* name, const std::string& text,
                            float size, const Color& colour, int depth);

/// A sliced sprite on a node of its own.
engine::ui::Sprite* AddSprite(engine::Node& parent, const char* name, const char* sprite,
                              const Color& colour, int depth);

struct Button {
    engine::Node* node = nullptr;
    engine::ui::Sprite* back = nullptr;
    engine::ui::Label* caption = nullptr;
};

/// A rounded button with a centred one-line caption and the action it runs on a click.
/// Without an action the caller adds its own pointer handler.
Button AddButton(engine::Node& parent, const char* name, const std::string& caption,
                 const Color& colour, std::optional<ButtonHandler::ButtonType> action, float width,
                 float height, int depth);

/// A large button with a title over a line or two of explanation; the caption is the title.
/// `icon` names a sprite drawn left of the text (none when empty).
Button AddCardButton(engine::Node& parent, const char* name, const std::string& title,
                     const std::string& detail, const Color& colour,
                     std::optional<ButtonHandler::ButtonType> action, float width, float height,
                     int depth, const char* icon = "");

struct MenuEntry {
    const char* name;
    const char* caption;
    Color colour;
    std::optional<ButtonHandler::ButtonType> action;
};

constexpr float kColumnButtonWidth = 360.0f;
constexpr float kColumnButtonHeight = 84.0f;
constexpr float kColumnGap = 22.0f;

/// Units from the centre of a column of `count` buttons to its lower edge.
constexpr float ColumnHalfHeight(int count) {
    return (static_cast<float>(count) * kColumnButtonHeight +
            static_cast<float>(count - 1) * kColumnGap) *
           0.5f;
}

/// A column of buttons centred across the screen at `centreY` of its height, top to bottom.
void AddButtonColumn(engine::Node& screen, std::initializer_list<MenuEntry> entries, float centreY);

}  // namespace openmoto::uiparts
