/*
 * Follows a source through playing, pausing, looping, disabling, copying and destruction, and
 * checks the state it reports instead of the mixed sound. The timing tests run to one frame before
 * the expected end, see the source still playing, then step once more and see it stopped. The main
 * sound and each one-shot are voices of their own: GetVoiceCount counts them all, while GetTime
 * follows only the main sound. The last two tests do without the fixture, one to leave out the
 * audio service and one to check how clips are made.
 */
#include "AudioFixture.h"

#include "engine/audio/AudioListener.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

namespace engine::audio::testing {
namespace {

// The expected end is clipSeconds / (pitch * masterPitch), with the source's pitch held to at most
// 3: 0.9 s at pitch 5 ends after 0.9 / 3 = 0.3 s. The time scale has no part in it.
struct EndCase {
    const char* name;
    float clipSeconds;
    float pitch;
    float masterPitch;
    float timeScale;
    double expectedEnd;  // real seconds after Play
};

class SourceEndTest : public AudioTest, public ::testing::WithParamInterface<EndCase> {};

// A non-looping sound stops exactly when its clip has been played through at its rate:
// the frame that reaches the end no longer reports it playing, the frame before does.
TEST_P(SourceEndTest, StopsWhenTheClipHasPlayedThrough) {
    const EndCase c = GetParam();
    AudioSource* source = MakeSource(Tone(440.0f, c.clipSeconds, 1.0f, 44100));
    source->SetPitch(c.pitch);
    ASSERT_TRUE(mixer->SetFloat("MasterPitch", c.masterPitch));
    scene.GetTime().SetTimeScale(c.timeScale);
    // Lets a frame go by first, so the end is shown to count from Play and not from the start of
    // the clock.
    Step();
    source->Play();
    Run(c.expectedEnd - 0.01);
    EXPECT_TRUE(source->IsPlaying());
    Step();
    EXPECT_FALSE(source->IsPlaying());
    // The voice is given back in the same frame in which the source stops reporting that it plays.
    EXPECT_EQ(audio.GetVoiceCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Pitches, SourceEndTest,
    ::testing::Values(EndCase{"Unity", 1.0f, 1.0f, 1.0f, 1.0f, 1.0},
                      EndCase{"DoublePitchHalvesIt", 1.0f, 2.0f, 1.0f, 1.0f, 0.5},
                      EndCase{"HalfPitchDoublesIt", 1.0f, 0.5f, 1.0f, 1.0f, 2.0},
                      EndCase{"MixerPitchMultiplies", 1.0f, 2.0f, 0.5f, 1.0f, 1.0},
                      EndCase{"PitchIsCappedAtThree", 0.9f, 5.0f, 1.0f, 1.0f, 0.3},
                      // Sounds run on real time: a paused game does not hold them.
                      EndCase{"TimeScaleDoesNotMatter", 0.5f, 1.0f, 1.0f, 0.0f, 0.5}),
    [](const ::testing::TestParamInfo<EndCase>& p) { return std::string(p.param.name); });

TEST_F(AudioTest, PauseHoldsThePositionAndUnPauseGoesOn) {
    AudioSource* source = MakeSource(Tone(440.0f, 1.0f));
    source->Play();
    Run(0.3);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(source->IsPaused());
    // Far longer than the 0.7 s left in the clip, so a pause that let time run on would end the
    // sound.
    Run(5.0);
    EXPECT_NEAR(source->GetTime(), 0.3f, 1e-4f);
    source->UnPause();
    EXPECT_TRUE(source->IsPlaying());
    Run(0.69);
    EXPECT_TRUE(source->IsPlaying());
    Run(0.01);
    EXPECT_FALSE(source->IsPlaying()) << "ends 0.7 s after resuming, the paused time not counted";
}

TEST_F(AudioTest, StopAndPlayStartOver) {
    AudioSource* source = MakeSource(Tone(440.0f, 1.0f));
    source->Play();
    Run(0.4);
    source->Play();
    EXPECT_FLOAT_EQ(source->GetTime(), 0.0f) << "Play restarts a playing sound";
    Run(0.2);
    EXPECT_NEAR(source->GetTime(), 0.2f, 1e-4f);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(source->IsPaused());
    EXPECT_FLOAT_EQ(source->GetTime(), 0.0f);
    // UnPause resumes only what was paused. Stop clears that state along with the position.
    source->UnPause();
    EXPECT_FALSE(source->IsPlaying()) << "nothing to resume after Stop";
}

TEST_F(AudioTest, LoopWrapsAndNeverEnds) {
    AudioSource* source = MakeSource(Tone(440.0f, 0.5f));
    source->SetLoop(true);
    source->Play();
    // Two full passes of the 0.5 s clip, then 0.2 s into the third.
    Run(1.2);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->GetTime(), 0.2f, 1e-4f);
    source->SetLoop(false);
    // 0.3 s of the current pass are left: 0.29 s still play, and the next frame ends it.
    Run(0.29);
    EXPECT_TRUE(source->IsPlaying());
    Run(0.01);
    EXPECT_FALSE(source->IsPlaying()) << "turning the loop off lets it run to the clip's end";
}

TEST_F(AudioTest, SetTimeMovesThePlayback) {
    AudioSource* source = MakeSource(Tone(440.0f, 1.0f));
    source->Play();
    // Moving to 0.75 leaves 0.25 s of the 1 s clip, though not a single frame has been mixed yet.
    source->SetTime(0.75f);
    Run(0.24);
    EXPECT_TRUE(source->IsPlaying());
    Run(0.01);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioTest, OneShotsOverlapTheMainSoundAndEachOther) {
    AudioSource* source = MakeSource(Tone(440.0f, 2.0f));
    source->SetLoop(true);
    source->Play();
    source->PlayOneShot(Tone(880.0f, 0.5f), 0.5f);
    Run(0.1);
    source->PlayOneShot(Tone(880.0f, 0.5f));
    EXPECT_EQ(audio.GetVoiceCount(), 3u);
    // At 0.5 s the first one-shot is over. The second, started at 0.1 s, runs until 0.6 s, so it
    // and the looping main sound remain.
    Run(0.4);
    EXPECT_EQ(audio.GetVoiceCount(), 2u) << "a one-shot never loops, whatever the source says";
    source->Play();
    EXPECT_EQ(audio.GetVoiceCount(), 2u) << "restarting the main sound leaves the one-shot be";
    source->Stop();
    EXPECT_EQ(audio.GetVoiceCount(), 0u) << "Stop ends one-shots too";
}

TEST_F(AudioTest, AOneShotAloneCountsAsPlaying) {
    // A source without a clip can still play one-shots, as those bring their own.
    AudioSource* source = MakeSource(nullptr);
    source->PlayOneShot(Tone(880.0f, 0.2f));
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FLOAT_EQ(source->GetTime(), 0.0f) << "the time is the main sound's";
    Run(0.2);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioTest, DisabledSourcesDoNotPlayAndDisablingStops) {
    AudioSource* source = MakeSource(Tone(440.0f, 1.0f));
    source->Play();
    source->SetEnabled(false);
    EXPECT_FALSE(source->IsPlaying());
    {
        // Play and PlayOneShot on a disabled source start nothing; the log gets a warning instead.
        log::Capture logs;
        source->Play();
        source->PlayOneShot(Tone(440.0f, 1.0f));
        EXPECT_TRUE(logs.Contains(log::Level::Warning, "disabled"));
    }
    EXPECT_FALSE(source->IsPlaying());
    source->SetEnabled(true);
    EXPECT_FALSE(source->IsPlaying()) << "enabling plays only with PlayOnAwake";
    source->SetPlayOnAwake(true);
    // Switching the node off and on enables the source anew, and that is the moment at which
    // PlayOnAwake takes effect.
    source->GetNode().SetActive(false);
    source->GetNode().SetActive(true);
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioTest, ChangingTheClipStopsTheMainSound) {
    AudioSource* source = MakeSource(Tone(440.0f, 1.0f));
    source->Play();
    source->PlayOneShot(Tone(440.0f, 1.0f));
    // Setting the very clip it already holds must not interrupt playback.
    source->SetClip(source->GetClip());
    EXPECT_EQ(audio.GetVoiceCount(), 2u) << "the same clip again changes nothing";
    source->SetClip(Tone(660.0f, 1.0f));
    // Only the main sound ended; the one-shot plays its own clip and goes on.
    EXPECT_EQ(audio.GetVoiceCount(), 1u);
    EXPECT_FLOAT_EQ(source->GetTime(), 0.0f);
}

TEST_F(AudioTest, DestroyingTheNodeEndsItsSounds) {
    AudioSource* source = MakeSource(Tone(440.0f, 1.0f));
    source->SetLoop(true);
    source->Play();
    // `source` belongs to the destroyed node and must not be used from here on, so the check asks
    // the audio system instead.
    scene.Destroy(&source->GetNode());
    Step();
    EXPECT_EQ(audio.GetVoiceCount(), 0u);
}

TEST_F(AudioTest, CopiesTakeTheSettingsButNotThePlayback) {
    AudioSource* source = MakeSource(Tone(440.0f, 1.0f));
    source->SetVolume(0.25f);
    source->SetLoop(true);
    source->Play();
    // Copied while the original is playing, so a playback state that came along would show.
    Node* copy = scene.Instantiate(source->GetNode());
    auto* copied = copy->GetComponent<AudioSource>();
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(copied->IsPlaying());
    EXPECT_FLOAT_EQ(copied->GetVolume(), 0.25f);
    EXPECT_TRUE(copied->GetLoop());
    // The copy plays into the very same group; the routing is shared, not duplicated.
    EXPECT_EQ(copied->GetOutputAudioMixerGroup(), &mixer->GetMasterGroup());
}

// Settings outside their ranges are held to them rather than passed to the mix.
TEST_F(AudioTest, SettingsAreClamped) {
    AudioSource* source = MakeSource(nullptr);
    source->SetVolume(2.0f);
    EXPECT_FLOAT_EQ(source->GetVolume(), 1.0f);
    source->SetVolume(-1.0f);
    EXPECT_FLOAT_EQ(source->GetVolume(), 0.0f);
    source->SetPitch(-2.0f);
    EXPECT_FLOAT_EQ(source->GetPitch(), 0.0f);
    // NaN has no nearest end to be held to, so the pitch falls back to its normal 1.
    source->SetPitch(std::nanf(""));
    EXPECT_FLOAT_EQ(source->GetPitch(), 1.0f);
    source->SetSpatialBlend(3.0f);
    EXPECT_FLOAT_EQ(source->GetSpatialBlend(), 1.0f);
    // A maximum below the minimum is raised to it, so the range between the two is never negative.
    source->SetMaxDistance(0.5f);
    EXPECT_FLOAT_EQ(source->GetMaxDistance(), source->GetMinDistance());
}

// Without an AudioSystem nothing moves the playback on: a 0.1 s clip still counts as playing after
// a whole second, until Stop is called.
TEST(AudioSourceWithoutService, KeepsItsStateWithoutTime) {
    ManualClock clock;
    Scene scene(&clock);
    auto* source = scene.CreateNode("n")->AddComponent<AudioSource>();
    source->SetClip(Tone(440.0f, 0.1f));
    source->Play();
    clock.Advance(1.0);
    scene.RunFrame();
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
}

TEST(AudioClipTest, RejectsShapesItCannotPlay) {
    log::Capture logs;
    // Each shape has a single flaw: three channels, then a rate of 10 Hz, then five samples that
    // do not divide into stereo frames.
    EXPECT_EQ(AudioClip::Create("c", 44100, 3, std::vector<float>(6)), nullptr);
    EXPECT_EQ(AudioClip::Create("c", 10, 1, std::vector<float>(6)), nullptr);
    EXPECT_EQ(AudioClip::Create("c", 44100, 2, std::vector<float>(5)), nullptr);
    // Counted before the next clip is made, because its warning adds another entry.
    EXPECT_EQ(logs.Entries().size(), 3u);
    auto clip = AudioClip::Create("c", 44100, 1, {0.5f, std::nanf(""), -0.5f});
    ASSERT_NE(clip, nullptr);
    // A sample that is not finite becomes 0 and the clip is still made, with a warning instead of
    // a refusal.
    EXPECT_EQ(clip->GetSamples()[1], 0.0f);
    EXPECT_TRUE(logs.Contains(log::Level::Warning, "non-finite"));
    const int16_t pcm[] = {16384, -32768};
    auto fromPcm = AudioClip::CreateFromInt16("p", 8000, 2, pcm);
    ASSERT_NE(fromPcm, nullptr);
    // Two samples in two channels are one frame. Each is divided by 32768, so 16384 becomes 0.5
    // and -32768 exactly -1.
    EXPECT_EQ(fromPcm->GetFrameCount(), 1);
    EXPECT_FLOAT_EQ(fromPcm->GetSamples()[0], 0.5f);
    EXPECT_FLOAT_EQ(fromPcm->GetSamples()[1], -1.0f);
}

}  // namespace
}  // namespace engine::audio::testing
