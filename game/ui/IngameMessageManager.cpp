#include "game/ui/IngameMessageManager.h"

#include "engine/core/Time.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "game/audio/SoundManager.h"
#include "game/ui/ScreenManager.h"

#include <algorithm>

#include <cmath>

namespace openmoto {

IngameMessageManager* IngameMessageManager::Instance = nullptr;

void IngameMessageManager::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
    SetOpacity(0.0f);
    if (engine::ui::Label* label = MessageLabel.Get()) {
        label->SetText("");
    }
}

void IngameMessageManager::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void IngameMessageManager::ShowMessage(const std::string& message, float timeUntilFade,
                                       float timeOfFadeInOut, bool forceShow) {
    if (IsMessageVisible && !forceShow) {
        // Only a text already waiting counts as a duplicate; the one on screen may repeat.
        const bool waiting =
            std::any_of(MessageQueue.begin(), MessageQueue.end(),
                        [&](const QueuedIngameMessageStorage& q) { return q.Message == message; });
        if (!waiting) {
            MessageQueue.emplace_back(message, timeUntilFade, timeOfFadeInOut);
        }
        return;
    }
    if (SoundManager* sound = SoundManager::Instance) {
        sound->PlaySound(SoundManager::SoundList::NotificationBeep, 1.0f, 1.0f, false);
    }
    SetOpacity(0.0f);
    if (engine::ui::Label* label = MessageLabel.Get()) {
        label->SetText(message);
    }
    ActiveMessageDisplayTime = 0.0f;
    ActiveMessageFadeTime = timeUntilFade;
    FadeInOutTime = timeOfFadeInOut;
    IsMessageVisible = true;
}

void IngameMessageManager::ShowNextQueuedMessage() {
    // While a message is in progress the first entry would be taken for a duplicate of
    // itself and then removed unseen; it keeps its place until the current one ends.
    if (MessageQueue.empty() || IsMessageVisible) {
        return;
    }
    const QueuedIngameMessageStorage next = MessageQueue.front();
    ShowMessage(next.Message, next.TimeUntilFade, next.TimeOfFadeInOut, false);
    MessageQueue.erase(MessageQueue.begin());
}

float IngameMessageManager::GetOpacity() const {
    const engine::ui::Panel* panel = MessageContainer.Get();
    return panel != nullptr ? panel->GetAlpha() : 0.0f;
}

void IngameMessageManager::SetOpacity(float opacity) {
    if (engine::ui::Panel* panel = MessageContainer.Get()) {
        panel->SetAlpha(std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f));
    }
}

void IngameMessageManager::Update() {
    const ScreenManager* screens = ScreenManager::Instance;
    if (screens == nullptr || !screens->IsIngame()) {
        return;
    }
    if (ActiveMessageDisplayTime >= ActiveMessageFadeTime + FadeInOutTime) {
        return;
    }
    // Game time: the toast stands still while the game is paused.
    const float d = GetTime().GetDeltaTime();
    ActiveMessageDisplayTime += d;
    // A zero fade time jumps straight to the end value.
    const float step = FadeInOutTime > 0.0f ? d / FadeInOutTime : 1.0f;
    const float opacity = GetOpacity();
    if (ActiveMessageDisplayTime >= ActiveMessageFadeTime && opacity > 0.0f) {
        SetOpacity(opacity - step);
    } else if (ActiveMessageDisplayTime <= FadeInOutTime && opacity < 1.0f) {
        SetOpacity(opacity + step);
    }
    if (ActiveMessageDisplayTime >= ActiveMessageFadeTime + FadeInOutTime) {
        IsMessageVisible = false;
        ShowNextQueuedMessage();
    }
}

}  // namespace openmoto
