#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace engine::input {

/// A game controller that exists only in SDL (a virtual joystick): it shows up, hot-plug
/// and all, exactly like a real pad of that name, so tests and scripted runs drive the whole
/// path from SDL to the game. The pad has SDL's standard controller layout; SDL picks its
/// mapping from the name, as it would for a real pad ("Xbox 360 Controller" gets the Xbox
/// layout), and the values set here go to whichever joystick axis, button or hat that
/// mapping reads.
class VirtualGamepad {
public:
    /// Null when SDL refuses (logged). The pad is connected until destroyed.
    static std::unique_ptr<VirtualGamepad> Attach(std::string name);
    ~VirtualGamepad();
    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;

    /// "leftx".."righty" -1..1, "lefttrigger"/"righttrigger" 0..1. Seen at the next pump of
    /// SDL's events. False, logged, for an unknown name or an axis the mapping lacks.
    bool SetAxis(std::string_view axisName, float value);
    /// "a", "dpup", "start"... as InputNames.h lists them.
    bool SetButton(std::string_view buttonName, bool down);

    const std::string& GetName() const { return mName; }
    /// SDL's instance id, the controller id of the platform events.
    int GetInstanceId() const { return mInstanceId; }

private:
    struct Handles;
    VirtualGamepad(std::string name, int deviceIndex);

    std::string mName;
    int mInstanceId = -1;
    std::unique_ptr<Handles> mHandles;
    unsigned mHat = 0;
};

}  // namespace engine::input
