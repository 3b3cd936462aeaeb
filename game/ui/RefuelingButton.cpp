/*
 * Runs a refuelling countdown and offers two ways off the screen. OnEnable restarts the wait, and
 * Update counts it down in unscaled time, moving the meter each frame and the label's dots in
 * slower steps. When the time is up, Update switches label, sprite and colour to their ready look,
 * and the label's colour then marks that switch as done. RefuelButtonClick obeys the countdown,
 * while RefuelBikeSelectionClick ignores it. Both reset the time scale and hand the screen change
 * to ScreenManager's queue.
 */
#include "game/ui/RefuelingButton.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Widget.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/input/InputManager.h"
#include "game/persistence/SaveDataManager.h"
#include "game/ui/ScreenManager.h"

#include <string>

namespace openmoto {

RefuelingButton* RefuelingButton::Instance = nullptr;

namespace {

using Screen = ScreenManager::ScreenType;
using SoundList = SoundManager::SoundList;

void ShowScreen(Screen screen) {
    if (ScreenManager* screens = ScreenManager::Instance) {
        screens->SetScreen(screen, true);
    }
}

}  // namespace

void RefuelingButton::Awake() {
    // A newer button takes over the slot, so OnDestroy must check for itself before clearing, or
    // an older one going away would unregister the newer.
    Instance = this;
}

void RefuelingButton::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void RefuelingButton::OnEnable() {
    CurWaitDots = 0;
    TimeSinceLastLabelUpdate = 0.0f;
    RemainingReadyTime = TotalReadyTime;
    SetLabel("加油中");
    if (engine::ui::Label* label = FuelingLabel.Get()) {
        // Restoring the wait colour also clears the mark by which Update knows the ready look is
        // in place.
        label->SetColor(LabelWaitColor);
    }
    if (engine::ui::Sprite* sprite = FuelingSprite.Get()) {
        sprite->SetSpriteName(kWaitSprite);
    }
    SetMeter(0.0f);
}

void RefuelingButton::Update() {
    const float dt = GetScene().GetTime().GetUnscaledDeltaTime();
    RemainingReadyTime -= dt;
    TimeSinceLastLabelUpdate += dt;
    // With 5 seconds in total and 2 left this is 1 - 2/5 = 0.6. A total of zero counts as fully
    // waited and avoids the division.
    const float waited = TotalReadyTime > 0.0f ? 1.0f - RemainingReadyTime / TotalReadyTime : 1.0f;
    if (RemainingReadyTime > 0.0f) {
        SetMeter(waited);
        if (TimeSinceLastLabelUpdate <= kDotStepSeconds) {
            return;
        }
        // Time beyond the step is dropped, so a step lasts slightly longer than kDotStepSeconds,
        // up to one frame.
        TimeSinceLastLabelUpdate = 0.0f;
        // The count cycles 0, 1, 2, 3, 0. Spaces fill the unused places: a count of 1 gives one
        // dot and two spaces, so the text keeps its length.
        CurWaitDots = (CurWaitDots + 1) % 4;
        SetLabel("加油" + std::string(static_cast<size_t>(CurWaitDots), '.') +
                 std::string(static_cast<size_t>(3 - CurWaitDots), ' '));
        engine::ui::Sprite* sprite = FuelingSprite.Get();
        if (sprite != nullptr && sprite->GetSpriteName() != kWaitSprite) {
            sprite->SetSpriteName(kWaitSprite);
        }
        engine::ui::Label* label = FuelingLabel.Get();
        if (label != nullptr && !LabelColorIs(LabelWaitColor)) {
            label->SetColor(LabelWaitColor);
        }
        return;
    }
    // The ready look was set on an earlier frame, so there is nothing left to change until the
    // next OnEnable.
    if (LabelColorIs(LabelReadyColor)) {
        return;
    }
    SetLabel("继续 >");
    if (engine::ui::Sprite* sprite = FuelingSprite.Get()) {
        sprite->SetSpriteName(kReadySprite);
    }
    if (engine::ui::Label* label = FuelingLabel.Get()) {
        label->SetColor(LabelReadyColor);
    }
    SetMeter(waited);
}

void RefuelingButton::RefuelButtonClick() {
    // Clicks during the wait do nothing; the countdown goes on in Update.
    if (RemainingReadyTime > 0.0f) {
        return;
    }
    if (GameManager* game = GameManager::Instance) {
        game->SetPausedState(false);
    }
    GetScene().GetTime().SetTimeScale(1.0f);
    ShowScreen(Screen::Ingame);
    if (InputManager* input = InputManager::Instance) {
        // The ride is handed back with these axes at zero, whatever they held before.
        for (const char* axis : {"Vertical", "Horizontal", "Acceleration"}) {
            input->SetAxis(axis, 0.0f);
        }
    }
}

void RefuelingButton::RefuelBikeSelectionClick() {
    GameManager* game = GameManager::Instance;
    if (game != nullptr) {
        game->SetPausedState(false);
    }
    GetScene().GetTime().SetTimeScale(1.0f);
    if (SaveDataManager* save = SaveDataManager::Instance) {
        // Counted and saved right away, before the screen change is requested.
        ++save->PlayerAnalytics.TotalBikeSelectViews;
        save->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Analytics);
    }
    if (game != nullptr) {
        game->SetIngameBikeSelectFlashState(false);
    }
    SoundManager* sounds = SoundManager::Instance;
    if (sounds != nullptr) {
        sounds->PlaySound(SoundList::Select, 1.0f, 0.75f, false);
    }
    ShowScreen(Screen::BikeSelect);
    // The pause lifted above is put back here. SetScreen only queues its request, so the game is
    // already paused again when the bike-select screen opens some frames later.
    if (game != nullptr) {
        game->SetPausedState(true);
    }
    if (sounds != nullptr) {
        sounds->FadeOutAudio(SoundList::MenuMusic, true);
        sounds->FadeInAudio(SoundList::ShopMusic, 1.0f, 1.0f, true);
    }
}

void RefuelingButton::SetMeter(float fraction) {
    engine::ui::Widget* meter = RefuelMeter.Get();
    if (meter == nullptr) {
        return;
    }
    meter->SetAnchor(engine::ui::Widget::Side::Right, meter->GetNode().GetParent(), fraction, 0.0f);
    meter->UpdateAnchors();
}

void RefuelingButton::SetLabel(const std::string& text) {
    if (engine::ui::Label* label = FuelingLabel.Get()) {
        label->SetText(text);
    }
}

// Without a label this is false, so Update does not take the ready look as set.
bool RefuelingButton::LabelColorIs(const engine::Color& colour) const {
    const engine::ui::Label* label = FuelingLabel.Get();
    return label != nullptr && label->GetColor() == colour;
}

}  // namespace openmoto
