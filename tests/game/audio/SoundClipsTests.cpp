// The game scene with the shipped catalogue, as the game starts it: building the scene
// makes no clip, a sound's clip is made when it first plays, and with background loading
// every clip of the sound table is made without a sound asking.

#include "../core/GameWorld.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/synth/ClipLibrary.h"
#include "game/audio/SoundManager.h"
#include "game/audio/SoundSetup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace openmoto {
namespace {

using engine::audio::AudioClip;
using Sound = SoundManager::SoundList;

class SoundClipsTest : public ::testing::Test {
protected:
    SoundClipsTest() {
        world.context.SoundClips =
            CatalogueSoundClips(std::make_shared<engine::audio::synth::ClipLibrary>(
                                    engine::audio::synth::ClipLibrary::BuiltIn()),
                                world.scene);
    }

    const AudioClip& ClipOf(Sound sound) const {
        return *SoundManager::Instance->GetSource(sound)->GetClip();
    }
    int LoadedClips() const {
        int loaded = 0;
        for (int i = 0; i < SoundManager::kSoundCount; ++i) {
            loaded += ClipOf(static_cast<Sound>(i)).IsLoaded() ? 1 : 0;
        }
        return loaded;
    }

    test::GameWorld world;
};

TEST_F(SoundClipsTest, TheGameSceneMakesAClipOnlyWhenItsSoundFirstPlays) {
    ASSERT_TRUE(world.LoadGame());
    world.Frames(10);
    ASSERT_NE(SoundManager::Instance, nullptr);
    // The menu music starts with the game; nothing else has played.
    EXPECT_TRUE(ClipOf(Sound::MenuMusic).IsLoaded());
    EXPECT_EQ(LoadedClips(), 1);

    SoundManager::Instance->PlaySound(Sound::Select, 1.0f, 1.0f, false);
    world.Frame();
    EXPECT_TRUE(ClipOf(Sound::Select).IsLoaded());
    EXPECT_EQ(LoadedClips(), 2);
}

TEST_F(SoundClipsTest, WithBackgroundLoadingEveryClipIsMadeAheadOfItsSound) {
    world.audio.SetBackgroundLoading(true);
    ASSERT_TRUE(world.LoadGame());
    EXPECT_LT(LoadedClips(), SoundManager::kSoundCount) << "not made while the scene was built";
    for (int i = 0; i < 3000 && LoadedClips() < SoundManager::kSoundCount; ++i) {
        world.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(LoadedClips(), SoundManager::kSoundCount);
}

}  // namespace
}  // namespace openmoto
