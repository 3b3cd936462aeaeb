#pragma once

#include "engine/core/FrameSystem.h"
#include "engine/input/AxisTable.h"
#include "engine/input/InputNames.h"
#include "engine/input/PlatformEvents.h"
#include "engine/math/Types.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {
class Scene;
class Time;
}  // namespace engine

namespace engine::input {

class InputBackend;

/// The engine's input: named axes, keys and controller buttons, connected controllers,
/// touches and device acceleration.
///
/// Platform events (the window's, a backend's, or injected ones) change the live device
/// state at any time. Once a frame, in the scene's input phase, the service takes that state
/// as the frame's: it polls its backend, settles the went-down / went-up edges since the
/// last frame and moves the smoothed axes by the unscaled frame time. Every query returns
/// that frame's state until the next input phase, so physics steps (which come earlier in
/// the frame) read the previous frame's input.
///
/// Controllers keep the connection slot they were given: the joystick names list holds the
/// slots in order, and an unplugged controller leaves an empty name in its slot until the
/// next controller to connect takes the first empty slot.
class InputService final : public FrameSystem, public PlatformEventListener {
public:
    explicit InputService(AxisTable axes = AxisTable::BuiltIn());
    ~InputService() override;
    InputService(const InputService&) = delete;
    InputService& operator=(const InputService&) = delete;

    /// Joins `scene`'s frame and registers as its InputService. The service must outlive
    /// the scene or be detached first.
    void Attach(Scene& scene);
    void Detach(Scene& scene);
    /// Polled every frame; not owned; null for none.
    void SetBackend(InputBackend* backend) { mBackend = backend; }
    void SetAxes(AxisTable axes);
    const AxisTable& GetAxes() const { return mAxes; }

    /// The frame's input phase: the attached scene's unscaled frame time.
    void OnInput() override;
    /// The same for a caller without a scene (tests): polls, settles edges, smooths by `dt`.
    void Advance(float unscaledDt);

    void OnPlatformEvent(const PlatformEvent& event) override;
    /// Device acceleration in g in the device's frame; a device lying face up reads (0,0,-1).
    void SetAcceleration(const Vec3& acceleration) { mLiveAcceleration = acceleration; }
    /// Forces an axis's raw and smoothed value (scripted runs); null gives it back to its
    /// bindings. Unknown names are logged.
    void SetAxisOverride(std::string_view axisName, std::optional<float> value);

    /// Smoothed value in -1..1; an axis the table lacks is logged once and reads 0.
    float GetAxis(std::string_view axisName) const;
    /// The target the smoothing moves toward.
    float GetAxisRaw(std::string_view axisName) const;
    bool HasAxis(std::string_view axisName) const;
    /// An axis read as a button: pressed while its raw value is at least half-way out.
    bool GetButton(std::string_view axisName) const;
    bool GetButtonDown(std::string_view axisName) const;
    bool GetButtonUp(std::string_view axisName) const;

    /// A key or controller button by name (InputNames.h); unknown names are logged once.
    bool GetKey(std::string_view inputName) const;
    /// Went down since the previous frame (once per press, auto-repeat ignored; a press
    /// released within the same frame still counts).
    bool GetKeyDown(std::string_view inputName) const;
    bool GetKeyUp(std::string_view inputName) const;
    /// By SDL key code; a code no key produces is never held.
    bool GetKey(int keyCode) const;
    bool GetKeyDown(int keyCode) const;
    bool GetKeyUp(int keyCode) const;

    /// Controller names by connection slot; "" for an empty slot.
    const std::vector<std::string>& GetConnectedJoystickNames() const { return mJoystickNames; }
    /// Fingers on the screen (the mouse is not one).
    int GetTouchCount() const { return mTouchCount; }
    Vec3 GetAcceleration() const { return mAcceleration; }

    /// Shakes the controller in `slot` (an index of GetConnectedJoystickNames) briefly;
    /// false for an empty slot or a device without rumble.
    bool RumbleController(size_t slot, float low, float high, int milliseconds);

    /// The on-screen text keyboard (text input events on the desktop).
    void SetTextKeyboardShown(bool shown);
    bool IsTextKeyboardShown() const { return mTextKeyboardShown; }

private:
    /// A digital input's live state and its state for the frame.
    struct Track {
        bool live = false;
        bool pressedSinceFrame = false;
        bool releasedSinceFrame = false;
        bool held = false;
        bool down = false;
        bool up = false;

        void Set(bool pressed);
        void Settle();
    };
    struct Controller {
        int id = -1;  ///< -1: the slot is empty
        std::string name;
        std::array<float, kGamepadAxisCount> liveAxes{};
        std::array<float, kGamepadAxisCount> axes{};
        std::array<Track, kGamepadButtonCount> buttons{};
    };
    struct BindingState {
        float raw = 0.0f;
        float value = 0.0f;
    };
    struct AxisState {
        const AxisDefinition* definition = nullptr;
        std::vector<BindingState> bindings;
        float raw = 0.0f;
        float value = 0.0f;
        std::optional<float> override;
        Track button;
    };
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    template <class T>
    using NameMap = std::unordered_map<std::string, T, StringHash, std::equal_to<>>;

    void RebuildAxisStates();
    void ConnectController(int id, std::string_view name);
    void DisconnectController(int id);
    Controller* FindController(int id);
    void ReleaseAll();
    void SettleFrame(float dt);
    float BindingTarget(const AxisBinding& binding) const;
    float ControllerAxisValue(int axis, int joystick) const;
    /// Applies `pick` to the frame state of `code`; for "any controller", true if it holds
    /// for one of them.
    template <class Pick>
    bool ReadCode(const InputCode& code, Pick pick) const;
    template <class Pick>
    bool ReadName(std::string_view inputName, Pick pick) const;
    const AxisState* FindAxis(std::string_view axisName) const;
    /// Logs `message` the first time it is asked to for `key`.
    void ReportOnce(const std::string& key, std::string_view message) const;

    AxisTable mAxes;
    NameMap<AxisState> mAxisStates;
    InputBackend* mBackend = nullptr;
    const Time* mTime = nullptr;
    std::unordered_map<int, Track> mKeys;
    std::vector<Controller> mControllers;
    std::vector<std::string> mJoystickNames;
    std::unordered_set<int64_t> mLiveTouches;
    int mTouchCount = 0;
    Vec3 mLiveAcceleration{0.0f};
    Vec3 mAcceleration{0.0f};
    bool mTextKeyboardShown = false;
    mutable NameMap<std::optional<InputCode>> mParsedNames;
    mutable std::set<std::string, std::less<>> mReportedNames;
};

}  // namespace engine::input
