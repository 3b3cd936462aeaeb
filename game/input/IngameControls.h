#pragma once

#include "game/input/VehicleAccelButtonHandler.h"

#include <array>

namespace engine {
class Node;
}

namespace openmoto {

class OnScreenJoystick;

/// What BuildIngameControls made; every pointer belongs to the scene.
struct IngameControls {
    /// Holds the six driving buttons; the game manager shows it for button steering and
    /// hides it for tilt (its ButtonControlsContainer).
    engine::Node* ButtonControlsContainer = nullptr;
    /// Index = VehicleAccelButtonHandler::Type value.
    std::array<VehicleAccelButtonHandler*, 6> Buttons{};
    /// The stick's drag area; starts hidden, for the controls that steer by stick.
    engine::Node* Joystick = nullptr;
    engine::Node* JoystickKnob = nullptr;
    OnScreenJoystick* Stick = nullptr;
};

/// Creates the on-screen driving controls under the in-game screen's root: pedals on the
/// right, turn buttons on the left, lean buttons above the pedals, and the on-screen stick
/// (hidden) on the left. Sides are anchored to the interface root above `ingameScreen`
/// when there is one. The tilt reader is not a widget: it lives with the other managers.
IngameControls BuildIngameControls(engine::Node& ingameScreen);

}  // namespace openmoto
