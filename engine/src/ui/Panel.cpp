/*
 * Computes a panel's opacity and clipping rectangle, with opacity inherited from the panels above
 * it.
 */
#include "engine/ui/Panel.h"

#include "engine/core/Node.h"

#include <algorithm>

namespace engine::ui {

void Panel::SetAlpha(float alpha) {
    mAlpha = std::clamp(alpha, 0.0f, 1.0f);
}

// Multiplies up the chain: 0.5 inside 0.5 gives 0.25.
float Panel::GetFinalAlpha() const {
    const Panel* parent = GetParentPanel();
    return mAlpha * (parent != nullptr ? parent->GetFinalAlpha() : 1.0f);
}

glm::vec4 Panel::GetClipRect() const {
    const float cx = mClip.x + mClipOffset.x;
    const float cy = mClip.y + mClipOffset.y;
    // From centre and full size to minimum x, y and maximum x, y.
    return glm::vec4(cx - mClip.z * 0.5f, cy - mClip.w * 0.5f, cx + mClip.z * 0.5f,
                     cy + mClip.w * 0.5f);
}

Panel* Panel::GetParentPanel() const {
    const Node* parent = GetNode().GetParent();
    return parent != nullptr ? parent->GetComponentInParent<Panel>(true) : nullptr;
}

}  // namespace engine::ui
