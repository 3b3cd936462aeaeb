#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/Sprite.h"

namespace engine {
class Node;
namespace ui {
class Sprite;
}
}  // namespace engine

namespace openmoto {

/// The on-screen stick: dragging moves the knob inside its travel circle and writes the
/// "Horizontal" and "Vertical" axes as fractions of the travel; letting go recentres it.
/// Sits on the stick's drag area; the knob is a child node with a sprite.
class OnScreenJoystick : public engine::Copyable<OnScreenJoystick>,
                         public engine::ui::PointerHandler {
public:
    static OnScreenJoystick* Instance;

    OnScreenJoystick() = default;
    OnScreenJoystick(const OnScreenJoystick& other) = default;
    ~OnScreenJoystick() override;

    /// The knob.
    engine::Ref<engine::Node> JoystickObject;
    /// The knob's sprite, found on JoystickObject at creation.
    engine::Ref<engine::ui::Sprite> JoystickSprite;
    /// Drag accumulated since the last reset, interface units.
    engine::Vec2 CurPos{0.0f};
    /// Knob travel radius, interface units.
    float MoveDistance = 50.0f;
    bool isEnabled = true;
    /// While set the knob cannot go below its centre line.
    bool isStalled = false;

    /// Knob offset as a fraction of MoveDistance; z is 0.
    engine::Vec3 PercentMovement() const { return mPercentMovement; }

    void Awake() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

    bool OnDrag(const engine::Vec2& delta) override;
    bool OnDragEnd() override;

    /// `Position` in interface units, or in fractions of MoveDistance with isPercentage.
    void SetPosition(const engine::Vec2& Position, bool isPercentage);
    void ResetPosition();
    void ToggleJoystickControl(bool active);

private:
    engine::Vec3 mPercentMovement{0.0f};
};

}  // namespace openmoto
