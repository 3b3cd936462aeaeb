#pragma once

namespace engine::input {

class InputService;

/// A device source the service polls once a frame, before it takes the frame's state
/// (SdlInput for SDL's controllers and sensors). Headless runs have none.
class InputBackend {
public:
    virtual ~InputBackend() = default;
    /// Hands new device state to `service` (OnPlatformEvent, SetAcceleration).
    virtual void Poll(InputService& service) = 0;
    /// Shows or hides the platform's text keyboard (text input on the desktop).
    virtual void SetTextKeyboardShown(bool shown) = 0;
    /// Shakes one controller (by its id in the controller events) for `milliseconds`;
    /// strengths 0..1. False when the device cannot.
    virtual bool Rumble(int /*controllerId*/, float /*low*/, float /*high*/, int /*milliseconds*/) {
        return false;
    }
};

}  // namespace engine::input
