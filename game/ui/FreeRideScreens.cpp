/*
 * Builds seven interface screens in code: widgets are created under root nodes the caller
 * supplies, then pinned by anchors that pair a relative position on a target with an offset in
 * units. BuildFreeRideScreens picks the roots by ScreenType value and runs one builder for each of
 * the seven; the builders share no state, so their order is free. Buttons are given a ButtonType
 * instead of a callback. Only the riding buttons and the loading indicator are handed back, in
 * FreeRideScreens. ControllerToggleObjects needs that result, so it runs afterwards, and it
 * combines the buttons with the driving controls in a list whose positions matter.
 */
#include "game/ui/FreeRideScreens.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Widget.h"
#include "game/input/IngameControls.h"
#include "game/ui/ButtonHandler.h"
#include "game/ui/GameUi.h"
#include "game/ui/LoadingIndicator.h"
#include "game/ui/UiParts.h"

#include <string>

namespace openmoto {

namespace {

using engine::Node;
using engine::ui::Label;
using engine::ui::Sprite;
using engine::ui::TextAlignment;
using engine::ui::Widget;
using Side = Widget::Side;
using ScreenType = ScreenManager::ScreenType;
using ButtonType = ButtonHandler::ButtonType;
using namespace uiparts;

// The back key's card covers the centre of the screen from its top down to here (units
// above the bottom); the menus it is laid over keep their buttons inside it.
constexpr float kOverlayHalfWidth = 330.0f;

// The enum value is the array index and the result is dereferenced unchecked, so the root of a
// requested screen must be present.
Node& ScreenOf(const std::array<Node*, ScreenManager::kScreenCount>& screens, ScreenType type) {
    return *screens[static_cast<size_t>(type)];
}

/// A dark card behind a screen's content, for legibility over the paused world. It stays
/// within the back key's card, so that card still hides everything of this screen.
void AddBackingCard(Node& screen, float bottom, float top) {
    // Depth 0 keeps the card behind the labels and buttons, which use 1 and 2.
    Sprite* card = AddSprite(screen, "Card", "Panel", kBannerColour, 0);
    // The sides sit 6 units inside the overlay's half width: 330 - 6 = 324 either way from the
    // middle, a card 648 wide. `bottom` and `top` are both measured up from the screen's bottom
    // edge.
    card->SetAnchor(Side::Left, &screen, 0.5f, -kOverlayHalfWidth + 6.0f);
    card->SetAnchor(Side::Right, &screen, 0.5f, kOverlayHalfWidth - 6.0f);
    card->SetAnchor(Side::Bottom, &screen, 0.0f, bottom);
    card->SetAnchor(Side::Top, &screen, 0.0f, top);
}

// Takes plain text and adds the bold tags itself. `offsetX` is where the caption's left edge goes,
// relative to `relX`, and `fromTop` is the distance from the screen's top to the caption's middle.
Label* AddSectionCaption(Node& screen, const char* name, const std::string& text, float relX,
                         float offsetX, float fromTop, float width) {
    Label* caption = AddLabel(screen, name, "[b]" + text + "[/b]", 30.0f, kTitleColour, 1);
    caption->SetAlignment(TextAlignment::Left);
    caption->SetEffect(Label::Effect::Shadow, Color(0.0f, 0.0f, 0.0f, 0.7f), 2.0f);
    caption->SetOverflow(Label::Overflow::ShrinkContent);
    // AnchorBox positions a box by its centre, so half the width is added to turn the left edge
    // into a centre. With a left edge of -515 and a width of 400 the centre is -315.
    AnchorBox(*caption, &screen, relX, 1.0f, width, 40.0f, offsetX + width * 0.5f, -fromTop);
    return caption;
}

void BuildMenu(Node& menu) {
    Label* title = AddLabel(menu, "GameTitle", "[b]OpenMoto[/b]", 96.0f, kTitleColour, 1);
    title->SetEffect(Label::Effect::Shadow, Color(0.0f, 0.0f, 0.0f, 0.65f), 3.0f);
    title->SetOverflow(Label::Overflow::ShrinkContent);
    // Offsets from the top are negative because y grows upwards. The title covers 50 to 170 units
    // below the top and the subtitle 170 to 214, so they touch without overlapping; moving or
    // resizing one means adjusting the other.
    AnchorBox(*title, &menu, 0.5f, 1.0f, 600.0f, 120.0f, 0.0f, -110.0f);
    Label* subtitle = AddLabel(menu, "Subtitle", "开放世界 · 摩托骑行", 32.0f, kBodyTextColour, 1);
    subtitle->SetEffect(Label::Effect::Shadow, Color(0.0f, 0.0f, 0.0f, 0.65f), 2.0f);
    subtitle->SetOverflow(Label::Overflow::ShrinkContent);
    AnchorBox(*subtitle, &menu, 0.5f, 1.0f, 600.0f, 44.0f, 0.0f, -192.0f);
    // Two entries; the column has room for a third before it leaves the back key's card.
    AddButtonColumn(menu,
                    {{"FreeRide", "自由漫游", kConfirmColour, ButtonType::GoLevelSelect},
                     {"Options", "设置", kNeutralColour, ButtonType::OptionsScreen}},
                    kBackscreenColumn);
}

// Two columns of cards mirrored around the middle. kColumn is (500 + 30) / 2 = 265, so the cards
// span -515 to -15 and 15 to 515 with the 30-unit gap between them. The captions start at -kColumn
// - 250 = -515, flush with the left card.
void BuildLevelSelect(Node& screen) {
    constexpr float kCardWidth = 500.0f;
    constexpr float kCardGap = 30.0f;
    constexpr float kColumn = (kCardWidth + kCardGap) * 0.5f;
    AddSectionCaption(screen, "FreeRideCaption", "自由漫游", 0.5f, -kColumn - kCardWidth * 0.5f,
                      140.0f, 400.0f);
    Button coast =
        AddCardButton(screen, "Map0", "海滨小镇", "沿着海岸骑行：码头、沙滩\n和小镇的窄街",
                      kCoolColour, ButtonType::StartGameMap1, kCardWidth, 220.0f, 2, "Motorbike");
    // The size is given twice, to AddCardButton and to AnchorBox, and the two must agree. A centre
    // 280 below the top with a height of 220 covers 170 to 390, clear of the caption above (120 to
    // 160) and the next one (400 to 440).
    AnchorBox(*coast.back, &screen, 0.5f, 1.0f, kCardWidth, 220.0f, -kColumn, -280.0f);
    Button hills =
        AddCardButton(screen, "Map1", "山城", "起伏的山坡、高架路\n和密集的街区", kConfirmColour,
                      ButtonType::StartGameMap2, kCardWidth, 220.0f, 2, "Motorbike");
    AnchorBox(*hills.back, &screen, 0.5f, 1.0f, kCardWidth, 220.0f, kColumn, -280.0f);

    AddSectionCaption(screen, "MissionsCaption", "任务", 0.5f, -kColumn - kCardWidth * 0.5f, 420.0f,
                      400.0f);
    Button training = AddCardButton(screen, "MissionMode1", "警察训练场", "即将推出", kMutedColour,
                                    ButtonType::MissionSelectMode1, kCardWidth, 120.0f, 2, "Lock");
    AnchorBox(*training.back, &screen, 0.5f, 1.0f, kCardWidth, 120.0f, -kColumn, -520.0f);
    Button missions =
        AddCardButton(screen, "MissionMode2", "任务模式", "完成任务，赢取星星", kNeutralColour,
                      ButtonType::MissionSelectMode2, kCardWidth, 120.0f, 2, "Star");
    AnchorBox(*missions.back, &screen, 0.5f, 1.0f, kCardWidth, 120.0f, kColumn, -520.0f);

    Button back =
        AddButton(screen, "Back", "返回", kCancelColour, ButtonType::GoMainMenu, 220.0f, 76.0f, 2);
    // Pinned to the bottom left corner, unlike the centred cards. The offsets repeat the size
    // passed above: 260 - 40 = 220 wide and 108 - 32 = 76 high.
    back.back->SetAnchor(Side::Left, &screen, 0.0f, 40.0f);
    back.back->SetAnchor(Side::Right, &screen, 0.0f, 260.0f);
    back.back->SetAnchor(Side::Bottom, &screen, 0.0f, 32.0f);
    back.back->SetAnchor(Side::Top, &screen, 0.0f, 108.0f);
}

LoadingIndicator* BuildLoading(Node& screen) {
    engine::Scene& scene = screen.GetScene();
    // Opaque: the world behind is being rearranged for the level.
    Sprite* cover = AddSprite(screen, "Cover", "White", kPanelColour, 0);
    AnchorFill(*cover, &screen);

    Label* caption = AddLabel(screen, "Caption", "[b]加载中   [/b]", 56.0f, kTitleColour, 2);
    caption->SetEffect(Label::Effect::Shadow, Color(0.0f, 0.0f, 0.0f, 0.6f), 2.0f);
    AnchorBox(*caption, &screen, 0.5f, 0.5f, 600.0f, 80.0f, 0.0f, 70.0f);

    constexpr float kTrackWidth = 640.0f;
    Sprite* track = AddSprite(screen, "Track", "Panel", Color(0.0f, 0.0f, 0.0f, 0.55f), 1);
    AnchorBox(*track, &screen, 0.5f, 0.5f, kTrackWidth, 28.0f, 0.0f, -10.0f);
    Sprite* fill = AddSprite(track->GetNode(), "Fill", "Panel", kNeutralColour, 2);
    // Left and right both start 5 units from the track's left edge, so the bar begins with no
    // width. Progress can then be shown by moving the right edge alone, while the other three keep
    // a 5-unit inset inside the track.
    fill->SetAnchor(Side::Left, &track->GetNode(), 0.0f, 5.0f);
    fill->SetAnchor(Side::Right, &track->GetNode(), 0.0f, 5.0f);
    fill->SetAnchor(Side::Bottom, &track->GetNode(), 0.0f, 5.0f);
    fill->SetAnchor(Side::Top, &track->GetNode(), 1.0f, -5.0f);

    // The indicator works on widgets built here, so it gets the track, the fill, the caption and
    // the dots by pointer; the scene keeps ownership.
    auto* indicator = screen.AddComponent<LoadingIndicator>();
    indicator->Track = track;
    indicator->Fill = fill;
    indicator->Caption = caption;
    for (size_t i = 0; i < indicator->Dots.size(); ++i) {
        Node* dotNode = scene.CreateNode("Dot", &screen);
        auto* dot = dotNode->AddComponent<Sprite>("Circle");
        dot->SetColor(kTitleColour);
        dot->SetDepth(1);
        // Subtracting 1 puts the second dot in the middle: indices 0, 1 and 2 land at -40, 0 and
        // 40. Another number of dots would need a different shift to stay centred.
        AnchorBox(*dot, &screen, 0.5f, 0.5f, 22.0f, 22.0f, (static_cast<float>(i) - 1.0f) * 40.0f,
                  -70.0f);
        indicator->Dots[i] = dot;
    }

    Label* tip =
        AddLabel(screen, "Tip", "提示：自由漫游 让您自由探索城市！", 28.0f, kBodyTextColour, 1);
    tip->SetOverflow(Label::Overflow::ShrinkContent);
    AnchorBox(*tip, &screen, 0.5f, 0.0f, 900.0f, 44.0f, 0.0f, 110.0f);
    return indicator;
}

void BuildControlSelect(Node& screen) {
    constexpr float kCardWidth = 500.0f;
    constexpr float kCardHeight = 260.0f;
    constexpr float kColumn = (kCardWidth + 30.0f) * 0.5f;
    Button buttons = AddCardButton(
        screen, "Joystick", "按键操控", "左下角的按键转向\n右下角的按键加速、刹车", kCoolColour,
        ButtonType::SelectJoystickControls, kCardWidth, kCardHeight, 2, "ArrowLeft");
    AnchorBox(*buttons.back, &screen, 0.5f, 0.5f, kCardWidth, kCardHeight, -kColumn, 10.0f);
    // The steering buttons' two arrows side by side make the icon.
    Node* icon = buttons.node->Find("Icon");
    // Without an icon node, or a sprite on it, the second arrow is skipped and the card stays
    // usable as it is.
    if (auto* left = icon != nullptr ? icon->GetComponent<Sprite>() : nullptr) {
        // The two arrows meet at 78 units from the card's left edge: the first ends there and the
        // second runs from 78 to 128, 50 wide. Both offsets have to change together.
        left->SetAnchor(Side::Right, buttons.node, 0.0f, 28.0f + 50.0f);
        auto* right =
            AddSprite(*buttons.node, "IconRight", "ArrowRight", left->GetColor(), left->GetDepth());
        right->SetType(Sprite::Type::Simple);
        right->SetAnchor(Side::Left, buttons.node, 0.0f, 28.0f + 50.0f);
        right->SetAnchor(Side::Right, buttons.node, 0.0f, 28.0f + 100.0f);
        // Bottom and top follow the first icon, not the card, so the arrows stay level and equally
        // tall wherever that icon is placed.
        right->SetAnchor(Side::Bottom, icon, 0.0f, 0.0f);
        right->SetAnchor(Side::Top, icon, 1.0f, 0.0f);
    }
    Button tilt = AddCardButton(
        screen, "Tilt", "重力感应", "左右倾斜设备来转向\n加速和刹车仍用屏幕按键", kConfirmColour,
        ButtonType::SelectTiltControls, kCardWidth, kCardHeight, 2, "Motorbike");
    AnchorBox(*tilt.back, &screen, 0.5f, 0.5f, kCardWidth, kCardHeight, kColumn, 10.0f);
    Label* note =
        AddLabel(screen, "Note", "随时可以在暂停菜单里更改操控方式", 28.0f, kBodyTextColour, 1);
    note->SetEffect(Label::Effect::Shadow, Color(0.0f, 0.0f, 0.0f, 0.6f), 1.5f);
    note->SetOverflow(Label::Overflow::ShrinkContent);
    AnchorBox(*note, &screen, 0.5f, 0.0f, 900.0f, 44.0f, 0.0f, 120.0f);
}

/// A small square button of the riding screen's top-right row; `slot` 0 is the corner.
Node* AddRideButton(Node& screen, const char* name, const char* caption, const Color& colour,
                    ButtonType action, int slot) {
    constexpr float kWidth = 104.0f;
    constexpr float kHeight = 76.0f;
    constexpr float kMargin = 24.0f;
    constexpr float kGap = 14.0f;
    Button button = AddButton(screen, name, caption, colour, action, kWidth, kHeight, 2);
    // Slots count leftwards in steps of 104 + 14 = 118 units from the screen's right edge. Slot 0
    // spans -128 to -24 and slot 3 spans -482 to -378. Anchoring to the right edge keeps the row
    // in the corner on wider screens.
    const float right = -kMargin - static_cast<float>(slot) * (kWidth + kGap);
    button.back->SetAnchor(Side::Right, &screen, 1.0f, right);
    button.back->SetAnchor(Side::Left, &screen, 1.0f, right - kWidth);
    button.back->SetAnchor(Side::Top, &screen, 1.0f, -kMargin);
    button.back->SetAnchor(Side::Bottom, &screen, 1.0f, -kMargin - kHeight);
    button.caption->SetFontSize(28.0f);
    return button.node;
}

// The slot order on screen, with the siren before the flip button, differs from the order in
// ControllerToggleObjects; rearranging the row must not rearrange that list.
void BuildIngameButtons(Node& screen, FreeRideScreens& made) {
    const Color plate(0.07f, 0.09f, 0.14f, 0.82f);
    made.PauseButton =
        AddRideButton(screen, "Pause", "暂停", kNeutralColour, ButtonType::PauseGame, 0);
    made.CameraButton =
        AddRideButton(screen, "Camera", "视角", plate, ButtonType::NextCameraAngle, 1);
    made.SirenButton =
        AddRideButton(screen, "Siren", "警笛", plate, ButtonType::ToggleSirenStinger, 2);
    made.FlipButton = AddRideButton(screen, "Flip", "扶正", plate, ButtonType::FlipVehicle, 3);
}

void BuildPause(Node& screen) {
    // kBackscreenColumn is a fraction of the screen height, as the buttons below use it, while the
    // card wants units from the bottom. Multiplying by 720 converts it, which lines up with the
    // buttons on a screen 720 units high.
    AddBackingCard(screen, kBackscreenColumn * 720.0f - 140.0f,
                   kBackscreenColumn * 720.0f + 140.0f);
    constexpr float kWidth = 290.0f;
    constexpr float kHeight = kColumnButtonHeight;
    // Half of width plus gap: (290 + 24) / 2 = 157. The buttons reach 157 + 145 = 302 from the
    // middle, inside the card's 324. kRow does the same vertically, and positive y is the upper
    // row.
    constexpr float kColumn = (kWidth + 24.0f) * 0.5f;
    constexpr float kRow = (kHeight + kColumnGap) * 0.5f;
    struct Cell {
        const char* name;
        const char* caption;
        Color colour;
        ButtonType action;
        float x;
        float y;
    };
    const Cell cells[] = {
        {"Resume", "继续", kConfirmColour, ButtonType::UnPauseGame, -kColumn, kRow},
        {"ChangeControls", "更改操控", kCoolColour, ButtonType::ChangeControls, kColumn, kRow},
        {"Sound", "声音开关", kNeutralColour, ButtonType::ToggleSound, -kColumn, -kRow},
        {"MainMenu", "主菜单", kCancelColour, ButtonType::GoMainMenu, kColumn, -kRow},
    };
    for (const Cell& cell : cells) {
        Button button = AddButton(screen, cell.name, cell.caption, cell.colour, cell.action, kWidth,
                                  kHeight, 2);
        AnchorBox(*button.back, &screen, 0.5f, kBackscreenColumn, kWidth, kHeight, cell.x, cell.y);
    }
}

void BuildOutOfFuelNotice(Node& screen) {
    // Around the refuel and change-bike buttons the roster puts at the centre.
    AddBackingCard(screen, 360.0f - 150.0f, 360.0f + 230.0f);
    Label* notice =
        AddLabel(screen, "Notice", "[b]油箱空了！[/b]\n稍等片刻加满油，或者换一辆车继续骑。", 30.0f,
                 kBodyTextColour, 1);
    notice->SetLineSpacing(6.0f);
    notice->SetOverflow(Label::Overflow::ShrinkContent);
    // The centre is at 360 + 170 = 530, so the text covers 480 to 580. That leaves 10 units to the
    // card's top and everything below 480 for the buttons.
    AnchorBox(*notice, &screen, 0.5f, 0.5f, 600.0f, 100.0f, 0.0f, 170.0f);
}

}  // namespace

// The roots of the seven screen types named here must exist; other entries of the array are not
// read. The returned pointers are plain and do not keep their nodes alive.
FreeRideScreens BuildFreeRideScreens(
    const std::array<Node*, ScreenManager::kScreenCount>& screens) {
    FreeRideScreens made;
    BuildMenu(ScreenOf(screens, ScreenType::Menu));
    BuildLevelSelect(ScreenOf(screens, ScreenType::LevelSelect));
    made.Loading = BuildLoading(ScreenOf(screens, ScreenType::Loading));
    BuildControlSelect(ScreenOf(screens, ScreenType::ControlSelect));
    BuildIngameButtons(ScreenOf(screens, ScreenType::Ingame), made);
    BuildPause(ScreenOf(screens, ScreenType::Pause));
    BuildOutOfFuelNotice(ScreenOf(screens, ScreenType::OutOfFuel));
    return made;
}

std::vector<engine::Ref<Node>> ControllerToggleObjects(const FreeRideScreens& screens,
                                                       const IngameControls& controls) {
    using Type = VehicleAccelButtonHandler::Type;
    // A missing handler yields null instead of being left out, so later entries do not shift.
    auto button = [&](Type type) -> Node* {
        VehicleAccelButtonHandler* handler = controls.Buttons[static_cast<size_t>(type)];
        return handler != nullptr ? &handler->GetNode() : nullptr;
    };
    // Callers address this list by position, so it always has ten entries, some of which may be
    // null. Inserting or dropping one would move the flip button off index 2 or the controller
    // legend off index 9.
    return {screens.PauseButton,
            screens.CameraButton,
            screens.FlipButton,
            screens.SirenButton,
            controls.ButtonControlsContainer,
            button(Type::Accelerator),
            button(Type::Break),
            controls.LeanButtons,
            controls.TiltHint,
            controls.ControllerLegend};
}

}  // namespace openmoto
