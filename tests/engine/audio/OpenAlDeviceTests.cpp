#include "AudioFixture.h"

#include "engine/audio/OpenAlDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace engine::audio::testing {
namespace {

/// The audio service on an OpenAL Soft loopback device: OpenAL mixes only when asked, so
/// the test hears exactly what a sound card would have been given.
class OpenAlTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = OpenAlDevice::OpenLoopback(48000);
        if (device == nullptr) {
            GTEST_SKIP() << "this OpenAL has no loopback device";
        }
        al = device.get();
        audio = std::make_unique<AudioSystem>(scene, std::move(device));
    }
    void TearDown() override { audio.reset(); }

    /// One frame of the game, then `seconds` of OpenAL's output, of which the first 50 ms
    /// are dropped (OpenAL glides to new gains too).
    std::vector<float> Listen(double seconds) {
        clock.Advance(0.01);
        scene.RunFrame();
        std::vector<float> out(static_cast<size_t>(seconds * 48000) * 2);
        al->Render(out);
        out.erase(out.begin(), out.begin() + 4800);
        return out;
    }
    AudioSource* MakeSource(std::shared_ptr<const AudioClip> clip) {
        auto* source = scene.CreateNode("source")->AddComponent<AudioSource>();
        source->SetClip(std::move(clip));
        return source;
    }

    ManualClock clock;
    Scene scene{&clock};
    std::unique_ptr<AudioSystem> audio;
    OpenAlDevice* al = nullptr;
};

// OpenAL is given the same left and right gains the engine mixes with, so a sound has the
// same level on the speakers as in a recording.
TEST_F(OpenAlTest, SoundsAtTheEnginesLevelsAndPan) {
    AudioSource* source = MakeSource(Tone(1000.0f, 1.0f));
    source->SetLoop(true);
    source->SetVolume(0.5f);
    source->Play();
    std::vector<float> out = Listen(0.2);
    EXPECT_NEAR(ChannelRms(out, 0), 0.5 * std::sqrt(0.5), 2e-3);
    EXPECT_NEAR(ChannelRms(out, 1), 0.5 * std::sqrt(0.5), 2e-3);

    source->SetSpatialBlend(1.0f);
    source->GetNode().SetPosition({4.0f, 0.0f, 0.0f});
    out = Listen(0.2);
    EXPECT_NEAR(ChannelRms(out, 0), 0.0, 1e-4);
    EXPECT_NEAR(ChannelRms(out, 1), 0.125 * std::sqrt(0.5), 1e-3);

    source->GetNode().SetPosition({-1.0f, 0.0f, 1.0f});
    out = Listen(0.2);
    EXPECT_NEAR(ChannelRms(out, 0), 0.5 * std::sqrt(0.5) / std::sqrt(2.0), 2e-3);
    EXPECT_NEAR(ChannelRms(out, 1), ChannelRms(out, 0) * (1.0 - std::sqrt(0.5)), 2e-3);
}

TEST_F(OpenAlTest, FollowsPauseStopAndTheEnd) {
    AudioSource* looped = MakeSource(Tone(1000.0f, 1.0f));
    looped->SetLoop(true);
    looped->Play();
    AudioSource* shortOne = MakeSource(Tone(500.0f, 0.05f));
    shortOne->Play();
    Listen(0.06);
    EXPECT_EQ(al->GetActiveSourceCount(), 4u) << "a mono sound is a pair";
    for (int frame = 0; frame < 5; ++frame) {
        Listen(0.06);
    }
    EXPECT_FALSE(shortOne->IsPlaying());
    EXPECT_EQ(al->GetActiveSourceCount(), 2u) << "the short sound finished and was let go";

    looped->Pause();
    std::vector<float> out = Listen(0.2);
    EXPECT_LT(ChannelRms(out, 0), 1e-4);
    looped->UnPause();
    out = Listen(0.2);
    EXPECT_GT(ChannelRms(out, 0), 0.6);

    AudioMixer* mixer = audio->CreateMixer("Main");
    mixer->ExposeParameter("MasterPitch", mixer->GetMasterGroup(),
                           AudioMixerGroup::Property::Pitch);
    looped->SetOutputAudioMixerGroup(&mixer->GetMasterGroup());
    mixer->SetFloat("MasterPitch", 0.0f);
    out = Listen(0.2);
    EXPECT_LT(ChannelRms(out, 0), 1e-4) << "a held sound is silent";

    looped->Stop();
    Listen(0.1);
    EXPECT_EQ(al->GetActiveSourceCount(), 0u);
}

// OpenAL mixes the sounds itself, so its output needs the same guard as the engine's mix:
// three full-scale sounds in phase stay within full scale instead of overflowing the card.
TEST_F(OpenAlTest, LoudSumsStayWithinFullScale) {
    for (int i = 0; i < 3; ++i) {
        AudioSource* source = MakeSource(Tone(1000.0f, 1.0f));
        source->SetLoop(true);
        source->Play();
    }
    const std::vector<float> out = Listen(0.5);
    float largest = 0.0f;
    for (const float s : out) {
        largest = std::max(largest, std::abs(s));
    }
    EXPECT_LE(largest, 1.0f);
    EXPECT_GT(largest, 0.9f);
}

// A sound waiting for its clip is not handed to OpenAL until the clip is there.
TEST_F(OpenAlTest, ASoundWaitingForItsClipReachesOpenAlOnceLoaded) {
    audio->SetBackgroundLoading(true);
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    const auto clip = AudioClip::CreateDeferred("slow", 48000, [released] {
        released.wait();
        const auto tone = Tone(1000.0f, 1.0f, 0.5f);
        return AudioClip::Data{1, {tone->GetSamples().begin(), tone->GetSamples().end()}};
    });
    AudioSource* source = MakeSource(clip);
    source->Play();
    std::vector<float> out = Listen(0.1);
    EXPECT_EQ(al->GetActiveSourceCount(), 0u);
    EXPECT_EQ(ChannelRms(out, 0), 0.0);

    go.set_value();
    for (int i = 0; i < 5000 && !clip->IsLoaded(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(clip->IsLoaded());
    out = Listen(0.2);
    EXPECT_EQ(al->GetActiveSourceCount(), 2u);
    EXPECT_NEAR(ChannelRms(out, 0), 0.5 * std::sqrt(0.5), 2e-3);
}

TEST_F(OpenAlTest, StereoClipsPlayBothChannels) {
    std::vector<float> samples(48000 * 2);
    for (size_t i = 0; i < 48000; ++i) {
        samples[i * 2] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 *
                                                            static_cast<double>(i) / 48000.0));
    }
    AudioSource* source = MakeSource(AudioClip::Create("stereo", 48000, 2, std::move(samples)));
    source->Play();
    std::vector<float> out = Listen(0.2);
    EXPECT_EQ(al->GetActiveSourceCount(), 1u);
    EXPECT_NEAR(ChannelRms(out, 0), 0.5 * std::sqrt(0.5), 2e-3);
    EXPECT_LT(ChannelRms(out, 1), 1e-4);
}

}  // namespace
}  // namespace engine::audio::testing
