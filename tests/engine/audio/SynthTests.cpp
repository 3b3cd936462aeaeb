/*
 * Checks the synthesizer's building blocks one at a time against values that can be worked out by
 * hand. Note names and pattern text become note numbers and beats, and beats become seconds.
 * Oscillators and filters are run for one second at 44100 Hz and judged by measured frequency,
 * level and gain, not by exact samples. Noise is checked for repeatability and range, and
 * envelopes at chosen points of their segments.
 */
#include "engine/audio/synth/Envelope.h"
#include "engine/audio/synth/Filter.h"
#include "engine/audio/synth/Noise.h"
#include "engine/audio/synth/Oscillator.h"
#include "engine/audio/synth/Sequencer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace engine::audio::synth {
namespace {

using ::testing::ElementsAre;

TEST(SequencerTest, NoteNames) {
    // MIDI numbering: twelve times the octave plus one, plus the semitone above C. A4 is 12 * 5 +
    // 9 = 69, and C-1 is 0.
    EXPECT_EQ(ParseNote("A4"), 69);
    EXPECT_EQ(ParseNote("C4"), 60);
    EXPECT_EQ(ParseNote("C#4"), 61);
    EXPECT_EQ(ParseNote("Bb3"), 58);
    EXPECT_EQ(ParseNote("B1"), 35);
    EXPECT_EQ(ParseNote("C-1"), 0);
    // The parser is strict: the letter must be a capital, the octave is required and has one
    // digit, only one accidental is allowed, and nothing may follow.
    for (const char* bad : {"", "A", "H4", "a4", "A10", "C#", "C##4", "A4x"}) {
        EXPECT_EQ(ParseNote(bad), std::nullopt) << bad;
    }
    EXPECT_FLOAT_EQ(NoteToHz(69.0f), 440.0f);
    // Twelve notes up doubles the frequency.
    EXPECT_FLOAT_EQ(NoteToHz(81.0f), 880.0f);
    EXPECT_NEAR(NoteToHz(60.0f), 261.626f, 1e-3f);
}

TEST(SequencerTest, PatternStepsHoldsRestsAndChords) {
    // Eight steps of half a beat: C4 starts at 0.5 and is held by the dash through 1.5, the dot
    // rests, the chord falls on 2.0 and the accented A4 on 2.5. X9 makes no event but still takes
    // its step, so the notes after a typo stay in time.
    const Pattern p = ParsePattern("- C4 - . E4+G4 | !A4 X9 -", 0.5);
    ASSERT_EQ(p.Events.size(), 3u) << "a hold with nothing before it is a rest";
    EXPECT_DOUBLE_EQ(p.Events[0].StartBeat, 0.5);
    EXPECT_DOUBLE_EQ(p.Events[0].LengthBeats, 1.0);
    EXPECT_THAT(p.Events[0].Notes, ElementsAre(60));
    EXPECT_DOUBLE_EQ(p.Events[1].StartBeat, 2.0);
    EXPECT_THAT(p.Events[1].Notes, ElementsAre(64, 67));
    EXPECT_FLOAT_EQ(p.Events[1].Velocity, 0.8f);
    EXPECT_DOUBLE_EQ(p.Events[2].StartBeat, 2.5);
    EXPECT_DOUBLE_EQ(p.Events[2].LengthBeats, 0.5) << "a hold after a bad note holds nothing";
    EXPECT_FLOAT_EQ(p.Events[2].Velocity, 1.0f);
    EXPECT_DOUBLE_EQ(p.LengthBeats, 4.0) << "bar lines take no time";
    ASSERT_EQ(p.Errors.size(), 1u);
    EXPECT_NE(p.Errors[0].find("X9"), std::string::npos);
}

TEST(SequencerTest, SwingDelaysOnlyTheOffBeat) {
    EXPECT_DOUBLE_EQ(BeatToSeconds(1.0, 120.0, 1.0), 0.5);
    EXPECT_DOUBLE_EQ(BeatToSeconds(1.5, 120.0, 0.0), 0.75);
    // At 120 beats per minute a beat lasts 0.5 s. Full swing moves the off-beat from 1/2 to 2/3 of
    // the beat, the triplet feel, so 1.5 becomes 1.667 beats, or 0.833 s.
    EXPECT_DOUBLE_EQ(BeatToSeconds(1.5, 120.0, 1.0), (1.5 + 1.0 / 6.0) * 0.5);
    EXPECT_DOUBLE_EQ(BeatToSeconds(1.25, 120.0, 1.0), 0.625) << "sixteenths are left alone";
}

struct WaveCase {
    Waveform wave;
    // Share of the cycle the pulse is high; the other waves are given an even 0.5.
    float duty;
};

class OscillatorTest : public ::testing::TestWithParam<WaveCase> {};

// Every waveform runs at the asked frequency around zero within full scale.
TEST_P(OscillatorTest, FrequencyLevelAndBalance) {
    Oscillator oscillator(GetParam().wave, 44100.0f, GetParam().duty);
    int crossings = 0;
    double sum = 0.0;
    float peak = 0.0f;
    // Taken before the loop so that the first comparison has a predecessor.
    float previous = oscillator.Next(441.0f);
    for (int i = 1; i < 44100; ++i) {
        const float s = oscillator.Next(441.0f);
        crossings += (previous < 0.0f) != (s < 0.0f) ? 1 : 0;
        sum += s;
        peak = std::max(peak, std::abs(s));
        previous = s;
    }
    // 441 cycles with two crossings each; the tolerance covers a crossing lost or gained at the
    // ends.
    EXPECT_NEAR(crossings, 882, 2);
    EXPECT_NEAR(sum / 44100.0, 0.0, 0.01);
    // A pulse of ±1 that is high for a quarter of the cycle averages -0.5. Centred on zero it
    // reaches 1.5, which is why the limit is above 1.
    EXPECT_LE(peak, 1.6f);
    EXPECT_GE(peak, 0.9f);
}

INSTANTIATE_TEST_SUITE_P(Waves, OscillatorTest,
                         ::testing::Values(WaveCase{Waveform::Sine, 0.5f},
                                           WaveCase{Waveform::Triangle, 0.5f},
                                           WaveCase{Waveform::Saw, 0.5f},
                                           WaveCase{Waveform::Square, 0.5f},
                                           WaveCase{Waveform::Pulse, 0.25f}));

TEST(OscillatorTest, NamesOfWaves) {
    EXPECT_EQ(ParseWaveform("saw"), Waveform::Saw);
    EXPECT_EQ(ParseWaveform("Saw"), std::nullopt);
}

struct FilterCase {
    const char* name;
    StateVariableFilter::Mode mode;
    float hz;
    // Bounds on the linear gain, where 1 leaves the level unchanged.
    float low;
    float high;
};

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, GainAtFrequency) {
    const FilterCase c = GetParam();
    // Cutoff 1000 Hz with a Q of 2, shared by all the cases below.
    StateVariableFilter filter(44100.0f, c.mode, 1000.0f, 2.0f);
    double in = 0.0;
    double out = 0.0;
    for (int i = 0; i < 44100; ++i) {
        const float x = static_cast<float>(std::sin(2.0 * std::numbers::pi * c.hz * i / 44100.0));
        const float y = filter.Process(x);
        // Leaves out the first tenth of a second, where the filter's response to the sudden start
        // would distort the ratio.
        if (i > 4410) {  // past the settling
            in += x * x;
            out += y * y;
        }
    }
    const double gain = std::sqrt(out / in);
    EXPECT_GE(gain, c.low);
    EXPECT_LE(gain, c.high);
}

// A second-order filter falls with the square of the frequency ratio: 8000 Hz is eight times the
// cutoff, so about 1/64, or 0.016, gets through, under the 0.02 limit. The band-pass is not
// normalised to 1; its peak equals the Q.
INSTANTIATE_TEST_SUITE_P(
    Responses, FilterTest,
    ::testing::Values(
        FilterCase{"LowPassPasses", StateVariableFilter::Mode::LowPass, 100.0f, 0.98f, 1.02f},
        FilterCase{"LowPassStops", StateVariableFilter::Mode::LowPass, 8000.0f, 0.0f, 0.02f},
        FilterCase{"HighPassPasses", StateVariableFilter::Mode::HighPass, 8000.0f, 0.98f, 1.02f},
        FilterCase{"HighPassStops", StateVariableFilter::Mode::HighPass, 100.0f, 0.0f, 0.02f},
        FilterCase{"BandPassPeaksAtQ", StateVariableFilter::Mode::BandPass, 1000.0f, 1.95f, 2.05f},
        FilterCase{"NotchRemoves", StateVariableFilter::Mode::Notch, 1000.0f, 0.0f, 0.01f}),
    [](const ::testing::TestParamInfo<FilterCase>& p) { return std::string(p.param.name); });

TEST(NoiseTest, SeededAndBounded) {
    Noise a(42);
    Noise b(42);
    Noise c(43);
    int same = 0;
    double sum = 0.0;
    for (int i = 0; i < 10000; ++i) {
        const float x = a.Next();
        ASSERT_EQ(x, b.Next());
        same += x == c.Next() ? 1 : 0;
        ASSERT_GE(x, -1.0f);
        ASSERT_LT(x, 1.0f);
        sum += x;
    }
    EXPECT_LT(same, 5);
    // For evenly spread values the mean of 10000 draws strays by about 0.006, so 0.03 leaves ample
    // room.
    EXPECT_NEAR(sum / 10000.0, 0.0, 0.03);
    // The order of the two inputs matters, so swapped pairs do not share a seed.
    EXPECT_NE(Noise::Derive(1, 2), Noise::Derive(2, 1));
}

TEST(EnvelopeTest, AdsrSegments) {
    // Attack 0.1 s, decay 0.2 s, sustain level 0.5, release 0.4 s. `At` takes the time and how
    // long the note is held.
    const Adsr e{0.1f, 0.2f, 0.5f, 0.4f};
    EXPECT_FLOAT_EQ(e.At(-0.1f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(e.At(0.05f, 1.0f), 0.5f);
    // Halfway through the decay from 1 to 0.5.
    EXPECT_FLOAT_EQ(e.At(0.2f, 1.0f), 0.75f);
    EXPECT_FLOAT_EQ(e.At(0.5f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(e.At(1.2f, 1.0f), 0.25f);
    EXPECT_NEAR(e.At(1.4f, 1.0f), 0.0f, 1e-6f);
    // After 0.05 s the attack has reached 0.5. Another 0.05 s is an eighth of the release, leaving
    // 0.5 * 0.875 = 0.4375.
    EXPECT_FLOAT_EQ(e.At(0.1f, 0.05f), 0.4375f) << "released during the attack, from where it was";
    EXPECT_FLOAT_EQ(e.Length(1.0f), 1.4f);
    EXPECT_FLOAT_EQ(EdgeFade(0.0f, 1.0f, 0.1f, 0.1f), 0.0f);
    EXPECT_FLOAT_EQ(EdgeFade(0.5f, 1.0f, 0.1f, 0.1f), 1.0f);
    EXPECT_FLOAT_EQ(EdgeFade(0.95f, 1.0f, 0.1f, 0.1f), 0.5f);
    // Halfway in pitch, not in hertz: 100 to 400 is two octaves, so the middle is 200, where a
    // linear mix would give 250.
    EXPECT_FLOAT_EQ(ExponentialMix(100.0f, 400.0f, 0.5f), 200.0f);
}

}  // namespace
}  // namespace engine::audio::synth
