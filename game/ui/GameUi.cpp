/*
 * Builds the whole interface as a tree of nodes under one UiRoot and hands back pointers to its
 * main parts. BuildGameUi makes a root for each screen by index, lays buttons on some of them,
 * then adds the managers to the root node and fills in their widget references. The helpers place
 * widgets with anchors, each a fraction of a target's size plus an offset in units, and order them
 * by depth. The backscreen, the popup and the toast carry panels of their own, whose depths decide
 * which covers which. Screens must exist before anything is hung on them, and the anchors are
 * refreshed once the tree is complete.
 */
#include "game/ui/GameUi.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Color.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"
#include "game/ui/ButtonHandler.h"
#include "game/ui/FreeRideScreens.h"
#include "game/ui/GraphicsTierButton.h"
#include "game/ui/IngameLabelManager.h"
#include "game/ui/IngameMessageManager.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/UiParts.h"

#include <optional>
#include <string>

namespace openmoto {

namespace {

using engine::Color;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
using engine::ui::Label;
using engine::ui::Panel;
using engine::ui::Sprite;
using engine::ui::TextAlignment;
using engine::ui::Widget;
using Side = Widget::Side;
using ScreenType = ScreenManager::ScreenType;
using ButtonType = ButtonHandler::ButtonType;
using namespace uiparts;

// Whole-panel draw order: screens below, overlay screens (the back key's) over them, the
// popup over those (it also takes every pointer event while open), and the toast on top: it
// takes no pointer events and its news should not hide behind a dialog.
constexpr int kOverlayDepth = 40;
constexpr int kPopupDepth = 100;
constexpr int kToastDepth = 110;
constexpr float kOverlayVeilAlpha = 0.55f;

/// A screen's root: fills the interface. Menus carry their title in a banner along the top;
/// the main menu shows the game's name instead, and the riding and loading screens keep the
/// whole view for themselves.
Node* AddScreen(Node& uiRoot, ScreenType type) {
    engine::Scene& scene = uiRoot.GetScene();
    // The title goes into the node's name even for a screen without a banner, so editing a string
    // in ScreenTitle also renames the node.
    Node* node = scene.CreateNode(std::string("Screen ") + ScreenTitle(type), &uiRoot);
    Widget* area = node->AddComponent<Widget>();
    AnchorFill(*area, &uiRoot);
    if (!HasTitleBanner(type)) {
        return node;
    }
    Node* banner = scene.CreateNode("Banner", node);
    Sprite* bannerBack = banner->AddComponent<Sprite>("Panel", Sprite::Type::Sliced);
    bannerBack->SetColor(kBannerColour);
    // Both side anchors start from the screen's horizontal middle, so the banner stays centred and
    // 600 units wide whatever the screen's width. Vertically 1.0 is the top edge: the banner runs
    // from 28 to 112 units below it, 84 units high.
    bannerBack->SetAnchor(Side::Left, node, 0.5f, -300.0f);
    bannerBack->SetAnchor(Side::Right, node, 0.5f, 300.0f);
    bannerBack->SetAnchor(Side::Top, node, 1.0f, -28.0f);
    bannerBack->SetAnchor(Side::Bottom, node, 1.0f, -112.0f);
    Label* title = AddLabel(*banner, "Title", std::string("[b]") + ScreenTitle(type) + "[/b]",
                            46.0f, kTitleColour, 1);
    title->SetEffect(Label::Effect::Shadow, Color(0.0f, 0.0f, 0.0f, 0.6f), 2.0f);
    title->SetOverflow(Label::Overflow::ShrinkContent);
    AnchorFill(*title, banner, 10.0f);
    return node;
}

/// The dark veil behind a modal window: catches the pointer so nothing below reacts.
void AddVeil(Node& parent, Node& uiRoot, float alpha, int depth = 0) {
    Node* veil = parent.GetScene().CreateNode("Veil", &parent);
    Sprite* shade = veil->AddComponent<Sprite>("White", Sprite::Type::Sliced);
    shade->SetColor(Color(0.0f, 0.0f, 0.0f, alpha));
    shade->SetRaycastTarget(true);
    shade->SetDepth(depth);
    // Anchored to the interface root rather than to the parent, so the veil covers everything even
    // when the parent is smaller or has no area of its own.
    AnchorFill(*shade, &uiRoot);
}

/// Makes `screen` an overlay laid over whatever screen is open: drawn above all of them, on a
/// veil that dims the rest and an opaque card that hides the screen below behind its own
/// banner and buttons. A dimmed screen alone is not enough: the buttons below would still
/// read between the overlay's own. The card runs from the banner down to `bottomRel` of the
/// interface's height plus `bottomOffset` units.
void MakeOverlay(Node& screen, Node& uiRoot, float bottomRel, float bottomOffset) {
    // The panel lifts the screen as a whole above the others. The depths given to the pieces below
    // then only order them among themselves: veil -3, rim -2, card -1, banner 0.
    screen.AddComponent<Panel>()->SetDepth(kOverlayDepth);
    // Below the screen's banner (depth 0) and everything laid on it.
    AddVeil(screen, uiRoot, kOverlayVeilAlpha, -3);
    engine::Scene& scene = screen.GetScene();
    constexpr float kHalfWidth = 330.0f;
    constexpr float kRim = 4.0f;
    constexpr float kTopInset = 14.0f;  // just above the banners of every screen
    Node* frame = scene.CreateNode("Frame", &screen);
    Sprite* rim = frame->AddComponent<Sprite>("Panel", Sprite::Type::Sliced);
    rim->SetColor(kTitleColour.WithAlpha(0.55f));
    rim->SetDepth(-2);
    // The rim is a second sprite behind the card, larger by kRim on each side, so only a 4 unit
    // border of it shows. The card is 660 units wide and the rim 668.
    rim->SetAnchor(Side::Left, &uiRoot, 0.5f, -kHalfWidth - kRim);
    rim->SetAnchor(Side::Right, &uiRoot, 0.5f, kHalfWidth + kRim);
    rim->SetAnchor(Side::Top, &uiRoot, 1.0f, -kTopInset + kRim);
    rim->SetAnchor(Side::Bottom, &uiRoot, bottomRel, bottomOffset - kRim);
    Node* card = scene.CreateNode("Card", &screen);
    Sprite* back = card->AddComponent<Sprite>("Panel", Sprite::Type::Sliced);
    back->SetColor(kPanelColour);
    back->SetDepth(-1);
    back->SetAnchor(Side::Left, &uiRoot, 0.5f, -kHalfWidth);
    back->SetAnchor(Side::Right, &uiRoot, 0.5f, kHalfWidth);
    // The card's top lies 14 units below the interface's top and the banner's 28 units below, so
    // 14 units of card show above the banner. At the sides the card reaches 330 units from the
    // middle against the banner's 300.
    back->SetAnchor(Side::Top, &uiRoot, 1.0f, -kTopInset);
    back->SetAnchor(Side::Bottom, &uiRoot, bottomRel, bottomOffset);
}

// Builds the message window with empty texts and all three buttons, then gives the manager its
// references. Depths rise from the veil at 0 through rim, window, rule and texts to the buttons at
// 5; a new piece needs a depth that fits this order.
void BuildPopup(Node& uiRoot, GameUi& ui, MessagePopupManager& popups) {
    engine::Scene& scene = uiRoot.GetScene();
    Node* popup = scene.CreateNode("Popup", &uiRoot);
    popup->AddComponent<Panel>()->SetDepth(kPopupDepth);
    AddVeil(*popup, uiRoot, 0.55f);

    constexpr float kWidth = 780.0f;
    constexpr float kHeight = 400.0f;
    constexpr float kRim = 4.0f;
    Node* frame = scene.CreateNode("Frame", popup);
    Sprite* rim = frame->AddComponent<Sprite>("Panel", Sprite::Type::Sliced);
    rim->SetColor(kTitleColour.WithAlpha(0.55f));
    rim->SetDepth(1);
    // The frame is centred like the window but measures 788 by 408 against 780 by 400, which
    // leaves a 4 unit border visible around it.
    AnchorBox(*rim, &uiRoot, 0.5f, 0.5f, kWidth + 2.0f * kRim, kHeight + 2.0f * kRim);
    Node* window = scene.CreateNode("Window", popup);
    Sprite* back = window->AddComponent<Sprite>("Panel", Sprite::Type::Sliced);
    back->SetColor(kPanelColour);
    back->SetDepth(2);
    AnchorBox(*back, &uiRoot, 0.5f, 0.5f, kWidth, kHeight);

    Node* rule = scene.CreateNode("Rule", window);
    Sprite* line = rule->AddComponent<Sprite>("White", Sprite::Type::Sliced);
    line->SetColor(kTitleColour.WithAlpha(0.5f));
    line->SetDepth(3);
    line->SetAnchor(Side::Left, window, 0.0f, 40.0f);
    line->SetAnchor(Side::Right, window, 1.0f, -40.0f);
    line->SetAnchor(Side::Top, window, 1.0f, -92.0f);
    line->SetAnchor(Side::Bottom, window, 1.0f, -95.0f);

    Label* title = AddLabel(*window, "Title", "", 38.0f, kTitleColour, 4);
    // Title and body start empty and get their texts later, so their lengths are not known here;
    // shrinking keeps a long text within its fixed box.
    title->SetOverflow(Label::Overflow::ShrinkContent);
    title->SetAnchor(Side::Left, window, 0.0f, 30.0f);
    title->SetAnchor(Side::Right, window, 1.0f, -30.0f);
    title->SetAnchor(Side::Top, window, 1.0f, -22.0f);
    title->SetAnchor(Side::Bottom, window, 1.0f, -88.0f);

    Label* body = AddLabel(*window, "Body", "", 28.0f, Color::FromHex(0xEDEFF4), 4);
    body->SetOverflow(Label::Overflow::ShrinkContent);
    body->SetLineSpacing(6.0f);
    body->SetAnchor(Side::Left, window, 0.0f, 44.0f);
    body->SetAnchor(Side::Right, window, 1.0f, -44.0f);
    body->SetAnchor(Side::Top, window, 1.0f, -110.0f);
    // The bottom edge hangs from the window's bottom while the top hangs from its top, so the body
    // takes up any change of kHeight. With 400 it is 400 - 110 - 112 = 178 units high. The buttons
    // reach up to 60 + 39 = 99, which leaves a gap of 13.
    body->SetAnchor(Side::Bottom, window, 0.0f, 112.0f);

    constexpr float kButtonWidth = 250.0f;
    constexpr float kButtonHeight = 78.0f;
    constexpr float kButtonRow = 60.0f;  // centre above the window's bottom edge
    Button yes = AddButton(*window, "Yes", "", kConfirmColour, ButtonType::PopupMessageYesButton,
                           kButtonWidth, kButtonHeight, 5);
    // With centres 150 units either side of the middle and a width of 250, Yes spans -275 to -25
    // and No 25 to 275, leaving 50 units between them.
    AnchorBox(*yes.node->GetComponent<Sprite>(), window, 0.5f, 0.0f, kButtonWidth, kButtonHeight,
              -150.0f, kButtonRow);
    Button no = AddButton(*window, "No", "", kCancelColour, ButtonType::PopupMessageNoButton,
                          kButtonWidth, kButtonHeight, 5);
    AnchorBox(*no.node->GetComponent<Sprite>(), window, 0.5f, 0.0f, kButtonWidth, kButtonHeight,
              150.0f, kButtonRow);
    // Ok sends the same button type as Yes, so the handler cannot tell the two apart by type. It
    // spans -125 to 125 and overlaps both other buttons, so it is meant to be shown in place of
    // them, not beside them.
    Button ok = AddButton(*window, "Ok", "", kNeutralColour, ButtonType::PopupMessageYesButton,
                          kButtonWidth, kButtonHeight, 5);
    AnchorBox(*ok.node->GetComponent<Sprite>(), window, 0.5f, 0.0f, kButtonWidth, kButtonHeight,
              0.0f, kButtonRow);

    // The manager keeps the button nodes as well as their captions: the nodes to show or hide a
    // button, the captions to set its text.
    popups.Container = popup;
    popups.TitleLabel = title;
    popups.BodyLabel = body;
    popups.YesContainer = yes.node;
    popups.NoContainer = no.node;
    popups.OkContainer = ok.node;
    popups.YesLabel = yes.caption;
    popups.NoLabel = no.caption;
    popups.OkLabel = ok.caption;
    // The popup is hidden only once it is fully wired. Its manager sits on the root node, so
    // hiding the popup does not deactivate the manager's own node.
    popup->SetActive(false);
    ui.Popup = popup;
}

void BuildToast(Node& uiRoot, GameUi& ui, IngameMessageManager& messages) {
    engine::Scene& scene = uiRoot.GetScene();
    Node* toast = scene.CreateNode("Toast", &uiRoot);
    Panel* panel = toast->AddComponent<Panel>();
    panel->SetDepth(kToastDepth);
    // The toast is hidden by its alpha, not by deactivating the node, because IngameMessageManager
    // fades this value in and out and never switches the node on.
    panel->SetAlpha(0.0f);

    Node* plate = scene.CreateNode("Plate", toast);
    Sprite* back = plate->AddComponent<Sprite>("Panel", Sprite::Type::Sliced);
    back->SetColor(Color(0.05f, 0.06f, 0.1f, 0.82f));
    // Bottom centre: clear of the popup window and of the in-level indicators at the top.
    back->SetAnchor(Side::Left, &uiRoot, 0.5f, -290.0f);
    back->SetAnchor(Side::Right, &uiRoot, 0.5f, 290.0f);
    back->SetAnchor(Side::Bottom, &uiRoot, 0.0f, 36.0f);
    // Both vertical anchors start from the interface's bottom edge, so the plate keeps a height of
    // 136 - 36 = 100 units on any screen; its width is 580.
    back->SetAnchor(Side::Top, &uiRoot, 0.0f, 136.0f);

    Node* accent = scene.CreateNode("Accent", plate);
    Sprite* bar = accent->AddComponent<Sprite>("Panel", Sprite::Type::Sliced);
    bar->SetColor(kTitleColour);
    bar->SetDepth(1);
    // A narrow upright bar at the plate's left end, 18 - 10 = 8 units wide and 100 - 32 = 68 high.
    // The text starts at 34, 16 units to the right of it.
    bar->SetAnchor(Side::Left, plate, 0.0f, 10.0f);
    bar->SetAnchor(Side::Right, plate, 0.0f, 18.0f);
    bar->SetAnchor(Side::Bottom, plate, 0.0f, 16.0f);
    bar->SetAnchor(Side::Top, plate, 1.0f, -16.0f);

    Label* text = AddLabel(*plate, "Message", "", 30.0f, Color::White(), 2);
    text->SetOverflow(Label::Overflow::ShrinkContent);
    text->SetEffect(Label::Effect::Shadow, Color(0.0f, 0.0f, 0.0f, 0.6f), 1.5f);
    text->SetAnchor(Side::Left, plate, 0.0f, 34.0f);
    text->SetAnchor(Side::Right, plate, 1.0f, -24.0f);
    text->SetAnchor(Side::Bottom, plate, 0.0f, 10.0f);
    text->SetAnchor(Side::Top, plate, 1.0f, -10.0f);

    // The manager gets the panel, whose alpha it animates, rather than the node; plate, bar and
    // text fade together as they all hang below that panel.
    messages.MessageContainer = panel;
    messages.MessageLabel = text;
    ui.Toast = toast;
}

// Puts a 320 by 100 plate in the top left corner of the riding screen, 24 units from both edges,
// with the speed in its upper half and the siren in its lower half.
void BuildIngameLabels(Node& ingame, GameUi& ui, IngameLabelManager& labels) {
    engine::Scene& scene = ingame.GetScene();
    Node* plate = scene.CreateNode("Indicators", &ingame);
    Sprite* back = plate->AddComponent<Sprite>("Panel", Sprite::Type::Sliced);
    back->SetColor(kBannerColour);
    back->SetAnchor(Side::Left, &ingame, 0.0f, 24.0f);
    back->SetAnchor(Side::Right, &ingame, 0.0f, 344.0f);
    back->SetAnchor(Side::Top, &ingame, 1.0f, -24.0f);
    back->SetAnchor(Side::Bottom, &ingame, 1.0f, -124.0f);

    // A default speed is zero, so the label shows a complete line before any vehicle has been
    // asked.
    Label* speed =
        AddLabel(*plate, "Speed", IngameLabelManager::SpeedText({}), 28.0f, Color::White(), 1);
    speed->SetAlignment(TextAlignment::Left);
    speed->SetOverflow(Label::Overflow::ShrinkContent);
    speed->SetAnchor(Side::Left, plate, 0.0f, 20.0f);
    speed->SetAnchor(Side::Right, plate, 1.0f, -16.0f);
    speed->SetAnchor(Side::Top, plate, 1.0f, -10.0f);
    speed->SetAnchor(Side::Bottom, plate, 0.5f, 0.0f);

    Label* sirenCaption =
        AddLabel(*plate, "Siren Caption", "[b]警笛:[/b]", 24.0f, Color::FromHex(0x9FD8FF), 1);
    sirenCaption->SetAlignment(TextAlignment::Left);
    sirenCaption->SetOverflow(Label::Overflow::ShrinkContent);
    sirenCaption->SetAnchor(Side::Left, plate, 0.0f, 20.0f);
    // The caption ends at 100 units, exactly where the siren's name begins, so widening one means
    // moving the other.
    sirenCaption->SetAnchor(Side::Right, plate, 0.0f, 100.0f);
    sirenCaption->SetAnchor(Side::Top, plate, 0.5f, 0.0f);
    sirenCaption->SetAnchor(Side::Bottom, plate, 0.0f, 10.0f);

    Label* siren =
        AddLabel(*plate, "Siren", IngameLabelManager::SirenTypeName(0), 24.0f, Color::White(), 1);
    siren->SetAlignment(TextAlignment::Left);
    siren->SetOverflow(Label::Overflow::ShrinkContent);
    siren->SetAnchor(Side::Left, plate, 0.0f, 100.0f);
    siren->SetAnchor(Side::Right, plate, 1.0f, -16.0f);
    siren->SetAnchor(Side::Top, plate, 0.5f, 0.0f);
    siren->SetAnchor(Side::Bottom, plate, 0.0f, 10.0f);

    labels.SpeedLabel = speed;
    labels.SirenLabel = siren;
    ui.SpeedLabel = speed;
    ui.SirenLabel = siren;
}

}  // namespace

// Written as a list of exceptions: a new screen type gets a banner unless it is added here.
bool HasTitleBanner(ScreenType screen) {
    return screen != ScreenType::Menu && screen != ScreenType::Ingame &&
           screen != ScreenType::Loading;
}

// The strings are literals, so the pointer stays valid for the whole run and the caller must not
// free it. A value without a case yields an empty title, not null.
const char* ScreenTitle(ScreenType screen) {
    switch (screen) {
        case ScreenType::Loading:
            return "加载中…";
        case ScreenType::Menu:
            return "主菜单";
        case ScreenType::Ingame:
            return "骑行中";
        case ScreenType::Pause:
            return "游戏暂停";
        case ScreenType::Backscreen:
            return "要退出游戏吗？";
        case ScreenType::ControlSelect:
            return "选择操控方式";
        case ScreenType::OutOfFuel:
            return "燃油耗尽";
        case ScreenType::LevelSelect:
            return "选择关卡";
        case ScreenType::BikeSelect:
            return "选择车辆";
        case ScreenType::MissionSelect:
            return "选择任务";
        case ScreenType::MissionComplete:
            return "任务完成!";
        case ScreenType::MissionFailed:
            return "任务失败";
        case ScreenType::Options:
            return "设置";
        case ScreenType::Unknown:
            break;
    }
    return "";
}

GameUi BuildGameUi(Node& parent) {
    engine::Scene& scene = parent.GetScene();
    GameUi ui;
    ui.Root = scene.CreateNode("UI", &parent);
    ui.Root->AddComponent<engine::ui::UiRoot>();

    // The index is cast straight to a ScreenType, so the enum's screens must be numbered from 0
    // without gaps up to kScreenCount - 1.
    for (int i = 0; i < ScreenManager::kScreenCount; ++i) {
        ui.Screens[static_cast<size_t>(i)] = AddScreen(*ui.Root, static_cast<ScreenType>(i));
    }
    ui.FreeRide = BuildFreeRideScreens(ui.Screens);

    Node& backscreen = *ui.Screens[static_cast<size_t>(ScreenType::Backscreen)];
    // The card must reach below the three buttons. They are centred at kBackscreenColumn, so its
    // lower edge is placed half the column's height plus 32 units under that centre.
    MakeOverlay(backscreen, *ui.Root, kBackscreenColumn, -ColumnHalfHeight(3) - 32.0f);
    AddButtonColumn(backscreen,
                    {{"Resume", "继续游戏", kConfirmColour, ButtonType::BackscreenResume},
                     {"Rate", "给我们评分", kNeutralColour, ButtonType::BackscreenRate},
                     {"Quit", "退出游戏", kCancelColour, ButtonType::BackscreenQuit}},
                    kBackscreenColumn);

    Node& options = *ui.Screens[static_cast<size_t>(ScreenType::Options)];
    // Graphics has no button type because GraphicsTierButton, attached below, answers its clicks.
    AddButtonColumn(options,
                    {{"Sound", "声音开关", kNeutralColour, ButtonType::ToggleSound},
                     {"Graphics", "画质", kNeutralColour, std::nullopt},
                     {"Back", "返回", kCancelColour, ButtonType::GoMainMenu}},
                    kBackscreenColumn);  // so that the backscreen's dimmed panel covers it
    // The lookup goes by name and must match the entry in the list above; after a rename on one
    // side only, the button would stay without its handler. The button must also have a child
    // named Caption that carries a Label.
    if (Node* graphics = options.Find("Graphics")) {
        graphics->AddComponent<GraphicsTierButton>(
            graphics->Find("Caption")->GetComponent<engine::ui::Label>());
    }

    ui.Screen = ui.Root->AddComponent<ScreenManager>();
    // Pushed in index order, so a position in ScreenObj stands for the same ScreenType as in
    // Screens.
    for (Node* screen : ui.Screens) {
        ui.Screen->ScreenObj.emplace_back(screen);
    }
    // A sibling of the interface root, not a child, so the bikes are not part of the UI tree. The
    // node starts hidden and empty.
    Node* bikes = scene.CreateNode("BikeSelectionBikes", &parent);
    bikes->SetActive(false);
    ui.Screen->BikeSelectionBikes = bikes;

    ui.Labels = ui.Root->AddComponent<IngameLabelManager>();
    BuildIngameLabels(*ui.Screens[static_cast<size_t>(ScreenType::Ingame)], ui, *ui.Labels);

    ui.Messages = ui.Root->AddComponent<IngameMessageManager>();
    BuildToast(*ui.Root, ui, *ui.Messages);

    ui.Popups = ui.Root->AddComponent<MessagePopupManager>();
    BuildPopup(*ui.Root, ui, *ui.Popups);

    // Widgets made on an active tree took their anchors before these were set.
    ui.Root->GetComponent<engine::ui::UiRoot>()->UpdateAllAnchors();
    // Every screen is hidden here, the main menu included, so none is visible until something else
    // activates one.
    for (Node* screen : ui.Screens) {
        screen->SetActive(false);
    }
    return ui;
}

}  // namespace openmoto
