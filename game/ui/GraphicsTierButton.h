#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/RenderQuality.h"
#include "engine/ui/PointerHandler.h"

#include <string>

namespace engine::ui {
class Label;
}

namespace openmoto {

/// The options screen's graphics button: each click moves to the next graphics tier (low,
/// medium, high, then low again), applies it to the renderer and remembers it in the
/// preference store; its caption names the tier in use.
class GraphicsTierButton : public engine::Copyable<GraphicsTierButton>,
                           public engine::ui::PointerHandler {
public:
    explicit GraphicsTierButton(engine::ui::Label* caption = nullptr);

    static std::string CaptionFor(engine::render::GraphicsTier tier);
    /// The tier after `tier`, wrapping from the highest to the lowest.
    static engine::render::GraphicsTier Next(engine::render::GraphicsTier tier);

    void OnEnable() override;
    bool OnClick() override;

private:
    void ShowTier();

    engine::Ref<engine::ui::Label> mCaption;
};

/// Applies the graphics tier forced on the command line, else the player's remembered one,
/// to the scene's renderer, if both exist.
void ApplyRememberedGraphicsTier(engine::Scene& scene);

}  // namespace openmoto
