// The levels of the shipped interface sounds against each other and in the game's mix: the
// clicks and the popup beep are equally loud as clips, the two that sound together when the
// player turns sound back on leave headroom, and nothing at all the interface can play at
// once over the music goes beyond full scale.

#include "ShippedClips.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSink.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "game/audio/SoundManager.h"
#include "game/audio/SoundSetup.h"
#include "game/persistence/SaveDataManager.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace openmoto {
namespace {

using testing::ShippedClips;
using Sound = SoundManager::SoundList;

// How the buttons play their clicks (a little under the popup beep).
constexpr float kButtonVolume = 0.75f;

double ToDecibels(double level) {
    return 20.0 * std::log10(std::max(level, 1e-9));
}

float Peak(std::span<const float> samples) {
    float peak = 0.0f;
    for (const float s : samples) {
        peak = std::max(peak, std::abs(s));
    }
    return peak;
}

double Rms(std::span<const float> samples) {
    double sum = 0.0;
    for (const float s : samples) {
        sum += static_cast<double>(s) * s;
    }
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST(ShippedSounds, InterfaceClicksAndThePopupBeepAreEquallyLoudWithHeadroom) {
    const auto reference = ShippedClips().Get("Select");
    ASSERT_NE(reference, nullptr);
    const double referenceDb = ToDecibels(Rms(reference->GetSamples()));
    for (const char* name : {"NotificationBeep", "ConfirmSelect", "CancelSelect", "ErrorSelect",
                             "LeftMove", "RightMove", "LowSelect", "HighSelect"}) {
        SCOPED_TRACE(name);
        const auto clip = ShippedClips().Get(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_NEAR(ToDecibels(Rms(clip->GetSamples())), referenceDb, 1.0);
        EXPECT_LE(ToDecibels(Peak(clip->GetSamples())), -3.0);
    }
}

class CaptureSink final : public engine::audio::AudioSink {
public:
    void Write(std::span<const float> interleaved) override {
        samples.insert(samples.end(), interleaved.begin(), interleaved.end());
    }
    std::vector<float> samples;
};

/// The game's sound manager over the shipped clips, mixed into a capture.
class InterfaceMixTest : public ::testing::Test {
protected:
    InterfaceMixTest() {
        SaveDataManager::Instance = &save;
        sounds = CreateSoundManager(*scene.CreateNode("SoundManager"),
                                    [](std::string_view name) { return ShippedClips().Get(name); });
        audio.SetSink(&capture);
        Run(0.05);
    }
    ~InterfaceMixTest() override { SaveDataManager::Instance = nullptr; }

    void Run(double seconds) {
        for (int frame = 0; frame < static_cast<int>(std::lround(seconds * 60.0)); ++frame) {
            clock.Advance(1.0 / 60.0);
            scene.RunFrame();
        }
    }

    engine::ManualClock clock;
    engine::Scene scene{&clock};
    engine::audio::AudioSystem audio{scene, engine::audio::CreateNullAudioDevice()};
    engine::platform::MemoryPreferenceStore store;
    SaveDataManager save{store};
    SoundManager* sounds = nullptr;
    CaptureSink capture;
};

// Turning sound back on plays the click and the popup's beep in the same frame.
TEST_F(InterfaceMixTest, TheUnmuteClickAndPopupBeepTogetherLeaveHeadroom) {
    sounds->PlaySound(Sound::Select, 1.0f, kButtonVolume, false);
    sounds->PlaySound(Sound::NotificationBeep, 1.0f, 1.0f, false);
    Run(0.5);
    EXPECT_LT(ToDecibels(Peak(capture.samples)), -2.0);
}

TEST_F(InterfaceMixTest, EveryInterfaceSoundAtOnceOverBothLoopsStaysWithinFullScale) {
    sounds->PlaySound(Sound::MenuMusic, 1.0f, 1.0f, true);
    sounds->PlaySound(Sound::ShopMusic, 1.0f, 1.0f, true);
    Run(0.5);
    for (const SoundSlotSetup& slot : GetSoundSlotSetups()) {
        if (slot.Route == SoundRoute::Interface) {
            sounds->PlaySound(slot.Sound, 1.0f, 1.0f, false);
        }
    }
    Run(3.0);
    EXPECT_LE(Peak(capture.samples), 1.0f);
    EXPECT_GT(Peak(capture.samples), 0.9f) << "as loud as it may be, not turned down";
}

}  // namespace
}  // namespace openmoto
