#pragma once

#include "engine/input/PlatformEvents.h"

#include <memory>
#include <string>

namespace engine::platform {
class PreferenceStore;
}

namespace engine::render {

struct WindowSettings {
    std::string title = "OpenMoto";
    /// Window points of the windowed mode (kept while fullscreen).
    int width = 1280;
    int height = 720;
    /// Fills the desktop without changing the display mode.
    bool fullscreen = false;
    bool vsync = true;

    /// Size and mode remembered under "Window.Width", "Window.Height" and
    /// "Window.Fullscreen"; missing or unusable values keep those of `defaults` (logged when
    /// unusable).
    static WindowSettings Load(const platform::PreferenceStore& store,
                               const WindowSettings& defaults);
    static WindowSettings Load(const platform::PreferenceStore& store);
    void Save(platform::PreferenceStore& store) const;
};

/// The game's desktop window with an OpenGL 3.3 core context. Headless runs make none.
///
/// Pumping the window translates the platform's events into engine::input events and hands
/// them to the listeners of GetEvents(). F11 and Alt+Enter toggle fullscreen here (the keys
/// are still passed on).
class Window {
public:
    /// Null when no window can be made (no display, no GL 3.3); the reason is logged.
    static std::unique_ptr<Window> Open(const WindowSettings& settings);

    virtual ~Window() = default;

    /// Delivers pending events to the listeners; false once the player has asked to close
    /// the window.
    virtual bool PumpEvents() = 0;
    input::PlatformEventHub& GetEvents() { return mEvents; }

    /// Clears the frame to a colour (0..1).
    virtual void Clear(float red, float green, float blue) = 0;
    /// Shows the frame; waits for the display when vsync is on. After SkipNextPresent it
    /// shows nothing new once, so the last picture stays.
    virtual void Present() = 0;
    /// The renderer drew nothing new this frame.
    void SkipNextPresent() { mSkipPresent = true; }
    /// Whether the picture was lost (the window was uncovered or resized) since last asked.
    bool TakeRedrawRequest() {
        const bool redraw = mRedrawRequested;
        mRedrawRequested = false;
        return redraw;
    }
    /// Window points.
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    /// Pixels of the frame buffer (larger than the points on a high-DPI screen).
    virtual int GetDrawableWidth() const = 0;
    virtual int GetDrawableHeight() const = 0;
    /// Dots per inch of the display the window is on (96 when unknown).
    virtual float GetDpi() const = 0;

    virtual bool IsFullscreen() const = 0;
    virtual void SetFullscreen(bool fullscreen) = 0;
    /// The current mode and the windowed size, for saving.
    virtual WindowSettings GetSettings() const = 0;

    /// Lets the display dim and sleep as the system says, or keeps it lit while the window
    /// is open (Application::SleepTimeout).
    virtual void AllowScreenSaver(bool /*allow*/) {}
    /// False from the moment the window loses the keyboard focus until it has it back; a
    /// window never told either way counts as focused.
    bool HasFocus() const { return mFocused; }
    /// Sleeps until the platform has an event for PumpEvents, at most `milliseconds`.
    virtual void WaitForEvents(int /*milliseconds*/) {}

protected:
    /// True once: the frame is not to be shown.
    bool TakeSkipPresent() {
        const bool skip = mSkipPresent;
        mSkipPresent = false;
        return skip;
    }

    input::PlatformEventHub mEvents;
    bool mSkipPresent = false;
    bool mRedrawRequested = true;
    bool mFocused = true;
};

}  // namespace engine::render
