/*
 * Keeps one side of a widget at least a margin away from a target widget by anchoring that side to
 * the target once it comes too close. Awake records the widget's first anchor and size, and
 * UpdateDistance compares against them, so Awake has to come first. SelectedRunOn picks the one
 * callback that triggers the check. When the widget has grown past its first size, the recorded
 * anchor is put back.
 */
#include "game/camera/AdjustAtMinDistance.h"

#include "engine/core/Node.h"
#include "engine/math/Mathf.h"

namespace openmoto {
namespace {

using Side = engine::ui::Widget::Side;

Side WidgetSide(AdjustAtMinDistance::Sides side) {
    switch (side) {
        case AdjustAtMinDistance::Sides::Left:
            return Side::Left;
        case AdjustAtMinDistance::Sides::Right:
            return Side::Right;
        case AdjustAtMinDistance::Sides::Top:
            return Side::Top;
        case AdjustAtMinDistance::Sides::Bottom:
            return Side::Bottom;
    }
    // Reached only by a value outside the enum, which is treated as Left.
    return Side::Left;
}

}  // namespace

void AdjustAtMinDistance::Awake() {
    SelfWidget = GetComponent<engine::ui::Widget>();
    SelectedAnchor = WidgetSide(SelfSideToAdjust);
    // Without a Widget on the node nothing is recorded, and UpdateDistance later returns at its
    // null check.
    if (const engine::ui::Widget* self = SelfWidget.Get()) {
        const engine::ui::Widget::Anchor& anchor = self->GetAnchor(SelectedAnchor);
        InitialAnchorTransform = anchor.target;
        InitialAnchorRelative = anchor.relative;
        InitialAnchorAbsolute = anchor.absolute;
        InitialWidth = self->GetWidth();
        InitialHeight = self->GetHeight();
    }
    // Must follow the recording above: UpdateDistance may replace the anchor, and the replaced one
    // would then be stored as the initial one.
    if (SelectedRunOn == RunOn::Awake) {
        UpdateDistance();
    }
}

void AdjustAtMinDistance::Start() {
    if (SelectedRunOn == RunOn::Start) {
        UpdateDistance();
    }
}

void AdjustAtMinDistance::OnEnable() {
    if (SelectedRunOn == RunOn::OnEnable) {
        UpdateDistance();
    }
}

void AdjustAtMinDistance::Update() {
    if (SelectedRunOn == RunOn::Update) {
        UpdateDistance();
    }
}

void AdjustAtMinDistance::UpdateDistance() {
    engine::ui::Widget* self = SelfWidget.Get();
    const engine::ui::Widget* target = TargetWidget.Get();
    if (self == nullptr || target == nullptr) {
        return;
    }
    // Growth in either dimension is enough, but it must exceed the first size: with an initial
    // width of 300, 301 restores the anchor and 300 goes on to the distance test. The return
    // leaves that test to the next call.
    if (self->GetWidth() > InitialWidth || self->GetHeight() > InitialHeight) {
        // Grown (a larger screen or text): the first anchor fits again.
        self->SetAnchor(SelectedAnchor, InitialAnchorTransform.Get(), InitialAnchorRelative,
                        InitialAnchorAbsolute);
        self->ResetAndUpdateAnchors();
        return;
    }
    const glm::vec4 rect = self->GetLocalRect();  // left, bottom, right, top
    const float midX = 0.5f * (rect.x + rect.z);
    const float midY = 0.5f * (rect.y + rect.w);
    const engine::Node& selfNode = self->GetNode();
    const engine::Node& targetNode = target->GetNode();
    // Converts through world space into the target's local space, so differing parents, positions
    // and scales are accounted for and the margin counts in the target's units.
    const auto inTarget = [&](float x, float y) {
        return targetNode.InverseTransformPoint(selfNode.TransformPoint(engine::Vec3(x, y, 0.0f)));
    };
    const engine::Vec2 pivot = target->GetPivot();
    const float w = target->GetWidth();
    const float h = target->GetHeight();
    const float margin = MarginDistance;
    engine::Node* targetAnchor = &target->GetNode();
    bool changed = false;
    switch (SelfSideToAdjust) {
        case Sides::Left:
            // The limit is the target's right edge plus the margin. With pivot 0.5, width 200 and
            // margin 10 it is 100 + 10 = 110, so a left edge at 105 is too close and gets anchored
            // to the right edge (relative 1) plus 10.
            if (inTarget(rect.x, midY).x <=
                margin + static_cast<float>(engine::math::RoundToInt((1.0f - pivot.x) * w))) {
                self->SetAnchor(Side::Left, targetAnchor, 1.0f, margin);
                changed = true;
            }
            break;
        case Sides::Bottom:
            if (inTarget(midX, rect.y).y <=
                margin + static_cast<float>(engine::math::RoundToInt((1.0f - pivot.y) * h))) {
                self->SetAnchor(Side::Bottom, targetAnchor, 1.0f, margin);
                changed = true;
            }
            break;
        case Sides::Right:
            // Mirror of the left case, with the target's left edge less the margin as limit: with
            // the same numbers -100 - 10 = -110, so a right edge at -105 is too close. Hence
            // relative 0 and a negative offset.
            if (inTarget(rect.z, midY).x >=
                -margin + static_cast<float>(engine::math::RoundToInt(-pivot.x * w))) {
                self->SetAnchor(Side::Right, targetAnchor, 0.0f, -margin);
                changed = true;
            }
            break;
        case Sides::Top:
            if (inTarget(midX, rect.w).y >=
                -margin + static_cast<float>(engine::math::RoundToInt(-pivot.y * h))) {
                self->SetAnchor(Side::Top, targetAnchor, 0.0f, -margin);
                changed = true;
            }
            break;
    }
    // Anchors are recalculated only after one was set, so a check that finds enough distance
    // leaves the layout untouched.
    if (changed) {
        self->ResetAndUpdateAnchors();
    }
}

}  // namespace openmoto
