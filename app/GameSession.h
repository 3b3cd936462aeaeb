#pragma once

#include <filesystem>
#include <memory>

namespace engine {
class Scene;
namespace platform {
class PreferenceStore;
}
}  // namespace engine

namespace openmoto {
struct GameContext;
class UrlOpener;
}  // namespace openmoto

namespace openmoto::app {

/// What the game's scenes need from the application, set as the scene's GameContext
/// service for as long as this lives: the preference store (an in-memory one when the file
/// could not be opened, so the game still runs), the content folder, the game
/// configuration, the link opener and the synthesised sound clips.
class GameSession {
public:
    /// `preferences` may be null. Links open in the desktop's browser only with a window;
    /// headless runs record them.
    GameSession(engine::Scene& scene, engine::platform::PreferenceStore* preferences,
                const std::filesystem::path& contentFolder, bool headless);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    GameContext& GetContext() const { return *mContext; }

private:
    engine::Scene& mScene;
    std::unique_ptr<engine::platform::PreferenceStore> mFallbackStore;
    std::unique_ptr<UrlOpener> mLinks;
    std::unique_ptr<GameContext> mContext;
};

}  // namespace openmoto::app
