/*
 * Loads and saves the window's size and fullscreen flag through a PreferenceStore. Load starts
 * from the defaults and replaces only what the store holds in usable form.
 */
#include "engine/log/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Window.h"

namespace engine::render {
namespace {

constexpr const char* kWidthKey = "Window.Width";
constexpr const char* kHeightKey = "Window.Height";
constexpr const char* kFullscreenKey = "Window.Fullscreen";
constexpr int kMinSize = 320;
constexpr int kMaxSize = 16384;

}  // namespace

WindowSettings WindowSettings::Load(const platform::PreferenceStore& store,
                                    const WindowSettings& defaults) {
    WindowSettings settings = defaults;
    // Width and height are accepted only as a pair. If just one was stored, the other reads as -1,
    // fails the range check, and both defaults stay.
    if (store.HasKey(kWidthKey) || store.HasKey(kHeightKey)) {
        const int width = store.GetInt(kWidthKey, -1);
        const int height = store.GetInt(kHeightKey, -1);
        if (width >= kMinSize && width <= kMaxSize && height >= kMinSize && height <= kMaxSize) {
            settings.width = width;
            settings.height = height;
        } else {
            log::Warning("The remembered window size {}x{} is unusable; using {}x{}", width, height,
                         defaults.width, defaults.height);
        }
    }
    // Judged apart from the size, so a rejected size does not lose the fullscreen choice.
    if (store.HasKey(kFullscreenKey)) {
        settings.fullscreen = store.GetInt(kFullscreenKey, 0) != 0;
    }
    return settings;
}

WindowSettings WindowSettings::Load(const platform::PreferenceStore& store) {
    return Load(store, WindowSettings{});
}

// Writes the values unchecked; the range test happens in Load.
void WindowSettings::Save(platform::PreferenceStore& store) const {
    store.SetInt(kWidthKey, width);
    store.SetInt(kHeightKey, height);
    store.SetInt(kFullscreenKey, fullscreen ? 1 : 0);
}

}  // namespace engine::render
