/*
 * Measures what comes out of the mix: level, frequency, peak, left and right balance, and the
 * recorded WAV file. Most tests set up sources, run the manual clock and then read ranges of the
 * capture, which grows by 48000 stereo frames for each second of clock time, so frame 9600 is 0.2
 * s. Expected levels start from the RMS of a sine, its amplitude times sqrt(0.5), multiplied by
 * the gains on the way. The spatial tests clear the capture before measuring, so that earlier
 * positions do not count.
 */
#include "AudioFixture.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/WavFile.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace engine::audio::testing {
namespace {

/// Zero crossings per second of one channel (twice the frequency of a clean tone).
double CrossingsPerSecond(std::span<const float> stereo, int channel, int sampleRate, size_t first,
                          size_t last) {
    // Nothing is clamped here, unlike in ChannelRms: `last` must lie above `first` and within the
    // capture.
    int crossings = 0;
    for (size_t i = first + 1; i < last; ++i) {
        const float a = stereo[(i - 1) * 2 + static_cast<size_t>(channel)];
        const float b = stereo[i * 2 + static_cast<size_t>(channel)];
        // Zero counts as positive, so a wave that passes through a sample of exactly 0 is counted
        // once, not twice.
        crossings += (a < 0.0f) != (b < 0.0f) ? 1 : 0;
    }
    return crossings * static_cast<double>(sampleRate) / static_cast<double>(last - first);
}

struct LevelCase {
    const char* name;
    float masterDecibels;
    float groupDecibels;
    float volume;
    double expectedRms;  // of a full-scale sine: 1/sqrt(2) times the gains
};

// Takes the parameter through WithParamInterface because AudioTest already derives from
// ::testing::Test, which TestWithParam would bring in a second time.
class RenderLevelTest : public AudioTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(RenderLevelTest, ToneComesOutAtTheGainOfItsRoute) {
    const LevelCase c = GetParam();
    AudioMixerGroup* effects = mixer->AddGroup("Effects");
    effects->SetVolume(c.groupDecibels);
    mixer->SetFloat("MasterVolume", c.masterDecibels);
    // A 44100 Hz clip in a 48000 Hz mix, so the level is checked with rate conversion in the path.
    AudioSource* source = MakeSource(Tone(1000.0f, 1.0f, 1.0f, 44100));
    // Replaces the master group that MakeSource set. Effects hangs under the master, so both gains
    // apply.
    source->SetOutputAudioMixerGroup(effects);
    source->SetVolume(c.volume);
    source->SetLoop(true);
    source->Play();
    Run(1.0);
    ASSERT_EQ(capture.samples.size(), 2u * 48000u);
    for (int channel = 0; channel < 2; ++channel) {
        const double rms = ChannelRms(capture.samples, channel);
        // Silent rows are compared exactly and kept away from the division below, where their
        // expected level would be the divisor.
        if (c.expectedRms == 0.0) {
            EXPECT_EQ(rms, 0.0) << "silent means every sample is zero";
        } else {
            // The error is relative, because a fixed tolerance would be far too loose for the
            // quietest row.
            EXPECT_NEAR(rms / c.expectedRms, 1.0, 0.01) << "channel " << channel;
        }
    }
}

// Gains multiply where decibels add: GroupAndMasterAdd is 0.5 * 0.5 * 0.70711 = 0.17678, and
// SourceVolume is 0.1 * 0.5 * 0.70711 = 0.035355. The row's name becomes part of the test's name,
// so it has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Levels, RenderLevelTest,
    ::testing::Values(LevelCase{"Unity", 0.0f, 0.0f, 1.0f, 0.70711},
                      LevelCase{"MinusSixDecibels", -6.0206f, 0.0f, 1.0f, 0.35355},
                      LevelCase{"GroupAndMasterAdd", -6.0206f, -6.0206f, 1.0f, 0.17678},
                      LevelCase{"SourceVolume", 0.0f, -20.0f, 0.5f, 0.035355},
                      LevelCase{"MasterSilent", -80.0f, 0.0f, 1.0f, 0.0},
                      LevelCase{"GroupSilent", 0.0f, -80.0f, 1.0f, 0.0}),
    [](const ::testing::TestParamInfo<LevelCase>& p) { return std::string(p.param.name); });

TEST_F(AudioTest, PitchScalesFrequencyAndShortensTheSound) {
    AudioSource* source = MakeSource(Tone(1000.0f, 1.0f, 1.0f, 44100));
    source->SetPitch(2.0f);
    mixer->SetFloat("MasterPitch", 0.75f);
    source->Play();
    Run(1.0);
    // 1.5 times faster: 1500 Hz for 2/3 s, then silence.
    const auto delay = static_cast<size_t>(AudioSystem::kMixDelaySeconds * 48000);
    // The clip ends after 2/3 s, at frame 32000, so the first 30000 frames hold nothing but the
    // tone. At 1500 Hz it crosses zero 3000 times a second.
    EXPECT_NEAR(CrossingsPerSecond(capture.samples, 0, 48000, 0, 30000), 3000.0, 10.0);
    // The last 1000 frames before the end still sound, shifted by the mix's delay; just past frame
    // 32000 there is exact silence.
    EXPECT_GT(ChannelRms(capture.samples, 0, 31000 + delay, 32000 + delay), 0.5);
    EXPECT_EQ(ChannelRms(capture.samples, 0, 32001 + delay), 0.0);
}

TEST_F(AudioTest, SoundsAddUpAndOneShotsUseTheirScale) {
    AudioSource* a = MakeSource(Tone(1000.0f, 1.0f, 0.5f));
    AudioSource* b = MakeSource(Tone(1000.0f, 1.0f, 0.5f));
    a->Play();
    // The clip that b holds is never started, so b adds only this one-shot: amplitude 0.5 times
    // scale 0.5.
    b->PlayOneShot(Tone(1000.0f, 1.0f, 0.5f), 0.5f);
    Run(0.5);
    // In phase: 0.5 + 0.25 of full scale.
    EXPECT_NEAR(ChannelRms(capture.samples, 1), 0.75 * std::sqrt(0.5), 2e-3);
}

// Counts in single samples, not in frames as ChannelRms does, so callers double their frame
// numbers. The sign is ignored, which makes negative peaks count too.
float LargestSample(std::span<const float> samples, size_t first = 0, size_t last = SIZE_MAX) {
    float largest = 0.0f;
    for (size_t i = first; i < std::min(last, samples.size()); ++i) {
        largest = std::max(largest, std::abs(samples[i]));
    }
    return largest;
}

// Three full-scale sounds in phase would reach three times full scale: the master bus holds
// the sum within full scale, and lets go again once the loud part is over.
TEST_F(AudioTest, TheMixNeverGoesBeyondFullScale) {
    AudioSource* quiet = MakeSource(Tone(200.0f, 2.0f, 0.25f));
    quiet->SetLoop(true);
    quiet->Play();
    Run(0.2);
    for (int i = 0; i < 3; ++i) {
        // All three start in the same frame at 0.2 s and last 0.3 s, so the loud part covers
        // frames 9600 to 24000.
        MakeSource(Tone(1000.0f, 0.3f))->Play();
    }
    Run(1.8);
    const std::span<const float> mix = capture.samples;
    EXPECT_LE(LargestSample(mix), 1.0f);
    EXPECT_GT(LargestSample(mix, 2 * 9600, 2 * 24000), 0.95f) << "loud, not squashed quiet";
    // Before the loud part and a second after it, the quiet tone is untouched.
    EXPECT_NEAR(ChannelRms(mix, 0, 0, 9600), 0.25 * std::sqrt(0.5), 1e-3);
    // From 1.5 s to 2 s. The gain must have come back fully by then, as the level is held to the
    // same tolerance as before the loud part.
    EXPECT_NEAR(ChannelRms(mix, 0, 72000, 96000), 0.25 * std::sqrt(0.5), 1e-3);
}

TEST(AudioRecordingTest, IsSampleExactAndTheSameEveryRun) {
    // Each call builds its own clock, scene and audio system, so nothing can carry over from the
    // first run into the second.
    const auto render = [](const std::filesystem::path& wav) {
        ManualClock clock;
        Scene scene(&clock);
        AudioSystem audio(scene, CreateNullAudioDevice());
        CaptureSink capture;
        audio.SetSink(&capture);
        EXPECT_TRUE(audio.StartRecording(wav));
        auto* source = scene.CreateNode("n")->AddComponent<AudioSource>();
        source->SetClip(Tone(440.0f, 0.3f, 0.8f, 22050));
        for (int frame = 0; frame < 60; ++frame) {
            // Restarts the sound every 20/60 s, just after the 0.3 s clip has run out, so starts,
            // ends and silence all occur in the recording.
            if (frame % 20 == 0) {
                source->Play();
            }
            // Changes the volume in each frame, from 0.5 up to about 0.93 in sevenths, so that the
            // gain ramps have to repeat exactly as well.
            source->SetVolume(0.5f + 0.5f * static_cast<float>(frame % 7) / 7.0f);
            clock.Advance(1.0 / 60.0);
            scene.RunFrame();
        }
        // Ends the recording before the file is read back below.
        audio.StopRecording();
        return capture.samples;
    };
    const auto dir = std::filesystem::path(::testing::TempDir());
    const std::vector<float> first = render(dir / "audio_first.wav");
    const std::vector<float> second = render(dir / "audio_second.wav");
    // Compared bit for bit, with no tolerance: the same clock steps must give the same samples.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.size(), 2u * 48000u) << "one second of 60 frames";
    const auto wav = ReadWavFile(dir / "audio_first.wav");
    ASSERT_TRUE(wav.has_value());
    EXPECT_EQ(wav->SampleRate, 48000);
    EXPECT_EQ(wav->Channels, 2);
    ASSERT_EQ(wav->Samples.size(), first.size());
    // A spot check. The odd stride lands on left and right samples by turns, where an even one
    // would see only the left channel.
    for (size_t i = 0; i < first.size(); i += 97) {
        ASSERT_NEAR(wav->Samples[i], first[i], 1.0 / 16384.0) << "sample " << i;
    }
}

TEST_F(AudioTest, RecordingToAnUnwritablePlaceFailsCleanly) {
    log::Capture logs;
    EXPECT_FALSE(audio.StartRecording("/nonexistent-folder/x.wav"));
    EXPECT_TRUE(logs.Contains(log::Level::Error, "cannot write"));
    // Nothing is expected of these frames except that the system gets through them after the
    // failed start.
    Run(0.1);
}

TEST_F(AudioTest, VolumeChangesGlideInsteadOfStepping) {
    AudioSource* source = MakeSource(Tone(100.0f, 1.0f));
    source->SetLoop(true);
    source->Play();
    Run(0.1);
    source->SetVolume(0.0f);
    const size_t at = capture.samples.size() / 2;
    // One step of 0.01 s, 480 frames, is all the glide gets: the last sample must already be zero.
    Step();
    // A step to silence would drop by up to full scale in one sample.
    float largest = 0.0f;
    for (size_t i = at; i + 1 < capture.samples.size() / 2; ++i) {
        largest =
            std::max(largest, std::abs(capture.samples[(i + 1) * 2] - capture.samples[i * 2]));
    }
    // The tone itself moves by at most 2 * pi * 100 / 48000, about 0.013 per sample, so the limit
    // leaves only a little room for the glide. A higher tone would need a higher limit.
    EXPECT_LT(largest, 0.02f);
    EXPECT_EQ(capture.samples.back(), 0.0f);
}

class SpatialTest : public AudioTest {
protected:
    // Starts a looping tone that is fully spatial, so it is still sounding however often a test
    // measures it.
    AudioSource* Place(const Vec3& position) {
        AudioSource* source = MakeSource(Tone(1000.0f, 1.0f));
        source->SetSpatialBlend(1.0f);
        source->GetNode().SetPosition(position);
        source->SetLoop(true);
        source->Play();
        return source;
    }
    std::pair<double, double> Levels() {
        Step();  // past the glide from the previous levels
        // Drops the frames of the old levels and of the glide, which would otherwise go into the
        // average. The 4800 frames that follow hold 100 whole cycles of the 1000 Hz tone, so a
        // cut-off cycle does not bend the RMS.
        capture.samples.clear();
        Run(0.1);
        return {ChannelRms(capture.samples, 0), ChannelRms(capture.samples, 1)};
    }
};

TEST_F(SpatialTest, DirectionPansAndDistanceAttenuates) {
    Node* ears = scene.CreateNode("ears");
    ears->AddComponent<AudioListener>();
    AudioSource* source = Place({10.0f, 0.0f, 0.0f});
    auto [left, right] = Levels();
    EXPECT_NEAR(right, 0.1 * std::sqrt(0.5), 1e-3) << "1/distance beyond a 1 m minimum";
    EXPECT_NEAR(left, 0.0, 1e-6) << "hard right";

    // Half a turn about the vertical axis moves the ears and not the source, which swaps the
    // sides.
    ears->SetEulerAngles({0.0f, 180.0f, 0.0f});
    std::tie(left, right) = Levels();
    EXPECT_GT(left, 0.05) << "turned round, the sound is on the left";
    EXPECT_LT(right, 1e-6);

    source->SetSpatialBlend(0.0f);
    std::tie(left, right) = Levels();
    EXPECT_NEAR(left, std::sqrt(0.5), 1e-3) << "2D ignores where it is";
    EXPECT_NEAR(right, left, 1e-6);

    source->SetSpatialBlend(1.0f);
    source->SetRolloffMode(AudioSource::RolloffMode::Linear);
    source->SetMaxDistance(20.0f);
    // With a minimum of 1 and a maximum of 20, the linear gain at 10.5 is (20 - 10.5) / (20 - 1) =
    // 0.5.
    source->GetNode().SetPosition({0.0f, 0.0f, 10.5f});
    ears->SetEulerAngles({0.0f, 0.0f, 0.0f});
    std::tie(left, right) = Levels();
    EXPECT_NEAR(left, 0.5 * std::sqrt(0.5), 1e-3) << "straight ahead, half way out";
    EXPECT_NEAR(right, left, 1e-6);
}

TEST_F(SpatialTest, WithoutAListenerTheOriginHears) {
    // No node carries a listener here. The distance to the origin is 4, so the gain is 1/4, and a
    // sound straight behind is equally loud on both sides.
    Place({0.0f, 0.0f, -4.0f});
    auto [left, right] = Levels();
    EXPECT_NEAR(left, 0.25 * std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(right, left, 1e-6);
}

}  // namespace
}  // namespace engine::audio::testing
