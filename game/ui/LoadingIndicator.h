#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <array>
#include <string>

namespace engine::ui {
class Label;
class Widget;
}  // namespace engine::ui

namespace openmoto {

/// The loading screen's movement: a bar that fills toward the end while the screen is open,
/// three dots that pulse in turn and the caption's trailing dots. It runs on real time,
/// because level entry may keep game time stopped, and starts over each time the screen
/// opens.
class LoadingIndicator : public engine::Copyable<LoadingIndicator> {
public:
    /// The bar's track; the fill's right edge is anchored to it.
    engine::Ref<engine::ui::Widget> Track;
    engine::Ref<engine::ui::Widget> Fill;
    engine::Ref<engine::ui::Label> Caption;
    std::array<engine::Ref<engine::ui::Widget>, 3> Dots;
    /// The caption before its dots.
    std::string CaptionText = "加载中";

    /// Real seconds since the screen opened.
    float TimeShown = 0.0f;

    /// The bar's fill (0..1) after `seconds`: quick at first, then ever slower, so that it
    /// keeps moving however long the load takes and never claims to be done.
    static float Progress(float seconds);
    /// How many trailing dots the caption shows after `seconds` (0..3, a step each 0.3 s).
    static int CaptionDots(float seconds);

    void OnEnable() override;
    void Update() override;

private:
    void Apply();
};

}  // namespace openmoto
