/*
 * Checks the game's sound manager inside a real scene with an audio system and a save manager, by
 * making requests and reading the results back from sources, mixer parameters and the preference
 * store. The fixture builds the manager before a frame has run, so most tests step one frame first
 * to get past Start. Time moves only when Run advances the manual clock, which makes fades and
 * delays exact numbers of frames. The save manager is reached through a global that the fixture
 * sets and clears, so a test can also take it away.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "game/audio/SoundManager.h"
#include "game/audio/SoundSetup.h"
#include "game/persistence/SaveDataManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace openmoto {
namespace {

using engine::audio::AudioMixer;
using engine::audio::AudioSource;
using Sound = SoundManager::SoundList;
using Direction = SoundManager::Directions;

// At a fade speed of 0.3 per second one such frame moves a volume by 0.003, well inside the
// tolerances used below.
constexpr double kFrame = 0.01;  // seconds of real time per stepped frame

/// A quiet tone per sound, long enough that nothing ends during a test.
std::shared_ptr<const engine::audio::AudioClip> TestClip(std::string_view name) {
    // At this rate the 160000 mono samples below last 20 seconds, longer than any test here runs.
    constexpr int kRate = 8000;
    // The tone is computed on the first call only, because every fixture asks for clips for a
    // whole table of sounds.
    static const std::vector<float> samples = [] {
        std::vector<float> tone(static_cast<size_t>(kRate) * 20);
        for (size_t i = 0; i < tone.size(); ++i) {
            tone[i] = 0.25f * static_cast<float>(std::sin(0.1 * static_cast<double>(i)));
        }
        return tone;
    }();
    return engine::audio::AudioClip::Create(std::string(name), kRate, 1, samples);
}

/// A scene on a manual clock with the null audio device, a save manager over a memory store
/// and the game's sound manager built as the game scene builds it.
class SoundManagerTest : public ::testing::Test {
protected:
    SoundManagerTest() {
        // Set before the manager is built, so that save data is in place whenever the manager
        // looks for it. Start has not run yet at the end of this constructor; it waits for the
        // first Run.
        SaveDataManager::Instance = &save;
        sounds = CreateSoundManager(*scene.CreateNode("SoundManager"), TestClip);
    }
    // The save manager is a member of the fixture, so the global must not outlive it and point at
    // a destroyed object in the next test.
    ~SoundManagerTest() override { SaveDataManager::Instance = nullptr; }

    /// Runs frames of kFrame real seconds; the first one also runs Start.
    void Run(double seconds) {
        // Rounds instead of truncating, so that a quotient falling just below a whole number does
        // not lose a frame: Run(1.65) steps 165 frames.
        const int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) {
            // The clock moves first, so that the frame that follows sees the new time.
            clock.Advance(kFrame);
            scene.RunFrame();
        }
    }
    // Needs a slot that still has its source; a test that empties a slot has to ask GetSource for
    // the pointer instead.
    AudioSource& Source(Sound sound) const { return *sounds->GetSource(sound); }
    float Parameter(size_t mixer, std::string_view name) const {
        // The start value matches no level or pitch a test expects, so a parameter that is not
        // found also fails the caller's comparison.
        float value = -1000.0f;
        EXPECT_TRUE(sounds->AudioMixers.at(mixer)->GetFloat(name, value)) << name;
        return value;
    }
    /// The setting as the store holds it, read back by a fresh manager.
    bool StoredSoundEnabled() {
        // A second manager over the same store sees only what was written there, not the setting
        // that the fixture's own manager holds in memory.
        SaveDataManager reader(store);
        reader.LoadData();
        return reader.PlayerSettings.SoundEnabled;
    }

    // Members are built in this order and destroyed in reverse: the scene needs the clock, the
    // audio system needs the scene and the save manager needs the store. The sound manager is a
    // plain pointer because it lives on a scene node and goes when that node is destroyed.
    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::audio::AudioSystem audio{scene, engine::audio::CreateNullAudioDevice()};
    engine::platform::MemoryPreferenceStore store;
    SaveDataManager save{store};
    SoundManager* sounds = nullptr;
};

TEST_F(SoundManagerTest, EverySlotHasARoutedSourceWithItsClipOnANodeOfItsName) {
    ASSERT_EQ(sounds->SourceList.size(), static_cast<size_t>(SoundManager::kSoundCount));
    ASSERT_EQ(sounds->AudioMixers.size(), 2u);
    EXPECT_EQ(sounds->AudioMixers[0]->GetName(), kWorldMixerName);
    EXPECT_EQ(sounds->WantedFadeDirection,
              std::vector<Direction>(SoundManager::kSoundCount, Direction::None));
    EXPECT_EQ(sounds->WantSoundPlayed, std::vector<bool>(SoundManager::kSoundCount, false));
    for (const SoundSlotSetup& slot : GetSoundSlotSetups()) {
        const std::string_view name = SoundListName(slot.Sound);
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(ParseSoundList(name), slot.Sound);
        const AudioSource& source = Source(slot.Sound);
        EXPECT_EQ(source.GetNode().GetName(), name);
        ASSERT_NE(source.GetClip(), nullptr);
        EXPECT_EQ(source.GetClip()->GetName(), name);
        ASSERT_NE(source.GetOutputAudioMixerGroup(), nullptr);
        // World sounds belong to the first mixer and all other routes to the second, which is why
        // the mute and pitch tests can treat the two by index.
        const AudioMixer& expectedMixer =
            *sounds->AudioMixers[slot.Route == SoundRoute::World ? 0 : 1];
        EXPECT_EQ(&source.GetOutputAudioMixerGroup()->GetAudioMixer(), &expectedMixer);
    }
    // Names are matched with their case, and the value one past the last sound has no name.
    EXPECT_FALSE(ParseSoundList("menumusic").has_value());
    EXPECT_TRUE(SoundListName(static_cast<Sound>(SoundManager::kSoundCount)).empty());
}

TEST_F(SoundManagerTest, AMissingClipLeavesItsSlotSilentButPresent) {
    // Capturing starts before the manager is made, because the warning is expected while its slots
    // are being filled.
    engine::log::Capture logs;
    engine::Node* node = scene.CreateNode("Sparse");
    SoundManager* sparse = CreateSoundManager(*node, [](std::string_view name) {
        return name == "MenuMusic" ? TestClip(name) : nullptr;
    });
    ASSERT_EQ(sparse->SourceList.size(), static_cast<size_t>(SoundManager::kSoundCount));
    EXPECT_EQ(sparse->GetSource(Sound::Select)->GetClip(), nullptr);
    EXPECT_TRUE(
        logs.Contains(engine::log::Level::Warning, "Sound 'Select' has no clip and stays silent"));
    // Found again rather than made twice.
    EXPECT_EQ(sparse->AudioMixers, sounds->AudioMixers);
    EXPECT_EQ(audio.GetMixers().size(), 2u);
}

TEST_F(SoundManagerTest, TheFirstManagerStaysRegisteredUntilItIsDestroyed) {
    EXPECT_EQ(SoundManager::Instance, sounds);
    engine::Node* second = scene.CreateNode("Second");
    CreateSoundManager(*second, TestClip);
    EXPECT_EQ(SoundManager::Instance, sounds);
    // The second manager does not move up when the first one goes: the registration ends empty
    // even though another manager is still in the scene.
    scene.Destroy(&sounds->GetNode());
    Run(kFrame);
    EXPECT_EQ(SoundManager::Instance, nullptr);
}

TEST_F(SoundManagerTest, RequestsForAnEmptySlotDoNothing) {
    Run(kFrame);
    scene.Destroy(&Source(Sound::Select).GetNode());
    Run(kFrame);
    // Makes sure that the slot is really empty, since otherwise the requests below would prove
    // nothing.
    ASSERT_EQ(sounds->GetSource(Sound::Select), nullptr);
    sounds->PlaySound(Sound::Select, 1.0f, 1.0f, false);
    sounds->FadeInAudio(Sound::Select, 1.0f, 1.0f, true);
    sounds->FadeOutAudio(Sound::Select, true);
    sounds->AdjustSound(Sound::Select, 1.0f, 0.5f);
    sounds->StopSound(Sound::Select);
    Run(0.1);
    EXPECT_EQ(sounds->GetWantedFadeDirection(Sound::Select), Direction::None);
    EXPECT_EQ(audio.GetVoiceCount(), 0u);
}

// The ways a sound can be silent when a fade out is requested. Only a paused one can be resumed,
// so it also shows whether the request stopped the sound.
enum class Idle { NeverPlayed, Stopped, Paused };

class FadeOutOfIdleSoundTest : public SoundManagerTest,
                               public ::testing::WithParamInterface<Idle> {};

TEST_P(FadeOutOfIdleSoundTest, LeavesTheSoundAndItsWantedFadeAlone) {
    Run(kFrame);
    if (GetParam() != Idle::NeverPlayed) {
        sounds->PlaySound(Sound::MenuMusic, 1.0f, 0.8f, true);
        Run(0.5);
        GetParam() == Idle::Paused ? sounds->PauseSound(Sound::MenuMusic)
                                   : Source(Sound::MenuMusic).Stop();
    }
    // A wanted fade left over from elsewhere must survive the refused request.
    sounds->WantedFadeDirection[static_cast<size_t>(Sound::MenuMusic)] = Direction::In;
    const float before = Source(Sound::MenuMusic).GetVolume();

    sounds->FadeOutAudio(Sound::MenuMusic, true);
    // Longer than the 3.33 seconds of a full fade, so a fade started by mistake would have changed
    // the volume by now.
    Run(4.0);

    EXPECT_EQ(sounds->GetWantedFadeDirection(Sound::MenuMusic), Direction::In);
    EXPECT_EQ(Source(Sound::MenuMusic).GetVolume(), before);
    EXPECT_FALSE(Source(Sound::MenuMusic).IsPlaying());
    if (GetParam() == Idle::Paused) {
        sounds->UnPauseSound(Sound::MenuMusic);
        EXPECT_TRUE(Source(Sound::MenuMusic).IsPlaying()) << "not stopped behind its back";
    }
}

INSTANTIATE_TEST_SUITE_P(States, FadeOutOfIdleSoundTest,
                         ::testing::Values(Idle::NeverPlayed, Idle::Stopped, Idle::Paused));

class FadeInTest : public SoundManagerTest, public ::testing::WithParamInterface<float> {};

TEST_P(FadeInTest, StartsASilentLoopAndReachesFullVolumeAfterAboutThreeAndAThirdRealSeconds) {
    Run(kFrame);
    scene.GetTime().SetTimeScale(GetParam());
    sounds->FadeInAudio(Sound::ShopMusic, 1.0f, 0.2f, true);
    const AudioSource& music = Source(Sound::ShopMusic);
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_TRUE(music.GetLoop());
    // Allows for a first fade step of 0.003 having been taken already.
    EXPECT_LE(music.GetVolume(), 0.01f) << "starts silent";
    EXPECT_EQ(sounds->GetWantedFadeDirection(Sound::ShopMusic), Direction::In);

    // At 0.3 per second the volume is about 0.96 after 3.2 seconds. The further 0.2 seconds pass
    // the end of the fade at 3.33.
    Run(3.2);
    EXPECT_LT(music.GetVolume(), 1.0f);
    EXPECT_GT(music.GetVolume(), 0.9f);
    EXPECT_EQ(sounds->GetWantedFadeDirection(Sound::ShopMusic), Direction::In);
    Run(0.2);
    EXPECT_EQ(music.GetVolume(), 1.0f) << "rises to 1 whatever volume was asked for";
    EXPECT_EQ(sounds->GetWantedFadeDirection(Sound::ShopMusic), Direction::None);
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_EQ(music.GetPitch(), 1.0f);
}

// Fades run in real time, so a paused game (time scale 0) fades just as fast.
INSTANTIATE_TEST_SUITE_P(TimeScales, FadeInTest, ::testing::Values(1.0f, 0.0f, 0.25f));

TEST_F(SoundManagerTest, FadeOutHalfWayThroughAFadeInFallsFromWhereTheRiseStopped) {
    Run(kFrame);
    sounds->FadeInAudio(Sound::MenuMusic, 1.0f, 1.0f, true);
    // 1.65 seconds at 0.3 per second give a volume of about 0.495.
    Run(1.65);
    const AudioSource& music = Source(Sound::MenuMusic);
    const float halfWay = music.GetVolume();
    ASSERT_NEAR(halfWay, 0.5f, 0.02f);

    sounds->FadeOutAudio(Sound::MenuMusic, true);
    EXPECT_EQ(sounds->GetWantedFadeDirection(Sound::MenuMusic), Direction::Out);
    float previous = music.GetVolume();
    // No frame has run since the request, so the call itself has to take the first step down.
    EXPECT_LT(previous, halfWay);
    int frames = 0;
    // The limit of 1000 frames, 10 seconds of clock time, ends the loop if the sound never stops.
    while (music.IsPlaying() && frames < 1000) {
        Run(kFrame);
        ++frames;
        ASSERT_LE(music.GetVolume(), previous) << "the rising fade must have stopped";
        previous = music.GetVolume();
    }
    EXPECT_FALSE(music.IsPlaying()) << "stopped once silent";
    EXPECT_EQ(music.GetVolume(), 0.0f);
    // Falling from 0.495 takes about 1.65 seconds, while a fade that restarted from full volume
    // would take 3.33.
    EXPECT_NEAR(frames * kFrame, halfWay / SoundManager::kFadeSpeed, 0.05);
    EXPECT_EQ(sounds->GetWantedFadeDirection(Sound::MenuMusic), Direction::None);
}

TEST_F(SoundManagerTest, FadeOutWithoutStopKeepsTheSilentLoopPlaying) {
    Run(kFrame);
    sounds->PlaySound(Sound::MenuMusic, 1.0f, 1.0f, true);
    sounds->FadeOutAudio(Sound::MenuMusic, false);
    Run(3.5);
    EXPECT_EQ(Source(Sound::MenuMusic).GetVolume(), 0.0f);
    EXPECT_TRUE(Source(Sound::MenuMusic).IsPlaying());
    EXPECT_EQ(sounds->GetWantedFadeDirection(Sound::MenuMusic), Direction::None);
}

enum class Interrupt { Play, Stop };

class FadeInterruptTest : public SoundManagerTest,
                          public ::testing::WithParamInterface<Interrupt> {};

TEST_P(FadeInterruptTest, APlayOrStopByEnumEndsARunningFadeWithoutFurtherChange) {
    Run(kFrame);
    sounds->PlaySound(Sound::MenuMusic, 1.0f, 1.0f, true);
    sounds->FadeOutAudio(Sound::MenuMusic, true);
    // The fade is about a third done here, with the volume near 0.7, so both interruptions hit it
    // while it is still running.
    Run(1.0);
    if (GetParam() == Interrupt::Play) {
        sounds->PlaySound(Sound::MenuMusic, 1.2f, 0.6f, true);
    } else {
        sounds->StopSound(Sound::MenuMusic);
    }
    // Long enough for the interrupted fade to have reached silence, had it gone on and pulled the
    // new volume down from 0.6.
    Run(4.0);
    const AudioSource& music = Source(Sound::MenuMusic);
    EXPECT_EQ(sounds->GetWantedFadeDirection(Sound::MenuMusic), Direction::None);
    EXPECT_EQ(music.IsPlaying(), GetParam() == Interrupt::Play);
    if (GetParam() == Interrupt::Play) {
        EXPECT_EQ(music.GetVolume(), 0.6f);
        EXPECT_EQ(music.GetPitch(), 1.2f);
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, FadeInterruptTest,
                         ::testing::Values(Interrupt::Play, Interrupt::Stop));

// The expected MasterVolume levels, where -80 is muted and 0 is full. With the switch off all
// three are -80, because ending a temporary mute must not bring back sound the player has turned
// off.
struct TempMuteCase {
    const char* name;
    bool soundEnabled;
    float mutedWorld;  // first mixer's volume while temporarily muted
    float unmutedWorld;
    float menus;  // second mixer's volume throughout
};

class TempMuteTest : public SoundManagerTest, public ::testing::WithParamInterface<TempMuteCase> {};

TEST_P(TempMuteTest, MutesOnlyTheFirstMixerAndOnlyWhileTheSwitchIsOn) {
    const TempMuteCase c = GetParam();
    // Set before the first frame, since that is when the manager applies the saved switch to the
    // mixers.
    save.PlayerSettings.SoundEnabled = c.soundEnabled;
    Run(kFrame);
    sounds->TempMuteSound();
    EXPECT_EQ(Parameter(0, "MasterVolume"), c.mutedWorld);
    EXPECT_EQ(Parameter(1, "MasterVolume"), c.menus);
    sounds->TempUnmuteSound();
    EXPECT_EQ(Parameter(0, "MasterVolume"), c.unmutedWorld);
    EXPECT_EQ(Parameter(1, "MasterVolume"), c.menus);
    EXPECT_EQ(save.PlayerSettings.SoundEnabled, c.soundEnabled) << "the switch is not touched";
    EXPECT_FALSE(store.HasKey("SavedData_Settings")) << "nothing is saved";
}

INSTANTIATE_TEST_SUITE_P(Switch, TempMuteTest,
                         ::testing::Values(TempMuteCase{"On", true, -80.0f, 0.0f, 0.0f},
                                           TempMuteCase{"Off", false, -80.0f, -80.0f, -80.0f}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SoundManagerTest, ATemporaryMuteSilencesTheWorldButLeavesMenusAndMusicAudible) {
    Run(kFrame);
    sounds->TempMuteSound();
    // The gain must be exactly zero at the muted level, not merely very small.
    EXPECT_EQ(Source(Sound::SirenWail).GetOutputAudioMixerGroup()->GetEffectiveGain(), 0.0f);
    EXPECT_EQ(Source(Sound::ShopMusic).GetOutputAudioMixerGroup()->GetEffectiveGain(), 1.0f);
    EXPECT_EQ(Source(Sound::Select).GetOutputAudioMixerGroup()->GetEffectiveGain(), 1.0f);
}

TEST_F(SoundManagerTest, MuteAndUnmuteSetEveryMixerAndSaveTheSwitch) {
    Run(kFrame);
    sounds->TempMuteSound();
    sounds->MuteSound();
    EXPECT_FALSE(save.PlayerSettings.SoundEnabled);
    // Reading the store right after the call shows that MuteSound saves by itself, without a
    // separate save.
    EXPECT_FALSE(StoredSoundEnabled());
    for (size_t mixer = 0; mixer < sounds->AudioMixers.size(); ++mixer) {
        EXPECT_EQ(Parameter(mixer, "MasterVolume"), -80.0f) << "mixer " << mixer;
    }
    sounds->TempUnmuteSound();
    EXPECT_EQ(Parameter(0, "MasterVolume"), -80.0f) << "the switch wins over the pause";

    sounds->UnmuteSound();
    EXPECT_TRUE(save.PlayerSettings.SoundEnabled);
    EXPECT_TRUE(StoredSoundEnabled());
    for (size_t mixer = 0; mixer < sounds->AudioMixers.size(); ++mixer) {
        EXPECT_EQ(Parameter(mixer, "MasterVolume"), 0.0f) << "mixer " << mixer;
    }
}

TEST_F(SoundManagerTest, TheSavedSwitchIsAppliedToEveryMixerWhenFirstActive) {
    save.PlayerSettings.SoundEnabled = false;
    // Before the first frame the mixer is still at its full level although the switch is already
    // off.
    EXPECT_EQ(Parameter(1, "MasterVolume"), 0.0f);
    Run(kFrame);
    EXPECT_EQ(Parameter(0, "MasterVolume"), -80.0f);
    EXPECT_EQ(Parameter(1, "MasterVolume"), -80.0f);
}

TEST_F(SoundManagerTest, WithoutSaveDataTheSwitchHoldsForTheRun) {
    // Cleared before the first frame, so that Start also has to manage without save data.
    SaveDataManager::Instance = nullptr;
    engine::log::Capture logs;
    Run(kFrame);
    sounds->MuteSound();
    EXPECT_FALSE(sounds->IsSoundEnabled());
    EXPECT_EQ(Parameter(1, "MasterVolume"), -80.0f);
    EXPECT_TRUE(logs.Contains(engine::log::Level::Warning,
                              "No save data: the sound switch holds for this run only"));
    sounds->UnmuteSound();
    EXPECT_EQ(Parameter(1, "MasterVolume"), 0.0f);
}

TEST_F(SoundManagerTest, MasterPitchFollowsTheTimeScaleOnTheFirstMixer) {
    Run(kFrame);
    // Each value differs from the one before, so every pass is a real change, including the return
    // to normal speed from a pause and from slow motion.
    for (const float scale : {0.0f, 1.0f, 0.5f, 1.0f}) {
        scene.GetTime().SetTimeScale(scale);
        Run(kFrame);
        EXPECT_EQ(sounds->LastTimeScale, scale);
        EXPECT_EQ(Parameter(0, "MasterPitch"), scale) << "time scale " << scale;
        EXPECT_EQ(Parameter(1, "MasterPitch"), 1.0f) << "menus keep their pitch";
    }
}

TEST_F(SoundManagerTest, PausedWorldSoundsHoldWhileMusicPlaysOn) {
    Run(kFrame);
    sounds->PlaySound(Sound::SirenWail, 1.0f, 1.0f, true);
    sounds->PlaySound(Sound::MenuMusic, 1.0f, 1.0f, true);
    Run(1.0);
    scene.GetTime().SetTimeScale(0.0f);
    // One frame lets the manager pass the new time scale to the mixer pitch before the positions
    // are noted.
    Run(kFrame);
    const float sirenAt = Source(Sound::SirenWail).GetTime();
    const float musicAt = Source(Sound::MenuMusic).GetTime();
    Run(1.0);
    EXPECT_NEAR(Source(Sound::SirenWail).GetTime(), sirenAt, 1e-4) << "frozen at pitch 0";
    EXPECT_NEAR(Source(Sound::MenuMusic).GetTime(), musicAt + 1.0f, 0.02f);
}

TEST_F(SoundManagerTest, DelayedPlayBySourceWaitsGameTimeAndIsCancelledByDisabling) {
    Run(kFrame);
    AudioSource& splash = Source(Sound::WaterSplash);
    // Disabled first, so that the check below can tell that the request enabled the source.
    splash.SetEnabled(false);
    sounds->PlaySoundDelayed(&splash, 1.0f, 0.5f, false, 0.5f);
    EXPECT_TRUE(splash.IsEnabled()) << "enabled at once";
    // The checks at 0.4 and 0.6 seconds lie on either side of the 0.5 second delay.
    Run(0.4);
    EXPECT_FALSE(splash.IsPlaying());
    Run(0.2);
    EXPECT_TRUE(splash.IsPlaying());
    EXPECT_EQ(splash.GetVolume(), 0.5f);

    AudioSource& wing = Source(Sound::WingOut);
    sounds->PlaySoundDelayed(&wing, 1.0f, 1.0f, false, 0.5f);
    // Stopping by source disables it, which has to drop the pending play as well; the run below
    // lasts twice the delay.
    sounds->StopSound(&wing, 1.0f, 1.0f, false);
    EXPECT_FALSE(wing.IsEnabled());
    Run(1.0);
    EXPECT_FALSE(wing.IsPlaying());
}

TEST_F(SoundManagerTest, DelayedPlayByEnumPlaysOnlyWhileItsGateIsSet) {
    Run(kFrame);
    sounds->PlaySoundDelayed(Sound::HighSelect, 1.0f, 1.0f, false, 0.2f);
    sounds->PlaySoundDelayed(Sound::LowSelect, 1.0f, 1.0f, false, 0.2f);
    // The gate is opened after the request, so it counts when the delay ends and not when the play
    // is asked for. The other sound keeps its closed gate and stays silent.
    sounds->WantSoundPlayed[static_cast<size_t>(Sound::LowSelect)] = true;
    Run(0.3);
    EXPECT_FALSE(Source(Sound::HighSelect).IsPlaying());
    EXPECT_TRUE(Source(Sound::LowSelect).IsPlaying());
}

}  // namespace
}  // namespace openmoto
