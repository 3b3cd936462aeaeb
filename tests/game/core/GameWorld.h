#pragma once

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/input/InputInjector.h"
#include "engine/input/InputService.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameContext.h"
#include "game/core/GameScenes.h"
#include "game/platform/JarLoader.h"
#include "game/platform/OpenUrl.h"

#include <memory>

namespace openmoto::test {

/// A headless game: the preference store in memory, links recorded, the null sound device,
/// and the game scene loaded at once. Frames are stepped by hand.
class GameWorld {
public:
    explicit GameWorld(GameConfig config = {})
        : context{preferences, OPENMOTO_CONTENT_DIR, std::move(config), links} {
        input.Attach(scene);
        scene.SetService<GameContext>(&context);
        RegisterGameScenes(scene.GetSceneLibrary());
    }
    ~GameWorld() {
        scene.Quit();
        input.Detach(scene);
    }
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    bool LoadGame() { return scene.LoadSceneNow("Game"); }

    /// One frame of `seconds` real time.
    void Frame(double seconds = 0.02) {
        clock.Advance(seconds);
        scene.RunFrame();
    }
    void Frames(int count, double seconds = 0.02) {
        for (int i = 0; i < count; ++i) {
            Frame(seconds);
        }
    }

    /// Presses and releases a key over two frames.
    void Tap(std::string_view key) {
        keys.KeyDown(key);
        Frame();
        keys.KeyUp(key);
        Frame();
    }

    /// The temporary-mute mixer's "MasterVolume" in decibels.
    float MasterVolume() const {
        float value = 1.0f;
        if (SoundManager::Instance != nullptr && !SoundManager::Instance->AudioMixers.empty()) {
            SoundManager::Instance->AudioMixers[0]->GetFloat("MasterVolume", value);
        }
        return value;
    }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::audio::AudioSystem audio{scene, engine::audio::CreateNullAudioDevice()};
    engine::input::InputService input;
    engine::input::InputInjector keys{input};
    engine::platform::MemoryPreferenceStore preferences;
    UrlOpener links{UrlOpener::Mode::Record};
    GameContext context;
};

}  // namespace openmoto::test
