#include "engine/core/Log.h"
#include "engine/render/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace engine::render {
namespace {

class SdlWindow final : public Window {
public:
    SdlWindow(SDL_Window* window, SDL_GLContext context) : mWindow(window), mContext(context) {}

    ~SdlWindow() override {
        SDL_GL_DeleteContext(mContext);
        SDL_DestroyWindow(mWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool PumpEvents() override {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_QUIT) {
                mOpen = false;
            }
        }
        return mOpen;
    }

    void Clear(float red, float green, float blue) override {
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(mWindow, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(red, green, blue, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void Present() override { SDL_GL_SwapWindow(mWindow); }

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

private:
    SDL_Window* mWindow;
    SDL_GLContext mContext;
    bool mOpen = true;
};

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowSettings& settings) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log::Error("No window: the video system did not start ({})", SDL_GetError());
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow(
        settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
        settings.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        log::Error("No window: {}", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        log::Error("No OpenGL 3.3 core context: {}", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    if (SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0) != 0 && settings.vsync) {
        log::Warning("Vsync is not available: {}", SDL_GetError());
    }
    log::Info("Window {}x{}, OpenGL {} ({})", settings.width, settings.height,
              reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return std::make_unique<SdlWindow>(window, context);
}

}  // namespace engine::render
