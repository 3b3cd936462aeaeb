/*
 * Cycles the graphics quality from a button and restores the chosen tier later. The renderer holds
 * the tier in use; the button keeps no copy and reads it back whenever it writes its caption. A
 * click changes the renderer first and then the preference store, from which
 * ApplyRememberedGraphicsTier reads.
 */
#include "game/ui/GraphicsTierButton.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Label.h"
#include "game/core/GameContext.h"

namespace openmoto {

using engine::render::GraphicsTier;

GraphicsTierButton::GraphicsTierButton(engine::ui::Label* caption) : mCaption(caption) {}

std::string GraphicsTierButton::CaptionFor(GraphicsTier tier) {
    switch (tier) {
        case GraphicsTier::Low:
            return "[b]画质: 低[/b]";
        case GraphicsTier::Medium:
            return "[b]画质: 中[/b]";
        case GraphicsTier::High:
            return "[b]画质: 高[/b]";
    }
    // Reached only by a value outside the three tiers; the caption then names none.
    return "[b]画质[/b]";
}

GraphicsTier GraphicsTierButton::Next(GraphicsTier tier) {
    switch (tier) {
        case GraphicsTier::Low:
            return GraphicsTier::Medium;
        case GraphicsTier::Medium:
            return GraphicsTier::High;
        case GraphicsTier::High:
            return GraphicsTier::Low;
    }
    return GraphicsTier::High;
}

// The tier may have changed while the button was hidden, so the caption is refreshed each time it
// is enabled.
void GraphicsTierButton::OnEnable() {
    ShowTier();
}

bool GraphicsTierButton::OnClick() {
    auto* renderer = GetScene().GetService<engine::render::Renderer>();
    if (renderer == nullptr) {
        return false;
    }
    const GraphicsTier tier = Next(renderer->GetGraphicsTier());
    renderer->SetGraphicsTier(tier);
    // Without a GameContext the new tier still takes effect but is not remembered.
    if (const auto* context = GetScene().GetService<GameContext>()) {
        engine::render::SaveGraphicsTier(context->Preferences, tier);
    }
    engine::log::Info("Graphics tier {}", engine::render::TierName(tier));
    ShowTier();
    return true;
}

void GraphicsTierButton::ShowTier() {
    const auto* renderer = GetScene().GetService<engine::render::Renderer>();
    if (engine::ui::Label* caption = mCaption.Get(); caption != nullptr && renderer != nullptr) {
        caption->SetText(CaptionFor(renderer->GetGraphicsTier()));
    }
}

void ApplyRememberedGraphicsTier(engine::Scene& scene) {
    auto* renderer = scene.GetService<engine::render::Renderer>();
    const auto* context = scene.GetService<GameContext>();
    if (renderer == nullptr || context == nullptr) {
        return;
    }
    // A forced tier wins and is not saved: with Low forced and High stored, the renderer gets Low
    // and the store keeps High.
    if (context->ForcedGraphicsTier) {
        renderer->SetGraphicsTier(*context->ForcedGraphicsTier);
    } else if (const auto tier = engine::render::LoadGraphicsTier(context->Preferences)) {
        renderer->SetGraphicsTier(*tier);
    }
}

}  // namespace openmoto
