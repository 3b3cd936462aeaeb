#pragma once

#include "engine/render/RenderQuality.h"
#include "game/audio/SoundSetup.h"
#include "game/core/GameConfig.h"

#include <filesystem>
#include <optional>
#include <utility>

namespace engine::platform {
class PreferenceStore;
}

namespace openmoto {

class UrlOpener;

/// What the game's components need from the application, set as the scene's
/// `GameContext` service by whoever runs the game (the executable, a test). Everything
/// referenced here is owned by the application and outlives the scene.
struct GameContext {
    GameContext(engine::platform::PreferenceStore& preferences, std::filesystem::path contentFolder,
                GameConfig config, UrlOpener& links)
        : Preferences(preferences),
          ContentFolder(std::move(contentFolder)),
          Config(std::move(config)),
          Links(links) {}

    engine::platform::PreferenceStore& Preferences;
    /// Folder of the game's content (config/, input/, audio/, ui/ ...).
    std::filesystem::path ContentFolder;
    GameConfig Config;
    /// Opens links in the system browser, or records them in headless runs.
    UrlOpener& Links;
    /// The clip of each sound by name; empty leaves every sound silent (tests).
    SoundClipProvider SoundClips;
    /// The graphics tier chosen on the command line, over the player's own choice.
    std::optional<engine::render::GraphicsTier> ForcedGraphicsTier;
};

}  // namespace openmoto
