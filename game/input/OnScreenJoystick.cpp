/*
 * Turns drag movement into a knob position and two input axes. Each drag adds to a running offset,
 * and SetPosition limits that offset to the travel circle, moves the knob and passes the fractions
 * to the input manager. Letting go sends zero through the same path, so knob and axes stay in
 * step.
 */
#include "game/input/OnScreenJoystick.h"

#include "engine/core/CloneMap.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/math/Vector.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "game/input/InputManager.h"

#include <algorithm>

#include <cmath>

namespace openmoto {

OnScreenJoystick* OnScreenJoystick::Instance = nullptr;

OnScreenJoystick::~OnScreenJoystick() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void OnScreenJoystick::Awake() {
    // The first joystick to wake keeps the registration. A later one destroys its own node and
    // returns before looking up its sprite.
    if (Instance != nullptr && Instance != this) {
        engine::log::Warning("OnScreenJoystick: a joystick is already registered; removing {}",
                             GetNode().GetName());
        GetScene().Destroy(&GetNode());
        return;
    }
    Instance = this;
    if (JoystickObject) {
        JoystickSprite = JoystickObject->GetComponent<engine::ui::Sprite>();
    }
    if (!JoystickSprite) {
        engine::log::Warning("OnScreenJoystick: the knob has no sprite");
    }
}

void OnScreenJoystick::OnDestroy() {
    // A rejected duplicate is torn down too, and the check stops it from clearing the pointer to
    // the registered joystick.
    if (Instance == this) {
        Instance = nullptr;
    }
}

void OnScreenJoystick::OnCloned(const engine::CloneMap& map) {
    // The defaulted copy constructor copies both references as they are, so they need remapping to
    // the clone's own knob.
    JoystickObject = map.Remap(JoystickObject.Get());
    JoystickSprite = map.Remap(JoystickSprite.Get());
}

bool OnScreenJoystick::OnDrag(const engine::Vec2& delta) {
    if (isEnabled) {
        // CurPos is kept unclamped: with a radius of 50, dragging 80 right and then 20 back leaves
        // it at 60 and the knob still at 50.
        CurPos += delta;
        SetPosition(CurPos, false);
    }
    return true;
}

bool OnScreenJoystick::OnDragEnd() {
    if (isEnabled) {
        ResetPosition();
    }
    return true;
}

void OnScreenJoystick::SetPosition(const engine::Vec2& Position, bool isPercentage) {
    engine::Vec2 p = isPercentage ? Position * MoveDistance : Position;
    // Done before the direction is taken, so (30, -40) becomes (30, 0) and keeps its full sideways
    // 30.
    if (isStalled && p.y < 0.0f) {
        p.y = 0.0f;
    }
    // Clamping each part to the unit direction's share of the radius keeps the knob inside
    // the travel circle.
    const engine::Vec2 u = engine::math::Normalized(p);
    // With a radius of 50, (60, 80) has direction (0.6, 0.8), so the limits are 30 and 40 and the
    // fractions 0.6 and 0.8.
    const float maxX = std::abs(u.x * MoveDistance);
    const float maxY = std::abs(u.y * MoveDistance);
    p.x = std::clamp(p.x, -maxX, maxX);
    p.y = std::clamp(p.y, -maxY, maxY);

    mPercentMovement = engine::Vec3(p.x / MoveDistance, p.y / MoveDistance, 0.0f);
    if (JoystickObject) {
        JoystickObject->SetLocalPosition(engine::Vec3(p, 0.0f));
    }
    if (InputManager::Instance != nullptr) {
        InputManager::Instance->SetAxis("Horizontal", mPercentMovement.x);
        InputManager::Instance->SetAxis("Vertical", mPercentMovement.y);
    }
}

void OnScreenJoystick::ResetPosition() {
    SetPosition(engine::Vec2(0.0f), false);
    // SetPosition leaves CurPos alone, so it is cleared here or the next drag would continue from
    // the old offset.
    CurPos = engine::Vec2(0.0f);
}

void OnScreenJoystick::ToggleJoystickControl(bool active) {
    isEnabled = active;
    if (JoystickSprite) {
        JoystickSprite->SetEnabled(active);
    }
}

}  // namespace openmoto
