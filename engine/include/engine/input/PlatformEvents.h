#pragma once

#include <algorithm>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace engine::input {

// Events as the platform delivers them, before any game meaning is attached. The desktop
// window translates SDL's events into these; headless runs, tests and scripted runs inject
// them through PlatformEventHub::Dispatch. Positions are pixels of the drawable (the frame
// buffer), origin at the top-left corner, y down; on a high-DPI screen they are physical
// pixels, not window points.

/// Mouse pointers use this id; fingers use their own non-negative ids.
inline constexpr int64_t kMousePointerId = -1;

enum class MouseButton : uint8_t { Left = 1, Middle = 2, Right = 3, X1 = 4, X2 = 5 };

/// A finger touching the screen, or the left mouse button going down.
struct PointerDown {
    int64_t pointerId = kMousePointerId;
    float x = 0.0f;
    float y = 0.0f;
};
/// A finger or the mouse moving; for the mouse also while no button is held.
struct PointerMove {
    int64_t pointerId = kMousePointerId;
    float x = 0.0f;
    float y = 0.0f;
};
/// A finger lifting, or the left mouse button coming up. `cancelled`: the platform took the
/// touch away (focus lost); the toolkit then sends no click.
struct PointerUp {
    int64_t pointerId = kMousePointerId;
    float x = 0.0f;
    float y = 0.0f;
    bool cancelled = false;
};
/// Any mouse button (the left one also arrives as PointerDown / PointerUp).
struct MouseButtonEvent {
    MouseButton button = MouseButton::Left;
    bool down = true;
    float x = 0.0f;
    float y = 0.0f;
    int clicks = 1;  ///< 2 for the platform's own double-click
};
/// Wheel steps: positive y scrolls away from the player (up), positive x to the right.
struct MouseWheel {
    float x = 0.0f;
    float y = 0.0f;
};
/// SDL key code and scan code as plain ints (SDLK_* / SDL_SCANCODE_*), and SDL's KMOD_* bits.
struct KeyEvent {
    int keyCode = 0;
    int scanCode = 0;
    int modifiers = 0;
    bool down = true;
    bool repeat = false;  ///< an auto-repeat of a held key
};
/// Text typed by the player, UTF-8 (one character or an input-method composition).
struct TextInput {
    std::string text;
};
struct WindowResized {
    int width = 0;  ///< drawable pixels
    int height = 0;
};
struct WindowCloseRequested {};
struct WindowFocus {
    bool focused = true;
};
/// Game controllers by SDL joystick instance id; axis and button numbers are
/// SDL_GameControllerAxis / SDL_GameControllerButton values.
struct ControllerAdded {
    int controllerId = 0;
    std::string name;
};
struct ControllerRemoved {
    int controllerId = 0;
};
struct ControllerAxis {
    int controllerId = 0;
    int axis = 0;
    float value = 0.0f;  ///< -1..1 (triggers 0..1)
};
struct ControllerButton {
    int controllerId = 0;
    int button = 0;
    bool down = true;
};

using PlatformEvent =
    std::variant<PointerDown, PointerMove, PointerUp, MouseButtonEvent, MouseWheel, KeyEvent,
                 TextInput, WindowResized, WindowCloseRequested, WindowFocus, ControllerAdded,
                 ControllerRemoved, ControllerAxis, ControllerButton>;

/// Receives every platform event, in the order the platform delivered them. Called on the
/// game thread while the window pumps its events (before the frame runs). The event is only
/// valid during the call.
class PlatformEventListener {
public:
    virtual ~PlatformEventListener() = default;
    virtual void OnPlatformEvent(const PlatformEvent& event) = 0;
};

/// Fans platform events out to listeners. The window owns one; headless runs make their own
/// and inject events with Dispatch. Listeners are not owned and must remove themselves
/// before they go away.
class PlatformEventHub {
public:
    void AddListener(PlatformEventListener& listener) {
        if (std::find(mListeners.begin(), mListeners.end(), &listener) == mListeners.end()) {
            mListeners.push_back(&listener);
        }
    }
    void RemoveListener(PlatformEventListener& listener) { std::erase(mListeners, &listener); }
    /// Hands `event` to every listener in the order they were added.
    void Dispatch(const PlatformEvent& event) {
        // A listener may remove itself (or another) while handling the event.
        const std::vector<PlatformEventListener*> listeners = mListeners;
        for (PlatformEventListener* listener : listeners) {
            if (std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end()) {
                listener->OnPlatformEvent(event);
            }
        }
    }
    size_t GetListenerCount() const { return mListeners.size(); }

private:
    std::vector<PlatformEventListener*> mListeners;
};

}  // namespace engine::input
