/*
 * Checks the clip catalogue end to end: its JSON is parsed into named recipes, `Get` turns a name
 * into a finished clip, and the samples are then measured. The helpers reduce a clip to one
 * number, such as tempo, sweep rate or the size of the jump at a loop's join, so that a musical
 * property can be held to a tolerance. One group of tests renders the built-in catalogue. The
 * other feeds `FromJson` and `Load` damaged input and reads the captured log to see what was
 * replaced and what was reported.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/synth/ClipLibrary.h"
#include "engine/log/Log.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace engine::audio::synth {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

/// One channel of a clip.
std::vector<float> Channel(const AudioClip& clip, int channel) {
    // Samples are interleaved frame by frame, so frame i of a channel sits at i * channels +
    // channel: frame 3 of the right channel of a stereo clip is sample 7. `channel` must be below
    // the clip's channel count.
    const auto samples = clip.GetSamples();
    const int channels = clip.GetChannels();
    std::vector<float> out(static_cast<size_t>(clip.GetFrameCount()));
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = samples[i * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
    }
    return out;
}

/// The step from the last sample back to the first, against the clip's own 99.9th
/// percentile sample-to-sample step: above 1 would be a click at every repeat.
double JoinAgainstTypicalStep(const std::vector<float>& x) {
    std::vector<float> steps;
    for (size_t i = 1; i < x.size(); ++i) {
        steps.push_back(std::abs(x[i] - x[i - 1]));
    }
    // The integer division keeps the index inside the vector: 44099 steps give 44054, and with
    // 1000 steps or fewer it is the last index, so a short clip is measured against its largest
    // step. In longer clips a few stray jumps inside the sound cannot raise the yardstick and hide
    // a bad join.
    const size_t at = steps.size() * 999 / 1000;
    std::nth_element(steps.begin(), steps.begin() + static_cast<long>(at), steps.end());
    // The floor keeps a constant or silent clip from dividing by zero.
    return std::abs(x.front() - x.back()) / std::max(steps[at], 1e-6f);
}

/// Frequency every 10 ms from zero crossings over 20 ms windows.
std::vector<double> PitchTrack(const std::vector<float>& x, int rate) {
    std::vector<double> track;
    // At 44100 Hz a window is 882 samples and the hop 441. The hop of half a window is what gives
    // the track its 100 entries a second, which `SweepsPerSecond` counts on.
    const size_t window = static_cast<size_t>(rate / 50);
    for (size_t start = 0; start + window < x.size(); start += window / 2) {
        int crossings = 0;
        for (size_t i = start + 1; i < start + window; ++i) {
            crossings += (x[i - 1] < 0.0f) != (x[i] < 0.0f) ? 1 : 0;
        }
        // One crossing is therefore worth 25 Hz, the finest step the track can show: a 1000 Hz
        // tone crosses zero 40 times in 20 ms.
        track.push_back(crossings * 25.0);  // two crossings a cycle, 50 windows a second
    }
    return track;
}

/// How often per second the pitch turns from rising to falling by more than `hysteresis`
/// Hz each way (the track is only good to a few tens of hertz).
double SweepsPerSecond(const std::vector<double>& track, double hysteresis = 150.0) {
    // Follows the highest value while rising and the lowest while falling, and turns only when the
    // pitch has left that extreme by more than the hysteresis. With 600, 900, 700 the fall of 200
    // Hz counts a peak at 900; the next can be counted only after the pitch has climbed above 850
    // again. Jitter of one or two crossings never counts. The track must not be empty, as its
    // first entry is the starting extreme.
    int peaks = 0;
    bool rising = true;
    double extreme = track.front();
    for (const double f : track) {
        if (rising) {
            extreme = std::max(extreme, f);
            if (f < extreme - hysteresis) {
                ++peaks;
                rising = false;
                extreme = f;
            }
        } else {
            extreme = std::min(extreme, f);
            if (f > extreme + hysteresis) {
                rising = true;
                extreme = f;
            }
        }
    }
    // Track entries are 10 ms apart, so a hundred of them make one second.
    return peaks / (static_cast<double>(track.size()) / 100.0);
}

/// Beats per minute from the strongest repetition of the loudness rises between 80 and
/// 160 beats per minute (an octave, so that a beat is not mistaken for half or twice it).
double Tempo(const AudioClip& clip) {
    const std::vector<float> x = Channel(clip, 0);
    // A hop of 10 ms, so the lags below are in hundredths of a second.
    const size_t hop = static_cast<size_t>(clip.GetSampleRate() / 100);
    std::vector<double> energy;
    for (size_t start = 0; start + hop <= x.size(); start += hop) {
        double sum = 0.0;
        for (size_t i = start; i < start + hop; ++i) {
            sum += static_cast<double>(x[i]) * x[i];
        }
        energy.push_back(std::sqrt(sum / static_cast<double>(hop)));
    }
    std::vector<double> onset(energy.size(), 0.0);
    for (size_t i = 1; i < energy.size(); ++i) {
        // Only increases count: a note's start marks the beat, while its decay would blur the
        // match.
        onset[i] = std::max(0.0, energy[i] - energy[i - 1]);
    }
    double best = 0.0;
    size_t bestLag = 0;
    // A lag of 38 hops is about 158 beats per minute and one of 75 is 80. The product sum is
    // largest where the loudness rises line up with themselves one beat later.
    for (size_t lag = 38; lag <= 75; ++lag) {
        double sum = 0.0;
        for (size_t i = lag; i < onset.size(); ++i) {
            sum += onset[i] * onset[i - lag];
        }
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    // There are 6000 hops in a minute, so a best lag of 60 is 100 beats per minute. Lags are whole
    // hops, which makes the answer coarse: 48 gives 125 and 49 gives 122.4, so callers need a
    // tolerance of a few beats. If no rise ever repeats, the lag stays 0 and the infinite result
    // fails the comparison.
    return 6000.0 / static_cast<double>(bestLag);
}

// The names the game plays: every slot of the sound manager's table, and the vehicles',
// riders' and traffic's own sounds.
const char* const kGameClips[] = {
    "Explosion1",    "Explosion2",   "MissileLaunch", "WaterSplash",    "BulletFire",
    "SirenStinger",  "SirenWail",    "SirenYelp",     "OutOfAmmoClick", "NotificationBeep",
    "MenuMusic",     "NitroInitial", "WingOut",       "WingIn",         "ShopMusic",
    "ConfirmSelect", "CancelSelect", "ErrorSelect",   "LeftMove",       "RightMove",
    "BikeUnlock",    "Select",       "LowSelect",     "HighSelect",     "IdleEngine",
    "LowEngine",     "HighEngine",   "Nitro",         "SwitchGear",     "LowCrash",
    "BrakeSkid",     "GroundRoll",   "CarEngine",     "Horn",           "HitSound",
    "SmallHitSound", "CrashSound",   "PainCry1",      "PainCry2",       "PainCry3"};

TEST(ClipCatalogueTest, HasEveryClipTheGamePlays) {
    const ClipLibrary library = ClipLibrary::BuiltIn();
    for (const char* name : kGameClips) {
        EXPECT_TRUE(library.Has(name)) << name;
    }
    // The loop flag also decides which half of `BuildsCleanAndJoinsUp` a clip has to pass.
    for (const char* loop : {"MenuMusic", "ShopMusic", "SirenWail", "SirenYelp", "SirenStinger",
                             "IdleEngine", "LowEngine", "HighEngine", "Nitro", "CarEngine"}) {
        EXPECT_TRUE(library.IsLoop(loop)) << loop;
    }
}

// The parameter is the name of a clip in the built-in catalogue.
class CatalogueClipTest : public ::testing::TestWithParam<std::string> {};

// Every shipped clip builds without a complaint, sounds, stays within full scale, and
// either starts and ends in silence (one-shots) or runs from its end into its start
// without a click (loops).
TEST_P(CatalogueClipTest, BuildsCleanAndJoinsUp) {
    ClipLibrary library = ClipLibrary::BuiltIn();
    // Opened before `Get`, so that complaints made while the clip is being built are caught. The
    // library is new for each name, which means the clip really is built here and not taken from
    // an earlier test.
    log::Capture logs;
    const auto clip = library.Get(GetParam());
    ASSERT_NE(clip, nullptr);
    // The streamed message is evaluated only when the check fails, so `front()` is not called on
    // an empty list.
    EXPECT_TRUE(logs.Entries().empty()) << logs.Entries().front().message;
    EXPECT_EQ(clip->GetSampleRate(), 44100);
    float peak = 0.0f;
    for (const float s : clip->GetSamples()) {
        // Checked for each sample because std::max keeps the old peak when handed a NaN, and the
        // limits below would then pass.
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::abs(s));
    }
    EXPECT_LE(peak, 1.0f);
    // The lower bound catches a recipe that builds without complaint but comes out nearly silent.
    EXPECT_GT(peak, 0.1f);
    for (int c = 0; c < clip->GetChannels(); ++c) {
        const std::vector<float> x = Channel(*clip, c);
        if (library.IsLoop(GetParam())) {
            EXPECT_LE(JoinAgainstTypicalStep(x), 1.0) << "channel " << c;
        } else {
            EXPECT_LT(std::abs(x.front()), 0.02f) << "starts with a click";
            EXPECT_LT(std::abs(x.back()), 0.01f) << "ends with a click";
        }
    }
}

// The names come from the catalogue itself, so a new entry is tested without touching this file.
// They also become test names, so GoogleTest needs them unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(BuiltIn, CatalogueClipTest,
                         ::testing::ValuesIn(ClipLibrary::BuiltIn().GetNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

TEST(ClipCatalogueTest, TheSameCatalogueMakesTheSameSamples) {
    ClipLibrary first = ClipLibrary::BuiltIn();
    ClipLibrary second = ClipLibrary::BuiltIn();
    for (const char* name : {"WaterSplash", "IdleEngine", "MenuMusic"}) {
        const auto a = first.Get(name);
        const auto b = second.Get(name);
        ASSERT_NE(a, nullptr);
        // With both end iterators given, std::equal also fails on clips of different length.
        EXPECT_TRUE(std::equal(a->GetSamples().begin(), a->GetSamples().end(),
                               b->GetSamples().begin(), b->GetSamples().end()))
            << name;
        EXPECT_EQ(first.Get(name), a) << "made once, then shared";
    }
    // The same recipe with two seeds must differ, which shows that the seed reaches the noise and
    // that the equality above is not simply a recipe ignoring it.
    ClipLibrary reseeded = ClipLibrary::FromJson(
        R"({"clips": {"A": {"recipe": "splash", "seed": 1}, "B": {"recipe": "splash", "seed": 2}}})",
        "test", nullptr);
    const auto a = reseeded.Get("A");
    const auto b = reseeded.Get("B");
    EXPECT_FALSE(std::equal(a->GetSamples().begin(), a->GetSamples().end(), b->GetSamples().begin(),
                            b->GetSamples().end()));
}

// A clip can be handed out before it is made (a start-up must not wait for the whole
// catalogue); whoever loads it first makes it, and it is the clip Get gives.
TEST(ClipCatalogueTest, RequestHandsOutTheClipUnmade) {
    ClipLibrary library = ClipLibrary::BuiltIn();
    const auto requested = library.Request("MenuMusic");
    ASSERT_NE(requested, nullptr);
    EXPECT_EQ(requested->GetLoadState(), AudioClip::LoadState::Unloaded);
    EXPECT_EQ(library.Request("MenuMusic"), requested);
    const auto tick = library.Request("Select");
    // `Get` makes the clip that was already handed out instead of replacing it, so a holder of the
    // earlier pointer gets the samples too.
    EXPECT_EQ(library.Get("Select"), tick);
    EXPECT_TRUE(tick->IsLoaded());
    EXPECT_EQ(requested->GetLoadState(), AudioClip::LoadState::Unloaded) << "only what was asked";
    log::Capture logs;
    EXPECT_EQ(library.Request("Nothing"), nullptr);
    EXPECT_TRUE(logs.Contains(log::Level::Error, "no clip named 'Nothing'"));
}

// "rms" matches sounds by loudness: a steady tone and a short click of the same RMS have
// very different peaks, and the peak level still caps a sound that would need more.
TEST(ClipCatalogueTest, RmsLevelMatchesLoudnessUnderThePeakLimit) {
    ClipLibrary library = ClipLibrary::FromJson(R"({"clips": {
            "Tone": {"recipe": "chime", "notes": ["A5"], "decay": 1, "rms": -20},
            "Click": {"recipe": "blip", "duration": 0.05, "rms": -20},
            "Capped": {"recipe": "blip", "duration": 0.05, "rms": -3, "peak": -6}}})",
                                                "test", nullptr);
    // Gives a clip's RMS and peak in decibels relative to full scale: an amplitude of 0.1 is -20
    // dB, and 0.5 is about -6 dB.
    const auto level = [](const AudioClip& clip) {
        double sum = 0.0;
        float peak = 0.0f;
        for (const float s : clip.GetSamples()) {
            sum += static_cast<double>(s) * s;
            peak = std::max(peak, std::abs(s));
        }
        const double rms = std::sqrt(sum / static_cast<double>(clip.GetSamples().size()));
        return std::pair(20.0 * std::log10(rms), 20.0 * std::log10(peak));
    };
    const auto [toneRms, tonePeak] = level(*library.Get("Tone"));
    const auto [clickRms, clickPeak] = level(*library.Get("Click"));
    EXPECT_NEAR(toneRms, -20.0, 0.05);
    EXPECT_NEAR(clickRms, -20.0, 0.05);
    EXPECT_GT(clickPeak - tonePeak, 3.0) << "the click needs a higher peak for the same RMS";
    // A peak is never below the RMS, so an RMS of -3 dB cannot fit under a peak of -6 dB. The peak
    // limit has to win, and the RMS ends up lower than asked.
    const auto [cappedRms, cappedPeak] = level(*library.Get("Capped"));
    EXPECT_NEAR(cappedPeak, -6.0, 0.05);
    EXPECT_LT(cappedRms, -6.0);
}

// A listener must tell the two themes apart: different tempo, key and lead, each long
// enough not to repeat every few seconds.
TEST(ClipCatalogueTest, MenuAndShopMusicAreDifferentPieces) {
    ClipLibrary library = ClipLibrary::BuiltIn();
    const auto menu = library.Get("MenuMusic");
    const auto shop = library.Get("ShopMusic");
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(shop, nullptr);
    EXPECT_GE(menu->GetLength(), 30.0);
    EXPECT_GE(shop->GetLength(), 30.0);
    EXPECT_EQ(menu->GetChannels(), 2);
    const double menuTempo = Tempo(*menu);
    const double shopTempo = Tempo(*shop);
    // One hop of lag is worth about 1.7 beats per minute here and 2.5 near 124, so both tolerances
    // allow for a neighbouring lag or two.
    EXPECT_NEAR(menuTempo, 100.0, 4.0);
    EXPECT_NEAR(shopTempo, 124.0, 5.0);
}

// The wail sweeps slowly (once every few seconds), the yelp several times a second, over
// the same range of pitch.
TEST(ClipCatalogueTest, WailIsSlowAndYelpIsFast) {
    ClipLibrary library = ClipLibrary::BuiltIn();
    const auto wail = library.Get("SirenWail");
    const auto yelp = library.Get("SirenYelp");
    const std::vector<double> wailPitch = PitchTrack(Channel(*wail, 0), wail->GetSampleRate());
    const std::vector<double> yelpPitch = PitchTrack(Channel(*yelp, 0), yelp->GetSampleRate());
    // With the default hysteresis a swing has to exceed 150 Hz each way to count, far more than
    // the 25 Hz grain of the track and far less than the sirens' sweep of some 800 Hz.
    EXPECT_LT(SweepsPerSecond(wailPitch), 0.5);
    EXPECT_GT(SweepsPerSecond(yelpPitch), 2.0);
    for (const auto* track : {&wailPitch, &yelpPitch}) {
        EXPECT_NEAR(*std::min_element(track->begin(), track->end()), 620.0, 80.0);
        EXPECT_NEAR(*std::max_element(track->begin(), track->end()), 1450.0, 120.0);
    }
}

class CatalogueInputTest : public ::testing::Test {
protected:
    // Its rate of 22050 differs from the 44100 default and from the rates the tests write, so a
    // clip's rate tells which catalogue it was taken from.
    ClipLibrary fallback = ClipLibrary::FromJson(
        R"({"sampleRate": 22050, "clips": {"Beep": {"recipe": "chime"}, "Tick": {"recipe": "blip"}}})",
        "fallback", nullptr);
    // Declared after `fallback` and therefore constructed after it, so the log holds nothing from
    // building the fallback.
    log::Capture logs;
};

TEST_F(CatalogueInputTest, BrokenJsonFallsBackWholly) {
    // The texts go wrong at different levels: JSON that is cut off, a root that is an array, a
    // `clips` that is a number. The log is cleared each time round so that an earlier message
    // cannot satisfy a later check.
    for (const char* text : {"{\"clips\": {", "[1, 2]", "{\"clips\": 5}", ""}) {
        logs.Clear();
        const ClipLibrary library = ClipLibrary::FromJson(text, "mods/clips.json", &fallback);
        EXPECT_THAT(library.GetNames(), ElementsAre("Beep", "Tick")) << text;
        EXPECT_TRUE(logs.Contains(log::Level::Error, "mods/clips.json")) << text;
        EXPECT_TRUE(logs.Contains(log::Level::Error, "built-in")) << text;
    }
    // Without a fallback the result is an empty library, not an error the caller has to handle.
    EXPECT_TRUE(ClipLibrary::FromJson("nonsense", "x", nullptr).GetNames().empty());
}

TEST_F(CatalogueInputTest, BrokenEntriesFallBackOneByOne) {
    ClipLibrary library = ClipLibrary::FromJson(R"({"sampleRate": 16000, "clips": {
            "Beep": {"recipe": "gong"},
            "Tick": 7,
            "Other": {"frequency": 3},
            "Fine": {"recipe": "blip"}}})",
                                                "mods/clips.json", &fallback);
    // The order is the file's own. "Beep" and "Tick" are kept because the fallback has entries for
    // them; "Other" has none there, so it disappears.
    EXPECT_THAT(library.GetNames(), ElementsAre("Beep", "Tick", "Fine"));
    EXPECT_TRUE(logs.Contains(log::Level::Warning, "clip 'Beep' names an unknown recipe 'gong'"));
    EXPECT_TRUE(logs.Contains(log::Level::Warning, "clip 'Tick' is not an object"));
    EXPECT_TRUE(logs.Contains(log::Level::Warning, "clip 'Other' names no recipe; left out"));
    // The entry comes from the fallback but is rendered at the rate of the catalogue that borrowed
    // it.
    const auto beep = library.Get("Beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_EQ(beep->GetSampleRate(), 16000) << "the catalogue's rate, not the fallback's";
}

TEST_F(CatalogueInputTest, BadParametersAreNamedAndReplaced) {
    ClipLibrary library = ClipLibrary::FromJson(R"({"sampleRate": 5, "clips": {
            "Long": {"recipe": "blip", "duration": 1e9, "frequency": "high", "wobble": 3},
            "Tune": {"recipe": "music", "bars": 1, "tracks": [
                {"patterns": {"a": "C4 Q7 C4 C4 C4 C4 C4 C4"}, "order": ["a", "b"]}, 4]}}})",
                                                "mods/clips.json", &fallback);
    EXPECT_TRUE(logs.Contains(log::Level::Warning, "\"sampleRate\""));
    // A refused rate gives the default of 44100, not the fallback's 22050.
    EXPECT_EQ(library.GetSampleRate(), 44100);
    const auto clip = library.Get("Long");
    ASSERT_NE(clip, nullptr);
    EXPECT_DOUBLE_EQ(clip->GetLength(), 2.0) << "held to its longest";
    EXPECT_TRUE(logs.Contains(log::Level::Warning, "Long: 'duration' is outside"));
    EXPECT_TRUE(logs.Contains(log::Level::Warning, "Long: 'frequency' is not a number"));
    EXPECT_TRUE(logs.Contains(log::Level::Warning, "Long: unknown parameter 'wobble'"));

    // A bad note, a missing pattern and a track of the wrong type each cost a warning, yet the
    // tune is still made from what remains.
    ASSERT_NE(library.Get("Tune"), nullptr);
    EXPECT_TRUE(logs.Contains(log::Level::Warning, "'Q7' is not a note"));
    EXPECT_TRUE(logs.Contains(log::Level::Warning, "pattern 'b' that does not exist"));
    EXPECT_TRUE(logs.Contains(log::Level::Warning, "'tracks[1]' is not an object"));

    logs.Clear();
    EXPECT_EQ(library.Get("Missing"), nullptr);
    EXPECT_TRUE(logs.Contains(log::Level::Error, "no clip named 'Missing'"));
}

TEST_F(CatalogueInputTest, AMissingFileUsesTheBuiltInCatalogue) {
    const ClipLibrary library = ClipLibrary::Load("/nonexistent/clips.json");
    EXPECT_TRUE(logs.Contains(log::Level::Error, "cannot read /nonexistent/clips.json"));
    EXPECT_TRUE(library.Has("MenuMusic"));

    const auto path = std::filesystem::path(::testing::TempDir()) / "clips_broken.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before `Load` reads it.
    std::ofstream(path) << R"({"clips": {"MenuMusic": {"recipe": 3}}})";
    logs.Clear();
    const ClipLibrary patched = ClipLibrary::Load(path);
    EXPECT_TRUE(logs.Contains(log::Level::Warning, "using the built-in one"));
    // A readable file decides which clips exist: only its one name is present, though the entry
    // behind it is borrowed. An unreadable file, as above, brings in the whole built-in catalogue.
    EXPECT_THAT(patched.GetNames(), ElementsAre("MenuMusic"));
    EXPECT_TRUE(patched.IsLoop("MenuMusic")) << "the built-in entry, loop flag and all";
}

}  // namespace
}  // namespace engine::audio::synth
