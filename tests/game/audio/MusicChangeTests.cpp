// Renders the change from the menu music to the shop music with the shipped clips, as the
// bike-select prompt makes it: pause, fade the menu loop out and the shop loop in. The mix is
// also written to music-change.wav in the test's build folder for listening and measuring,
// with one file per loop on its own (the other muted) so that each fade can be measured.

#include "ShippedClips.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSink.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/synth/ClipLibrary.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "game/audio/SoundManager.h"
#include "game/audio/SoundSetup.h"
#include "game/persistence/SaveDataManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace openmoto {
namespace {

using Sound = SoundManager::SoundList;

constexpr double kFrame = 1.0 / 60.0;
constexpr double kMenuSeconds = 10.0;
constexpr double kAfterChangeSeconds = 10.0;

class CaptureSink final : public engine::audio::AudioSink {
public:
    void Write(std::span<const float> interleaved) override {
        samples.insert(samples.end(), interleaved.begin(), interleaved.end());
    }
    std::vector<float> samples;
};

/// Both channels over output frames [first, last).
double Rms(const std::vector<float>& stereo, size_t first, size_t last) {
    last = std::min(last, stereo.size() / 2);
    double sum = 0.0;
    for (size_t i = first * 2; i < last * 2; ++i) {
        sum += static_cast<double>(stereo[i]) * stereo[i];
    }
    return last > first ? std::sqrt(sum / static_cast<double>((last - first) * 2)) : 0.0;
}

engine::audio::synth::ClipLibrary& Clips() {
    return testing::ShippedClips();
}

TEST(ShippedSounds, EverySlotHasASynthesisedClipAndTheMusicLoopsLastHalfAMinute) {
    for (int i = 0; i < SoundManager::kSoundCount; ++i) {
        const std::string_view name = SoundListName(static_cast<Sound>(i));
        SCOPED_TRACE(std::string(name));
        const auto clip = Clips().Get(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_GT(clip->GetFrameCount(), 0);
    }
    for (const Sound music : {Sound::MenuMusic, Sound::ShopMusic}) {
        const std::string_view name = SoundListName(music);
        EXPECT_TRUE(Clips().IsLoop(name)) << name;
        EXPECT_GE(Clips().Get(name)->GetLength(), 30.0) << name;
    }
}

struct Volumes {
    double time;
    float menu;
    float shop;
};

struct Render {
    const char* name;
    const char* file;
    bool menuHeard;
    bool shopHeard;
};

class MusicChangeTest : public ::testing::TestWithParam<Render> {
protected:
    MusicChangeTest() {
        SaveDataManager::Instance = &save;
        sounds = CreateSoundManager(*scene.CreateNode("SoundManager"),
                                    [](std::string_view name) { return Clips().Get(name); });
        audio.SetSink(&capture);
        // A muted source goes on playing and fading; it just adds nothing to the mix.
        sounds->GetSource(Sound::MenuMusic)->SetMute(!GetParam().menuHeard);
        sounds->GetSource(Sound::ShopMusic)->SetMute(!GetParam().shopHeard);
    }
    ~MusicChangeTest() override { SaveDataManager::Instance = nullptr; }

    void RunUntil(double seconds) {
        while (now + kFrame / 2 < seconds) {
            clock.Advance(kFrame);
            now += kFrame;
            scene.RunFrame();
            trace.push_back({now, sounds->GetSource(Sound::MenuMusic)->GetVolume(),
                             sounds->GetSource(Sound::ShopMusic)->GetVolume()});
        }
    }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::audio::AudioSystem audio{scene, engine::audio::CreateNullAudioDevice()};
    engine::platform::MemoryPreferenceStore store;
    SaveDataManager save{store};
    SoundManager* sounds = nullptr;
    CaptureSink capture;
    double now = 0.0;
    std::vector<Volumes> trace;
};

TEST_P(MusicChangeTest, MenuMusicCrossFadesIntoShopMusicOverAboutThreeSecondsWhilePaused) {
    const Render r = GetParam();
    const std::filesystem::path wav = std::filesystem::path(OPENMOTO_TEST_OUTPUT_DIR) / r.file;
    ASSERT_TRUE(audio.StartRecording(wav));
    // The camera starts the menu music when the game scene first runs.
    RunUntil(kFrame);
    sounds->PlaySound(Sound::MenuMusic, 1.0f, 1.0f, true);
    RunUntil(kMenuSeconds);

    // The yes answer of the bike-select prompt: the game pauses, then the music changes.
    const double changeAt = now;
    sounds->TempMuteSound();
    scene.GetTime().SetTimeScale(0.0f);
    sounds->FadeOutAudio(Sound::MenuMusic, true);
    sounds->FadeInAudio(Sound::ShopMusic, 1.0f, 1.0f, true);
    RunUntil(kMenuSeconds + kAfterChangeSeconds);
    audio.StopRecording();

    // The volumes cross linearly and the fade takes 1 / 0.3 s of real time.
    double menuSilentAt = -1.0;
    double shopFullAt = -1.0;
    for (const Volumes& v : trace) {
        if (v.time <= changeAt) {
            ASSERT_EQ(v.menu, 1.0f) << v.time;
            ASSERT_EQ(v.shop, 1.0f) << "untouched before the change";
            continue;
        }
        ASSERT_NEAR(v.menu + v.shop, 1.0f, 1e-3f) << v.time;
        if (menuSilentAt < 0.0 && v.menu == 0.0f) {
            menuSilentAt = v.time - changeAt;
        }
        if (shopFullAt < 0.0 && v.shop == 1.0f) {
            shopFullAt = v.time - changeAt;
        }
    }
    EXPECT_NEAR(menuSilentAt, 1.0 / SoundManager::kFadeSpeed, 2 * kFrame);
    EXPECT_NEAR(shopFullAt, 1.0 / SoundManager::kFadeSpeed, 2 * kFrame);
    EXPECT_FALSE(sounds->GetSource(Sound::MenuMusic)->IsPlaying()) << "stopped once silent";
    EXPECT_TRUE(sounds->GetSource(Sound::ShopMusic)->IsPlaying());

    // Music plays through the pause. In the mix no second is silent and the dip in the middle
    // of the change stays within a few decibels of the loops on their own; each loop on its
    // own falls or rises second by second and is silent outside its part.
    const auto rate = static_cast<size_t>(audio.GetOutputSampleRate());
    ASSERT_GE(capture.samples.size() / 2, rate * 20);
    std::vector<double> perSecond;
    for (size_t second = 0; second < 20; ++second) {
        perSecond.push_back(Rms(capture.samples, second * rate, (second + 1) * rate));
    }
    if (r.menuHeard && r.shopHeard) {
        for (size_t second = 0; second < 20; ++second) {
            EXPECT_GT(perSecond[second], 0.05) << "second " << second;
        }
        const double menuAlone = Rms(capture.samples, 0, 10 * rate);
        const double shopAlone = Rms(capture.samples, 14 * rate, 20 * rate);
        const double middle = Rms(capture.samples, 11 * rate + rate / 3, 12 * rate + rate / 3);
        EXPECT_GT(middle, 0.5 * std::min(menuAlone, shopAlone));
    } else if (r.menuHeard) {
        EXPECT_GT(perSecond[9], 0.05);
        EXPECT_LT(perSecond[10], perSecond[9]);
        EXPECT_LT(perSecond[11], perSecond[10]);
        EXPECT_LT(perSecond[12], perSecond[11]);
        EXPECT_LT(perSecond[13], perSecond[12]);
        for (size_t second = 14; second < 20; ++second) {
            EXPECT_EQ(perSecond[second], 0.0) << "second " << second;
        }
    } else {
        for (size_t second = 0; second < 10; ++second) {
            EXPECT_EQ(perSecond[second], 0.0) << "second " << second;
        }
        EXPECT_GT(perSecond[11], perSecond[10]);
        EXPECT_GT(perSecond[12], perSecond[11]);
        EXPECT_GT(perSecond[14], 0.05);
    }
    EXPECT_TRUE(std::filesystem::exists(wav));
}

INSTANTIATE_TEST_SUITE_P(Renders, MusicChangeTest,
                         ::testing::Values(Render{"Mix", "music-change.wav", true, true},
                                           Render{"MenuLoop", "music-change-menu.wav", true, false},
                                           Render{"ShopLoop", "music-change-shop.wav", false,
                                                  true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace openmoto
