// render-audio: makes the synthesised clips of a catalogue, writes them as WAV files and
// prints what they measure (length, peak, RMS, and for loops how well the end meets the
// start), so that a sound can be tuned by ear and checked by number.

#include "engine/audio/AudioClip.h"
#include "engine/audio/WavFile.h"
#include "engine/audio/synth/ClipLibrary.h"
#include "engine/log/Log.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Renders clips from a catalogue, measures each one and prints a table row for it, with a WAV file
// as well when an output folder is given. Samples go from the library through Analyse, which fills
// a Measure with levels in decibels and step sizes on the linear sample scale. For loops the row
// divides the step at the seam by a steep step inside the clip, so the result doesn't depend on
// loudness. A clip that can't be had or written is counted and the run goes on.
struct Measure {
    double peakDb = -200.0;
    double rmsDb = -200.0;
    double joinStep = 0.0;     // |first - last| of the loudest channel
    double typicalStep = 0.0;  // 99.9th percentile of sample-to-sample steps
};

// Full scale 1.0 gives 0 dB and 0.5 about -6.0. Zero has no finite logarithm, so silence gets the
// same -200 floor that Measure starts with.
double ToDb(double x) {
    return x > 0.0 ? 20.0 * std::log10(x) : -200.0;
}

// Samples are interleaved: frame i of channel c sits at i * channels + c. Peak and RMS run over
// all channels together, while steps are taken within one channel.
Measure Analyse(const engine::audio::AudioClip& clip) {
    Measure m;
    const auto samples = clip.GetSamples();
    const int channels = clip.GetChannels();
    const auto frames = static_cast<size_t>(clip.GetFrameCount());
    double peak = 0.0;
    double sum = 0.0;
    for (const float s : samples) {
        peak = std::max(peak, static_cast<double>(std::abs(s)));
        sum += static_cast<double>(s) * s;
    }
    m.peakDb = ToDb(peak);
    // The divisor is at least 1, so an empty clip gives 0, and so -200 dB, instead of 0 / 0.
    m.rmsDb = ToDb(std::sqrt(sum / std::max<size_t>(samples.size(), 1)));
    std::vector<double> steps;
    for (int c = 0; c < channels; ++c) {
        for (size_t i = 1; i < frames; ++i) {
            steps.push_back(std::abs(samples[i * channels + c] - samples[(i - 1) * channels + c]));
        }
        if (frames > 1) {
            // This is the jump a loop makes from its last frame back to its first; the widest over
            // the channels is kept.
            m.joinStep = std::max(
                m.joinStep,
                static_cast<double>(std::abs(samples[c] - samples[(frames - 1) * channels + c])));
        }
    }
    if (!steps.empty()) {
        // Multiplying first keeps the integer division from giving 0: 2000 steps give index 1998.
        // The index stays below the size, and nth_element puts the right value there without a
        // full sort.
        const size_t at = steps.size() * 999 / 1000;
        std::nth_element(steps.begin(), steps.begin() + static_cast<long>(at), steps.end());
        m.typicalStep = steps[at];
    }
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Renders synthesised audio clips to WAV files and measures them"};
    std::string catalogue;
    std::string outDir;
    std::vector<std::string> names;
    app.add_option("--catalogue", catalogue, "Clip catalogue (default: the built-in one)");
    app.add_option("--out", outDir, "Folder for the WAV files (none: measure only)");
    app.add_option("names", names, "Clips to render (default: all)");
    CLI11_PARSE(app, argc, argv);

    engine::audio::synth::ClipLibrary library =
        catalogue.empty() ? engine::audio::synth::ClipLibrary::BuiltIn()
                          : engine::audio::synth::ClipLibrary::Load(catalogue);
    if (names.empty()) {
        names = library.GetNames();
    }
    if (!outDir.empty()) {
        std::filesystem::create_directories(outDir);
    }
    fmt::print("{:<18} {:>7} {:>3} {:>8} {:>8} {:>5} {:>10}\n", "clip", "seconds", "ch", "peak dB",
               "rms dB", "loop", "join/step");
    int failures = 0;
    for (const std::string& name : names) {
        const auto clip = library.Get(name);
        if (clip == nullptr) {
            ++failures;
            continue;
        }
        const Measure m = Analyse(*clip);
        const bool loop = library.IsLoop(name);
        // A join of 0.02 against a typical step of 0.01 prints 2.00; values up to about 1 mean the
        // seam is no steeper than the clip's own steep steps. The 1e-9 keeps a constant clip from
        // dividing by zero.
        fmt::print("{:<18} {:>7.2f} {:>3} {:>8.1f} {:>8.1f} {:>5} {:>10}\n", name,
                   clip->GetLength(), clip->GetChannels(), m.peakDb, m.rmsDb, loop ? "yes" : "",
                   loop ? fmt::format("{:.2f}", m.joinStep / std::max(m.typicalStep, 1e-9))
                        : std::string());
        if (!outDir.empty() &&
            !engine::audio::WriteWavFile(std::filesystem::path(outDir) / (name + ".wav"), *clip)) {
            ++failures;
        }
    }
    // The count is reduced to 0 or 1 because many systems keep only the low 8 bits of an exit
    // status, where 256 failures would read as success.
    return failures == 0 ? 0 : 1;
}
