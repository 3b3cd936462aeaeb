#pragma once

#include "engine/input/PlatformEvents.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace engine::input {

class InputService;

/// Plays the devices for tests, headless and scripted runs: keys, named controllers with
/// sticks and buttons, fingers, tilt. Everything but tilt and axis overrides travels as the
/// platform events a window would send, to `hub` when given (the service and the widget
/// toolkit listen there) or else straight to the service.
class InputInjector {
public:
    /// Ids of injected controllers start here, clear of SDL's instance ids.
    static constexpr int kFirstControllerId = 1 << 20;

    explicit InputInjector(InputService& service, PlatformEventHub* hub = nullptr);

    /// A key by name (InputNames.h) or SDL key code. False, logged, for a name that is no key.
    bool KeyDown(std::string_view keyName);
    bool KeyUp(std::string_view keyName);
    void KeyDown(int keyCode);
    void KeyUp(int keyCode);

    /// Connects a controller reporting `name`; returns its id.
    int ConnectController(std::string name);
    void DisconnectController(int id);
    /// `axisName` "leftx".."righttrigger" (sticks -1..1, triggers 0..1); `buttonName` "a",
    /// "dpup"... False, logged, for an unknown name.
    bool SetControllerAxis(int id, std::string_view axisName, float value);
    bool SetControllerButton(int id, std::string_view buttonName, bool down);

    /// Fingers by id (0..); positions in drawable pixels.
    void TouchDown(int64_t fingerId, float x = 0.0f, float y = 0.0f);
    void TouchUp(int64_t fingerId);
    /// Puts exactly `count` fingers (ids 0..count-1) on the screen.
    void SetTouchCount(int count);

    void SetAcceleration(const Vec3& acceleration);
    /// See InputService::SetAxisOverride.
    void SetAxis(std::string_view axisName, std::optional<float> value);

private:
    void Send(const PlatformEvent& event);

    InputService& mService;
    PlatformEventHub* mHub;
    int mNextControllerId = kFirstControllerId;
    std::set<int64_t> mFingers;
};

}  // namespace engine::input
