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
    /// Holds the two steering buttons; the game manager shows it for button steering and
    /// hides it for tilt (its ButtonControlsContainer). The pedals and the lean buttons are
    /// outside it: tilting the device only steers.
    engine::Node* ButtonControlsContainer = nullptr;
    /// Index = VehicleAccelButtonHandler::Type value. The pedals sit directly on the screen.
    std::array<VehicleAccelButtonHandler*, 6> Buttons{};
    /// Holds the two lean buttons.
    engine::Node* LeanButtons = nullptr;
    /// Holds the tilt hint, which shows where the steering buttons were while they are hidden.
    engine::Node* TiltHint = nullptr;
    /// The game controller's buttons, for controller mode; starts hidden.
    engine::Node* ControllerLegend = nullptr;
    /// The stick's drag area; starts hidden, for the controls that steer by stick.
    engine::Node* Joystick = nullptr;
    engine::Node* JoystickKnob = nullptr;
    OnScreenJoystick* Stick = nullptr;
};

/// Creates the on-screen driving controls under the in-game screen's root: pedals on the
/// right, turn buttons on the left (with the tilt hint in their place), lean buttons above
/// the pedals, the controller's legend (hidden) and the on-screen stick (hidden) on the left. Sides
/// are anchored to the interface root above `ingameScreen` when there is one. The tilt reader is
/// not a widget: it lives with the other managers.
IngameControls BuildIngameControls(engine::Node& ingameScreen);

}  // namespace openmoto
