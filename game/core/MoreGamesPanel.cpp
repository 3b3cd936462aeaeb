/*
 * Builds a hidden card over the menu and closes it on a click. BuildMoreGamesPanel nests a dimming
 * panel under a root of its own, then the card, its texts and the button, and returns the panel
 * rather than the root. OnClick switches that same node off without destroying it, so the caller
 * can show it again by activating it.
 */
#include "game/core/MoreGamesPanel.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Color.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"
#include "game/platform/JarLoader.h"

namespace openmoto {
namespace {

/// Over the screens and the backscreen, under the popup root of the interface.
constexpr int kRootDepth = 5;

// The width of 520 keeps text inside the 600 wide card, and the height follows the text. The depth
// must be above that of the sprite behind it.
engine::ui::Label* AddLabel(engine::Node& parent, const char* name, const char* text, float size,
                            float y, int depth) {
    engine::Node* node = parent.GetScene().CreateNode(name, &parent);
    node->SetLocalPosition(engine::Vec3(0.0f, y, 0.0f));
    auto* label = node->AddComponent<engine::ui::Label>();
    label->SetFontSize(size);
    label->SetAlignment(engine::ui::TextAlignment::Center);
    label->SetOverflow(engine::ui::Label::Overflow::ResizeHeight);
    label->SetWidth(520.0f);
    label->SetText(text);
    label->SetDepth(depth);
    return label;
}

}  // namespace

bool MoreGamesPanel::OnClick() {
    JarLoader::DoHapticFeedback(1);
    // The component sits on the node that was returned to the caller, so this hides the dimming
    // and the card together.
    GetNode().SetActive(false);
    return true;
}

engine::Node* BuildMoreGamesPanel(engine::Node& parent) {
    engine::Scene& scene = parent.GetScene();
    engine::Node* root = scene.CreateNode("MoreGamesRoot", &parent);
    root->AddComponent<engine::ui::UiRoot>()->SetDepth(kRootDepth);

    engine::Node* panel = scene.CreateNode("MoreGames", root);
    panel->AddComponent<engine::ui::Panel>();
    auto* dim = panel->AddComponent<engine::ui::Sprite>("White");
    dim->SetColor(engine::Color(0.0f, 0.0f, 0.0f, 0.6f));
    dim->SetAnchors(root, 0.0f, 0.0f, 1.0f, 1.0f);
    dim->SetRaycastTarget(true);  // swallows taps meant for the menu below
    // The card and the Close button get no handler of their own; closing relies on their clicks
    // reaching this node.
    panel->AddComponent<MoreGamesPanel>();

    engine::Node* card = scene.CreateNode("Card", panel);
    auto* back = card->AddComponent<engine::ui::Sprite>("Panel", engine::ui::Sprite::Type::Sliced);
    back->SetSize(600.0f, 320.0f);
    back->SetColor(engine::Color(0.16f, 0.18f, 0.22f, 1.0f));
    back->SetDepth(1);
    AddLabel(*card, "Title", "更多游戏", 34.0f, 110.0f, 2);
    AddLabel(*card, "Body", "感谢游玩 OpenMoto！\n目前还没有其他作品，敬请期待。", 24.0f, 20.0f, 2);

    engine::Node* button = scene.CreateNode("Close", card);
    button->SetLocalPosition(engine::Vec3(0.0f, -105.0f, 0.0f));
    auto* face =
        button->AddComponent<engine::ui::Sprite>("Button", engine::ui::Sprite::Type::Sliced);
    face->SetSize(200.0f, 64.0f);
    face->SetColor(engine::Color(0.93f, 0.55f, 0.13f, 1.0f));
    // Depths rise from the back: card 1, button face and card texts 2, button caption 3.
    face->SetDepth(2);
    face->SetRaycastTarget(true);
    AddLabel(*button, "Caption", "关闭", 26.0f, 0.0f, 3);

    panel->SetActive(false);
    return panel;
}

}  // namespace openmoto
