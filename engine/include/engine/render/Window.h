#pragma once

#include <memory>
#include <string>

namespace engine::render {

struct WindowSettings {
    std::string title = "OpenMoto";
    int width = 1280;
    int height = 720;
    bool vsync = true;
};

/// The game's desktop window with an OpenGL 3.3 core context. Headless runs make none.
class Window {
public:
    /// Null when no window can be made (no display, no GL 3.3); the reason is logged.
    static std::unique_ptr<Window> Open(const WindowSettings& settings);

    virtual ~Window() = default;

    /// Handles pending window events; false once the player has asked to close the window.
    virtual bool PumpEvents() = 0;
    /// Clears the frame to a colour (linear 0..1).
    virtual void Clear(float red, float green, float blue) = 0;
    /// Shows the frame; waits for the display when vsync is on.
    virtual void Present() = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
};

}  // namespace engine::render
