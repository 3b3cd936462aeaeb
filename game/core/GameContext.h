#pragma once

#include "game/core/GameConfig.h"

#include <filesystem>

namespace engine::platform {
class DataFolder;
class PreferenceStore;
}  // namespace engine::platform
namespace engine::render {
class Window;
}

namespace openmoto {

class UrlOpener;

/// What the game's components need from the application, set as the scene's
/// `GameContext` service by whoever runs the game (the executable, a test). Everything
/// referenced here is owned by the application and outlives the scene.
struct GameContext {
    engine::platform::PreferenceStore& Preferences;
    engine::platform::DataFolder& Data;
    /// Folder of the game's content (config/, input/, audio/, ui/ ...).
    std::filesystem::path ContentFolder;
    GameConfig Config;
    /// Opens links in the system browser, or records them in headless runs.
    UrlOpener& Links;
    /// The window the game shows in; null in headless runs.
    engine::render::Window* Window = nullptr;
    /// True when no window and no sound card are used (CI, scripted runs).
    bool Headless = false;
};

}  // namespace openmoto
