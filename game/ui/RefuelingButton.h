#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Color.h"

namespace engine::ui {
class Label;
class Sprite;
class Widget;
}  // namespace engine::ui

namespace openmoto {

/// The out-of-fuel screen's wait-and-continue button: a few seconds of refuelling with
/// dots running on the label and a meter filling, then a continue button back to the ride.
/// It runs on real time, since the game is paused behind it.
class RefuelingButton : public engine::Copyable<RefuelingButton> {
public:
    /// The newest one created.
    static RefuelingButton* Instance;

    static constexpr const char* kWaitSprite = "Gas Station";
    static constexpr const char* kReadySprite = "Motorbike";
    /// Seconds between steps of the dots.
    static constexpr float kDotStepSeconds = 0.2f;

    engine::Ref<engine::ui::Label> FuelingLabel;
    engine::Ref<engine::ui::Sprite> FuelingSprite;
    engine::Color LabelWaitColor = engine::Color::FromHex(0xFFD23C);
    engine::Color LabelReadyColor = engine::Color::FromHex(0x6CF08A);
    float TotalReadyTime = 5.0f;      ///< seconds the player waits
    float RemainingReadyTime = 5.0f;  ///< seconds left
    int CurWaitDots = 0;              ///< 0..3
    float TimeSinceLastLabelUpdate = 0.0f;
    /// Fills while waiting: its right edge is anchored to its parent at the part waited.
    engine::Ref<engine::ui::Widget> RefuelMeter;

    /// Back to the ride, once the wait is over.
    void RefuelButtonClick();
    /// To the bike-select screen, at once.
    void RefuelBikeSelectionClick();
    bool IsReady() const { return RemainingReadyTime <= 0.0f; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SetMeter(float fraction);
    void SetLabel(const std::string& text);
    bool LabelColorIs(const engine::Color& colour) const;
};

}  // namespace openmoto
