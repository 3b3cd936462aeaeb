#include "game/ui/LoadingIndicator.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/ui/Label.h"
#include "engine/ui/Widget.h"

#include <algorithm>

#include <cmath>

namespace openmoto {

namespace {

// Most of the bar fills in the first two seconds, about what a level entry takes.
constexpr float kFillSeconds = 1.4f;
constexpr float kMostProgress = 0.97f;
constexpr float kDotSeconds = 0.3f;
constexpr float kPulseSeconds = 0.9f;
constexpr float kStubWidth = 18.0f;

}  // namespace

float LoadingIndicator::Progress(float seconds) {
    if (!(seconds > 0.0f)) {
        return 0.0f;
    }
    return kMostProgress * (1.0f - std::exp(-seconds / kFillSeconds));
}

int LoadingIndicator::CaptionDots(float seconds) {
    if (!(seconds > 0.0f)) {
        return 0;
    }
    return static_cast<int>(std::fmod(seconds / kDotSeconds, 4.0f));
}

void LoadingIndicator::OnEnable() {
    TimeShown = 0.0f;
    Apply();
}

void LoadingIndicator::Update() {
    TimeShown += GetScene().GetTime().GetUnscaledDeltaTime();
    Apply();
}

void LoadingIndicator::Apply() {
    if (engine::ui::Widget* fill = Fill.Get(); fill != nullptr && Track) {
        // The fill starts as a short stub inside the track's rim and ends at the rim.
        const float progress = Progress(TimeShown);
        fill->SetAnchor(engine::ui::Widget::Side::Right, &Track->GetNode(), progress,
                        kStubWidth + 5.0f - (kStubWidth + 10.0f) * progress);
        fill->UpdateAnchors();
    }
    if (engine::ui::Label* caption = Caption.Get()) {
        const int dots = CaptionDots(TimeShown);
        // Spaces keep the centred caption from shifting as the dots come and go.
        caption->SetText("[b]" + CaptionText + std::string(static_cast<size_t>(dots), '.') +
                         std::string(static_cast<size_t>(3 - dots), ' ') + "[/b]");
    }
    const float phase = std::fmod(TimeShown, kPulseSeconds) / kPulseSeconds;
    for (size_t i = 0; i < Dots.size(); ++i) {
        engine::ui::Widget* dot = Dots[i].Get();
        if (dot == nullptr) {
            continue;
        }
        // Each dot brightens in its third of the cycle and fades over the next.
        float local = phase - static_cast<float>(i) / static_cast<float>(Dots.size());
        local -= std::floor(local);
        const float glow = std::max(0.0f, 1.0f - local * 1.5f);
        dot->SetAlpha(0.25f + 0.75f * glow);
    }
}

}  // namespace openmoto
