/*
 * Checks how decibels become gain, and how exposed parameters, group settings and mixer routing
 * combine. The earlier tests set a value and read it back from the mixer or group at once, without
 * running a frame. The last two play a tone and measure the capture, to show that the same
 * settings reach routed sounds and leave unrouted ones alone. Calls that must be refused are
 * expected to answer false or null.
 */
#include "AudioFixture.h"

#include "engine/audio/Decibels.h"
#include "engine/log/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace engine::audio::testing {
namespace {

using ::testing::ElementsAre;

struct DecibelCase {
    float decibels;
    float gain;
};

class DecibelTest : public ::testing::TestWithParam<DecibelCase> {};

TEST_P(DecibelTest, MapsToLinearGain) {
    const DecibelCase c = GetParam();
    EXPECT_NEAR(DecibelsToGain(c.decibels), c.gain, 1e-5f);
}

// Gain is 10^(dB/20), so -20 gives 0.1. From -80 down it is exactly zero, where the formula would
// still give 1e-4; above 20 it stays at 10, and NaN counts as silence.
INSTANTIATE_TEST_SUITE_P(Table, DecibelTest,
                         ::testing::Values(DecibelCase{0.0f, 1.0f}, DecibelCase{-6.0206f, 0.5f},
                                           DecibelCase{-20.0f, 0.1f},
                                           DecibelCase{-79.9f, 1.0116e-4f},
                                           DecibelCase{-80.0f, 0.0f}, DecibelCase{-200.0f, 0.0f},
                                           DecibelCase{20.0f, 10.0f}, DecibelCase{40.0f, 10.0f},
                                           DecibelCase{std::nanf(""), 0.0f}));

TEST(DecibelTest, GainBackToDecibels) {
    EXPECT_FLOAT_EQ(GainToDecibels(1.0f), 0.0f);
    EXPECT_NEAR(GainToDecibels(0.5f), -6.0206f, 1e-4f);
    // Zero and negative gains have no usable logarithm, so both answer with the floor value.
    EXPECT_FLOAT_EQ(GainToDecibels(0.0f), kSilentDecibels);
    EXPECT_FLOAT_EQ(GainToDecibels(-1.0f), kSilentDecibels);
}

TEST_F(AudioTest, ExposedParametersAreSetAndReadByName) {
    // A marker that neither parameter holds, so a read that wrote nothing would show.
    float value = 123.0f;
    EXPECT_TRUE(mixer->GetFloat("MasterVolume", value));
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_TRUE(mixer->SetFloat("MasterVolume", -80.0f));
    EXPECT_TRUE(mixer->GetFloat("MasterVolume", value));
    EXPECT_FLOAT_EQ(value, -80.0f);
    EXPECT_FLOAT_EQ(mixer->GetMasterGroup().GetEffectiveGain(), 0.0f);
    EXPECT_TRUE(mixer->SetFloat("MasterPitch", 0.0f));
    EXPECT_FLOAT_EQ(mixer->GetMasterGroup().GetEffectivePitch(), 0.0f);

    value = 123.0f;
    // Differs from the exposed name only in the case of the v.
    EXPECT_FALSE(mixer->SetFloat("Mastervolume", 0.0f)) << "names are exact";
    EXPECT_FALSE(mixer->GetFloat("Nothing", value));
    EXPECT_FLOAT_EQ(value, 123.0f) << "a failed read leaves the value alone";
    EXPECT_FALSE(mixer->ClearFloat("Nothing"));
    // The names come back in the order in which the fixture exposed them.
    EXPECT_THAT(mixer->GetExposedParameterNames(), ElementsAre("MasterVolume", "MasterPitch"));
}

TEST_F(AudioTest, ParametersAreClampedAndClearedBackToTheGroupsOwnValue) {
    // The group's own volume lies under the exposed parameter: SetFloat overrides it without
    // overwriting it, so -3 is what shows again after ClearFloat.
    mixer->GetMasterGroup().SetVolume(-3.0f);
    float value = 0.0f;
    // Values outside the range are held to its nearest end: -500 becomes -80, 60 becomes 20, and a
    // negative pitch becomes 0.
    mixer->SetFloat("MasterVolume", -500.0f);
    mixer->GetFloat("MasterVolume", value);
    EXPECT_FLOAT_EQ(value, -80.0f);
    mixer->SetFloat("MasterVolume", 60.0f);
    mixer->GetFloat("MasterVolume", value);
    EXPECT_FLOAT_EQ(value, 20.0f);
    mixer->SetFloat("MasterPitch", -1.0f);
    mixer->GetFloat("MasterPitch", value);
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_TRUE(mixer->ClearFloat("MasterVolume"));
    mixer->GetFloat("MasterVolume", value);
    EXPECT_FLOAT_EQ(value, -3.0f);
}

TEST_F(AudioTest, ExposingTwiceOrAcrossMixersIsRefused) {
    log::Capture logs;
    // The name is already taken, even though this call asks for another property of the group.
    EXPECT_FALSE(mixer->ExposeParameter("MasterVolume", mixer->GetMasterGroup(),
                                        AudioMixerGroup::Property::Pitch));
    // Here the name is free, but the group belongs to a different mixer.
    AudioMixer* other = audio.CreateMixer("Other");
    EXPECT_FALSE(
        other->ExposeParameter("X", mixer->GetMasterGroup(), AudioMixerGroup::Property::Volume));
    EXPECT_EQ(logs.Entries().size(), 2u);
}

TEST_F(AudioTest, GroupsFormPathsAndAreFoundBySubPath) {
    AudioMixerGroup* music = mixer->AddGroup("Music");
    AudioMixerGroup* effects = mixer->AddGroup("Effects");
    AudioMixerGroup* menu = mixer->AddGroup("Menu", music);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetPath(), "Master/Music/Menu");
    {
        log::Capture logs;
        EXPECT_EQ(mixer->AddGroup("Music"), nullptr) << "sibling names are unique";
        // A parent from another mixer is refused in the same way as a duplicate name.
        EXPECT_EQ(audio.CreateMixer("Other")->AddGroup("X", music), nullptr);
        EXPECT_EQ(logs.Entries().size(), 2u);
    }
    // Menu was added after Effects and still comes before it: the tree decides the order, not the
    // time of adding.
    EXPECT_THAT(mixer->FindMatchingGroups("Master"),
                ElementsAre(&mixer->GetMasterGroup(), music, menu, effects))
        << "depth-first, children under their parent";
    // Menu is found through its path, Master/Music/Menu, as its own name does not contain the
    // text.
    EXPECT_THAT(mixer->FindMatchingGroups("Music"), ElementsAre(music, menu));
    EXPECT_TRUE(mixer->FindMatchingGroups("Voices").empty());
}

TEST_F(AudioTest, GainAndPitchMultiplyDownTheTreeAndAcrossMixers) {
    AudioMixerGroup* music = mixer->AddGroup("Music");
    music->SetVolume(-6.0206f);
    music->SetPitch(0.5f);
    mixer->SetFloat("MasterVolume", -6.0206f);
    // Half from the master times half from Music gives 0.25.
    EXPECT_NEAR(music->GetEffectiveGain(), 0.25f, 1e-5f);

    AudioMixer* interface = audio.CreateMixer("Interface");
    AudioMixerGroup* clicks = interface->AddGroup("Clicks");
    clicks->SetVolume(-20.0f);
    EXPECT_NEAR(clicks->GetEffectiveGain(), 0.1f, 1e-5f) << "not routed yet: to the listener";
    ASSERT_TRUE(interface->SetOutputAudioMixerGroup(music));
    // The whole route now counts: 0.1 from Clicks times the 0.25 that Music already had.
    EXPECT_NEAR(clicks->GetEffectiveGain(), 0.025f, 1e-5f);
    mixer->SetFloat("MasterPitch", 2.0f);
    // 2.0 from the master times 0.5 from Music, with Clicks at its default of 1.
    EXPECT_FLOAT_EQ(clicks->GetEffectivePitch(), 1.0f);

    log::Capture logs;
    // Interface already plays into Music, a group of this mixer, so sending this mixer into Clicks
    // would close a circle.
    EXPECT_FALSE(mixer->SetOutputAudioMixerGroup(clicks)) << "a loop";
    EXPECT_FALSE(mixer->SetOutputAudioMixerGroup(music)) << "into itself";
    EXPECT_EQ(mixer->GetOutputAudioMixerGroup(), nullptr);
    EXPECT_EQ(audio.FindMixer("Interface"), interface);
    EXPECT_EQ(audio.FindMixer("None"), nullptr);
}

// The master pitch follows the game's time scale: at 0 everything routed through the mixer
// holds where it is and goes on from there when the pitch comes back.
TEST_F(AudioTest, MasterPitchZeroHoldsPlaybackAndSilencesIt) {
    AudioSource* source = MakeSource(Tone(1000.0f, 1.0f));
    source->Play();
    Run(0.3);
    mixer->SetFloat("MasterPitch", 0.0f);
    // What played just before the hold reaches the capture after the mix's delay.
    const size_t heldFrom =
        capture.samples.size() / 2 + static_cast<size_t>(AudioSystem::kMixDelaySeconds * 48000);
    Run(2.0);
    EXPECT_TRUE(source->IsPlaying()) << "held, not paused";
    EXPECT_NEAR(source->GetTime(), 0.3f, 1e-4f);
    // Exact zero, not merely quiet: a held sound adds nothing to the mix.
    EXPECT_EQ(ChannelRms(capture.samples, 0, heldFrom), 0.0);
    mixer->SetFloat("MasterPitch", 1.0f);
    // 0.3 s were played before the hold, so 0.69 s more reach 0.99 of the 1 s clip and the next
    // frame ends it.
    Run(0.69);
    EXPECT_TRUE(source->IsPlaying());
    Run(0.01);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioTest, AnUnroutedSourceIgnoresTheMixers) {
    AudioSource* source = MakeSource(Tone(1000.0f, 1.0f), /*routed=*/false);
    source->Play();
    mixer->SetFloat("MasterVolume", -80.0f);
    mixer->SetFloat("MasterPitch", 0.0f);
    Run(0.5);
    EXPECT_NEAR(source->GetTime(), 0.5f, 1e-4f);
    // Full level in spite of the -80 dB on the master: a full-scale sine has an RMS of sqrt(0.5),
    // about 0.707.
    EXPECT_NEAR(ChannelRms(capture.samples, 0), std::sqrt(0.5), 1e-3);
}

}  // namespace
}  // namespace engine::audio::testing
