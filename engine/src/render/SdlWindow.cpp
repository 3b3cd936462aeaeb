/*
 * Implements Window on top of SDL and OpenGL. Window::Open starts the SDL subsystems, creates the
 * window and its context, and hands both to an SdlWindow, which releases them when destroyed.
 * After that, PumpEvents drives the state: it updates the open, focus, size and controller records
 * from the SDL queue, then sends the translated events to mEvents. Clear and Present frame the
 * drawing and need the context to be current on the calling thread.
 */
#include "SdlEvents.h"

#include "engine/log/Log.h"
#include "engine/render/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <unordered_map>

namespace engine::render {
namespace {

// Owns the SDL window, the GL context, the opened controllers and the subsystem references taken
// in Window::Open.
class SdlWindow final : public Window {
public:
    SdlWindow(SDL_Window* window, SDL_GLContext context, const WindowSettings& settings)
        : mWindow(window), mContext(context), mSettings(settings) {
        mFullscreen = settings.fullscreen;
    }

    // The order matters: controllers are closed while their subsystem still runs, and the context
    // goes before the window it was made for.
    ~SdlWindow() override {
        for (auto& [id, controller] : mControllers) {
            SDL_GameControllerClose(controller);
        }
        SDL_GL_DeleteContext(mContext);
        SDL_DestroyWindow(mWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    }

    // Empties the SDL queue without blocking and tells whether the window is still open. Once a
    // close request has cleared mOpen, nothing here sets it again, so later calls keep returning
    // false.
    bool PumpEvents() override {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            // Handled first, but the event is not consumed: an F11 press toggles fullscreen and is
            // still dispatched as a key event below.
            HandleWindowKeys(event);
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
                mOpen = false;
            }
            if (event.type == SDL_WINDOWEVENT &&
                (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                 event.window.event == SDL_WINDOWEVENT_RESTORED)) {
                // After these events the old picture may be lost or have the wrong size, so a new
                // frame is needed even if nothing in the scene changed.
                mRedrawRequested = true;
            }
            if (event.type == SDL_WINDOWEVENT &&
                (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                 event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)) {
                mFocused = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            }
            // Only windowed sizes are remembered. With a 1280x720 window, the size event from
            // going fullscreen at 2560x1440 is ignored, so SetFullscreen can later return to
            // 1280x720.
            if (event.type == SDL_WINDOWEVENT &&
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !mFullscreen) {
                mSettings.width = event.window.data1;
                mSettings.height = event.window.data2;
            }
            if (event.type == SDL_CONTROLLERDEVICEADDED) {
                // For an added device, which is a device index, whereas for a removed one it is an
                // instance id. OpenController sends its own event, and the translator has no case
                // for this one.
                OpenController(event.cdevice.which);
                continue;
            }
            // The handle is closed here, but the event carries on to the translator, so listeners
            // still hear of the removal.
            if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
                auto it = mControllers.find(event.cdevice.which);
                if (it != mControllers.end()) {
                    SDL_GameControllerClose(it->second);
                    mControllers.erase(it);
                }
            }
            // Pixels per window point: a drawable 2560 wide in a window 1280 wide gives 2. A width
            // of 0 would divide by zero, hence the fallback to 1. The sizes are read again for
            // each event because a handler or a resize may have changed them.
            const float sx = GetWidth() > 0 ? static_cast<float>(GetDrawableWidth()) /
                                                  static_cast<float>(GetWidth())
                                            : 1.0f;
            const float sy = GetHeight() > 0 ? static_cast<float>(GetDrawableHeight()) /
                                                   static_cast<float>(GetHeight())
                                             : 1.0f;
            for (const input::PlatformEvent& translated :
                 TranslateSdlEvent(event, sx, sy, GetDrawableWidth(), GetDrawableHeight())) {
                mEvents.Dispatch(translated);
            }
        }
        return mOpen;
    }

    void AllowScreenSaver(bool allow) override {
        // Compares with SDL's present state first, so repeating the same request does nothing.
        if (allow == static_cast<bool>(SDL_IsScreenSaverEnabled())) {
            return;
        }
        if (allow) {
            SDL_EnableScreenSaver();
        } else {
            SDL_DisableScreenSaver();
        }
    }

    // With a null event SDL leaves what arrived in the queue, so the next PumpEvents still gets
    // it. Returns on an event or after the timeout, without telling which.
    void WaitForEvents(int milliseconds) override { SDL_WaitEventTimeout(nullptr, milliseconds); }

    void Clear(float red, float green, float blue) override {
        // The viewport is set anew because the drawable may have been resized. glClear obeys the
        // scissor box and the depth mask, so a scissor or disabled depth writes left over from
        // earlier drawing would limit the clear.
        glViewport(0, 0, GetDrawableWidth(), GetDrawableHeight());
        glClearColor(red, green, blue, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void Present() override {
        // When the skip is taken, the buffers are not swapped and the picture already on screen
        // stays.
        if (!TakeSkipPresent()) {
            SDL_GL_SwapWindow(mWindow);
        }
    }

    // Width and height are in window points, the unit of SDL's mouse positions; the drawable sizes
    // below are in pixels and can be larger on high-density screens.
    int GetWidth() const override {
        int width = 0;
        SDL_GetWindowSize(mWindow, &width, nullptr);
        return width;
    }
    int GetHeight() const override {
        int height = 0;
        SDL_GetWindowSize(mWindow, nullptr, &height);
        return height;
    }
    int GetDrawableWidth() const override {
        int width = 0;
        SDL_GL_GetDrawableSize(mWindow, &width, nullptr);
        return width;
    }
    int GetDrawableHeight() const override {
        int height = 0;
        SDL_GL_GetDrawableSize(mWindow, nullptr, &height);
        return height;
    }
    // Gives the diagonal density of the display the window is on, or 96 when the display is
    // unknown or reports nothing usable.
    float GetDpi() const override {
        float dpi = 0.0f;
        const int display = SDL_GetWindowDisplayIndex(mWindow);
        if (display < 0 || SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0 || dpi <= 0.0f) {
            return 96.0f;
        }
        return dpi;
    }

    bool IsFullscreen() const override { return mFullscreen; }

    // mFullscreen changes only after SDL has accepted the switch, so a refusal leaves the flag
    // matching the real window. On leaving, the last windowed size is put back.
    void SetFullscreen(bool fullscreen) override {
        if (fullscreen == mFullscreen) {
            return;
        }
        if (SDL_SetWindowFullscreen(mWindow, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            log::Warning("Fullscreen could not be {}: {}", fullscreen ? "entered" : "left",
                         SDL_GetError());
            return;
        }
        mFullscreen = fullscreen;
        if (!fullscreen) {
            SDL_SetWindowSize(mWindow, mSettings.width, mSettings.height);
        }
    }

    // The fullscreen flag in mSettings dates from opening, so the live value replaces it in the
    // copy.
    WindowSettings GetSettings() const override {
        WindowSettings s = mSettings;
        s.fullscreen = mFullscreen;
        return s;
    }

private:
    void HandleWindowKeys(const SDL_Event& event) {
        // Key repeats are skipped, since holding F11 would otherwise flip the mode over and over.
        if (event.type != SDL_KEYDOWN || event.key.repeat != 0) {
            return;
        }
        const SDL_Keycode key = event.key.keysym.sym;
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
            SetFullscreen(!mFullscreen);
        }
    }

    void OpenController(int deviceIndex) {
        SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
        if (controller == nullptr) {
            log::Warning("A game controller could not be opened: {}", SDL_GetError());
            return;
        }
        // The instance id stays with a controller while it is connected, whereas device indices
        // can shift. It is also what removal, axis and button events carry, so it is the key of
        // the map.
        const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        mControllers[id] = controller;
        const char* name = SDL_GameControllerName(controller);
        mEvents.Dispatch(input::ControllerAdded{id, name != nullptr ? name : ""});
    }

    SDL_Window* mWindow;
    SDL_GLContext mContext;
    WindowSettings mSettings;
    bool mOpen = true;
    bool mFullscreen = false;
    std::unordered_map<int, SDL_GameController*> mControllers;
};

}  // namespace

// Returns null when video, window or context creation fails, after undoing the steps already
// taken. Missing controller support or vsync only gives a warning.
std::unique_ptr<Window> Window::Open(const WindowSettings& settings) {
    // A touch must not also move the mouse pointer, nor the mouse make touches: the toolkit
    // sees each finger and the mouse as separate pointers.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log::Error("No window: the video system did not start ({})", SDL_GetError());
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log::Warning("Game controllers are not available: {}", SDL_GetError());
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* window =
        SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         settings.width, settings.height, flags);
    if (window == nullptr) {
        log::Error("No window: {}", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        log::Error("No OpenGL 3.3 core context: {}", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        return nullptr;
    }
    // Works on the current context, which SDL_GL_CreateContext has just made current; the
    // glGetString calls below depend on that too. A failure matters only if vsync was asked for.
    if (SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0) != 0 && settings.vsync) {
        log::Warning("Vsync is not available: {}", SDL_GetError());
    }
    log::Info("Window {}x{}{}, OpenGL {} ({})", settings.width, settings.height,
              settings.fullscreen ? " fullscreen" : "",
              reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return std::make_unique<SdlWindow>(window, context, settings);
}

}  // namespace engine::render
