/*
 * Gathers what the game's scenes need into one GameContext and publishes it as a scene service.
 * The constructor makes the store, link opener and clip catalogue first, because the context is
 * put together from them, and registers the context last, once it is complete.
 */
#include "GameSession.h"

#include "engine/audio/synth/ClipLibrary.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "game/core/GameContext.h"
#include "game/platform/OpenUrl.h"

#include <utility>

namespace openmoto::app {

GameSession::GameSession(engine::Scene& scene, engine::platform::PreferenceStore* preferences,
                         const std::filesystem::path& contentFolder, bool headless)
    : mScene(scene) {
    if (preferences == nullptr) {
        engine::log::Warning("Playing without saving: progress lives only until the game ends");
        mFallbackStore = std::make_unique<engine::platform::MemoryPreferenceStore>();
        preferences = mFallbackStore.get();
    }
    mLinks =
        std::make_unique<UrlOpener>(headless ? UrlOpener::Mode::Record : UrlOpener::Mode::System);
    auto clips = std::make_shared<engine::audio::synth::ClipLibrary>(
        engine::audio::synth::ClipLibrary::Load(contentFolder / "audio" / "clips.json"));
    mContext = std::make_unique<GameContext>(
        *preferences, contentFolder, GameConfig::Load(contentFolder / "config" / "game.json"),
        *mLinks);
    // Handed out unmade and shared by every source that plays them: the game scene is built
    // without synthesising anything.
    mContext->SoundClips = CatalogueSoundClips(std::move(clips), scene);
    scene.SetService<GameContext>(mContext.get());
}

// Withdraws the service only while it is still this session's context, so one set later by someone
// else stays. The scene must outlive the session, since it is used here.
GameSession::~GameSession() {
    if (mScene.GetService<GameContext>() == mContext.get()) {
        mScene.SetService<GameContext>(nullptr);
    }
}

}  // namespace openmoto::app
