#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Widget.h"

namespace openmoto {

/// Keeps one side of its node's widget at least MarginDistance interface units clear of
/// another widget, for overlays that would cover each other on screens of other shapes:
/// when the side reaches into the margin it is anchored to the other widget's near edge.
/// A widget grown beyond its first size gets its first anchor back.
class AdjustAtMinDistance : public engine::Copyable<AdjustAtMinDistance> {
public:
    enum class Sides : int { Left = 0, Right = 1, Top = 2, Bottom = 3 };
    /// When the distance is checked: at creation, when first active, when enabled, or
    /// every frame.
    enum class RunOn : int { Awake = 0, Start = 1, OnEnable = 2, Update = 3 };

    // Scene data.

    engine::Ref<engine::ui::Widget> TargetWidget;
    float MarginDistance = 0.0f;
    Sides SelfSideToAdjust = Sides::Left;
    RunOn SelectedRunOn = RunOn::Awake;

    // Taken at creation.

    engine::Ref<engine::ui::Widget> SelfWidget;
    engine::Ref<engine::Node> InitialAnchorTransform;
    float InitialAnchorRelative = 0.0f;
    float InitialAnchorAbsolute = 0.0f;
    float InitialWidth = 0.0f;
    float InitialHeight = 0.0f;
    engine::ui::Widget::Side SelectedAnchor = engine::ui::Widget::Side::Left;

    void UpdateDistance();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;
};

}  // namespace openmoto
