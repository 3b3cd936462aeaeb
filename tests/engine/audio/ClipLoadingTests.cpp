// Clips handed out before their samples exist: made once whoever loads them, by default
// when a sound first needs them (repeatable), or on the audio system's loader thread while
// the sound waits silent.

#include "AudioFixture.h"

#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace engine::audio::testing {
namespace {

/// A mono sine's samples, as a maker hands them over.
AudioClip::Data ToneData(float hz, float seconds, float amplitude) {
    const auto clip = Tone(hz, seconds, amplitude);
    // The 1 is the channel count. The samples are copied out because `clip` is released when the
    // function returns.
    return {1, std::vector<float>(clip->GetSamples().begin(), clip->GetSamples().end())};
}

/// Waits (a few seconds at most) for another thread to finish loading `clip`.
bool WaitUntilLoaded(const AudioClip& clip) {
    // The limit turns a loader that never finishes into a failed check instead of a hung test run.
    for (int i = 0; i < 5000 && !clip.IsLoaded(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return clip.IsLoaded();
}

TEST(DeferredClipTest, IsMadeOnceWhoeverLoadsItFirst) {
    // Atomic because either thread may be the one that runs the maker.
    std::atomic<int> made{0};
    const auto clip = AudioClip::CreateDeferred("later", 48000, [&] {
        ++made;
        // Keeps the first load going long enough for the other thread's call to arrive in the
        // middle of it, the case where a second making could slip in.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ToneData(440.0f, 0.5f, 0.5f);
    });
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetLoadState(), AudioClip::LoadState::Unloaded);
    // Until it is loaded a clip has no length, so code that reads the frame count early sees 0.
    EXPECT_EQ(clip->GetFrameCount(), 0);
    EXPECT_TRUE(clip->GetSamples().empty());

    std::thread other([&] { EXPECT_TRUE(clip->LoadAudioData()); });
    // Both calls must report success, including the one that did not do the making.
    EXPECT_TRUE(clip->LoadAudioData());
    other.join();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(clip->GetLoadState(), AudioClip::LoadState::Loaded);
    EXPECT_EQ(clip->GetFrameCount(), 24000);
    EXPECT_DOUBLE_EQ(clip->GetLength(), 0.5);
}

TEST(DeferredClipTest, BadDataFailsTheClipAndBadRatesAreRefused) {
    log::Capture logs;
    const auto clip = AudioClip::CreateDeferred("odd", 48000, [] {
        // Thirty samples divide evenly into three channels, so the channel count is the only thing
        // wrong. The creation succeeds and the fault shows at load time, whereas a bad rate,
        // below, gives no clip at all.
        return AudioClip::Data{3, std::vector<float>(30, 0.0f)};
    });
    EXPECT_FALSE(clip->LoadAudioData());
    EXPECT_EQ(clip->GetLoadState(), AudioClip::LoadState::Failed);
    EXPECT_TRUE(logs.Contains(log::Level::Error, "3 channels"));
    EXPECT_EQ(AudioClip::CreateDeferred("slow", 10, [] { return AudioClip::Data{}; }), nullptr);
}

// By default the clip is made the moment the sound is first mixed, so the mix comes out
// exactly as with a clip made beforehand.
TEST(ClipLoadingTest, ByDefaultASoundIsHeardAsIfItsClipHadBeenReady) {
    // Clock, scene and audio system are new for each render, so the two runs differ only in when
    // the clip is made.
    const auto render = [](std::shared_ptr<const AudioClip> clip) {
        ManualClock clock;
        Scene scene(&clock);
        AudioSystem audio(scene, CreateNullAudioDevice());
        CaptureSink capture;
        audio.SetSink(&capture);
        auto* source = scene.CreateNode("n")->AddComponent<AudioSource>();
        source->SetClip(clip);
        source->Play();
        // Thirty frames are half a second, longer than the 0.3 s tone, so the sound's end is
        // compared as well as its start.
        for (int frame = 0; frame < 30; ++frame) {
            clock.Advance(1.0 / 60.0);
            scene.RunFrame();
        }
        EXPECT_TRUE(clip->IsLoaded());
        return capture.samples;
    };
    const std::vector<float> ready = render(Tone(440.0f, 0.3f, 0.5f));
    const std::vector<float> deferred = render(
        AudioClip::CreateDeferred("later", 48000, [] { return ToneData(440.0f, 0.3f, 0.5f); }));
    EXPECT_EQ(ready, deferred);
    // Two silent renders would also be equal; this rules that out.
    EXPECT_GT(ChannelRms(ready, 0), 0.2);
}

TEST_F(AudioTest, InTheBackgroundASoundWaitsSilentThenPlaysFromItsStart) {
    audio.SetBackgroundLoading(true);
    // A gate that holds the maker until `set_value`, so the test decides how long loading takes
    // and does not depend on timing.
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    std::atomic<std::thread::id> maker;
    const auto clip = AudioClip::CreateDeferred("slow", 48000, [&] {
        maker = std::this_thread::get_id();
        started.wait();
        return ToneData(1000.0f, 1.0f, 0.5f);
    });
    AudioSource* source = MakeSource(clip);
    source->Play();
    Run(0.2);
    EXPECT_TRUE(source->IsPlaying()) << "it waits, playing";
    EXPECT_EQ(source->GetTime(), 0.0f);
    EXPECT_EQ(ChannelRms(capture.samples, 0), 0.0);
    // Not compared with `Unloaded`, since the loader thread may or may not have picked the clip up
    // by now.
    EXPECT_NE(clip->GetLoadState(), AudioClip::LoadState::Loaded);

    go.set_value();
    ASSERT_TRUE(WaitUntilLoaded(*clip));
    EXPECT_NE(maker.load(), std::this_thread::get_id()) << "made off the frame's thread";
    // Drops the silence recorded while waiting, which would pull the RMS below that of the tone.
    capture.samples.clear();
    Run(0.3);
    // Had the position run on during the wait, it would be near 0.5 s.
    EXPECT_NEAR(source->GetTime(), 0.3f, 0.011f) << "from its start, not from when it was asked";
    EXPECT_NEAR(ChannelRms(capture.samples, 0, 4800), 0.5 * std::sqrt(0.5), 2e-3);
}

TEST_F(AudioTest, ClipsAreLoadedAheadOnlyInTheBackground) {
    const auto clip =
        AudioClip::CreateDeferred("ahead", 48000, [] { return ToneData(440.0f, 0.1f, 0.5f); });
    // Without background loading this request does nothing, so it is made again once loading is
    // switched on.
    audio.LoadInBackground(clip);
    Run(0.05);
    EXPECT_EQ(clip->GetLoadState(), AudioClip::LoadState::Unloaded)
        << "a repeatable run makes a clip when a sound needs it";
    audio.SetBackgroundLoading(true);
    audio.LoadInBackground(clip);
    EXPECT_TRUE(WaitUntilLoaded(*clip));
}

TEST_F(AudioTest, ASoundWhoseClipFailsEnds) {
    log::Capture logs;
    AudioSource* source = MakeSource(AudioClip::CreateDeferred("broken", 48000, [] {
        return AudioClip::Data{5, {}};
    }));
    source->Play();
    // Up to the first mix the clip is merely unmade, so `Play` cannot refuse it. The failure comes
    // out during `Run`, which ends the sound and frees its voice.
    EXPECT_TRUE(source->IsPlaying()) << "nobody knows yet";
    Run(0.05);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(audio.GetVoiceCount(), 0u);
    EXPECT_TRUE(logs.Contains(log::Level::Error, "broken"));
}

}  // namespace
}  // namespace engine::audio::testing
