// Vehicle loops: engines and sirens. Both are built so that the clip holds a whole number
// of cycles of everything that moves, which makes the loop seamless.

#include "Recipes.h"

#include "engine/audio/synth/Envelope.h"
#include "engine/audio/synth/Filter.h"
#include "engine/audio/synth/Noise.h"
#include "engine/audio/synth/Oscillator.h"

#include <algorithm>

#include <numbers>

namespace engine::audio::synth {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

}  // namespace

/// An engine at a steady speed: each firing is a damped ring of the exhaust, with a puff of
/// combustion noise, over a hum of the firing frequency's harmonics. Firings vary a little
/// in strength and timing ("roughness"), and alternate strong and weak ("lope") the way a
/// twin at idle does. The variation repeats every clip length, and each firing's noise is
/// drawn from its own seed, so the clip loops exactly.
RenderedClip RenderEngine(ClipParams& p, const RenderContext& c) {
    const float rate = static_cast<float>(c.SampleRate);
    const float firing = p.Number("firing", 40.0f, 5.0f, 400.0f);
    const float resonance = p.Number("resonance", 160.0f, 20.0f, 4000.0f);
    const float decay = p.Number("decay", 0.01f, 0.0005f, 0.2f);
    const std::vector<float> harmonics = p.Numbers("harmonics", {1.0f, 0.5f, 0.3f}, 0.0f, 4.0f, 16);
    const float hum = p.Number("hum", 0.3f, 0.0f, 4.0f);
    const float roughness = p.Number("roughness", 0.1f, 0.0f, 1.0f);
    const float lope = p.Number("lope", 0.0f, 0.0f, 1.0f);
    const float noiseLevel = p.Number("noise", 0.2f, 0.0f, 4.0f);
    const float noiseDecay = p.Number("noiseDecay", 0.004f, 0.0005f, 0.1f);
    const float cutoff = p.Number("cutoff", 2500.0f, 100.0f, 20000.0f);
    const float duration = p.Number("duration", 2.0f, 0.2f, 10.0f);

    const size_t frames = FrameCount(duration, c.SampleRate);
    // Whole firings in the clip: the firing rate is nudged so that they fit exactly.
    const int cycles = std::max(1, static_cast<int>(std::lround(firing * duration)));
    const double cyclesPerFrame = static_cast<double>(cycles) / static_cast<double>(frames);
    const double hzExact = cyclesPerFrame * rate;

    struct Firing {
        float amplitude;
        float delay;  // fraction of a cycle
        uint32_t seed;
    };
    Noise random(c.Seed);
    std::vector<Firing> firings(static_cast<size_t>(cycles));
    for (int k = 0; k < cycles; ++k) {
        float amplitude = 1.0f + roughness * random.Next() * 0.5f;
        amplitude *= (k % 2 == 0) ? 1.0f + lope * 0.5f : 1.0f - lope * 0.6f;
        firings[static_cast<size_t>(k)] = {std::max(amplitude, 0.05f),
                                           roughness * 0.15f * random.Uniform(),
                                           Noise::Derive(c.Seed, static_cast<uint32_t>(k))};
    }
    // How many earlier firings still ring into the current one.
    const int tails = std::clamp(static_cast<int>(std::ceil(6.0 * decay * hzExact)), 1, 32);

    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double phase = static_cast<double>(i) * cyclesPerFrame;
        const int current = static_cast<int>(std::floor(phase));
        double s = 0.0;
        for (int back = 0; back <= tails; ++back) {
            const int k = current - back;
            const Firing& f = firings[static_cast<size_t>(((k % cycles) + cycles) % cycles)];
            const double since = (phase - k - f.delay) / hzExact;  // seconds since it fired
            if (since < 0.0) {
                continue;
            }
            s += f.amplitude * std::exp(-since / decay) * std::sin(kTwoPi * resonance * since);
            if (noiseLevel > 0.0f && since < 8.0 * noiseDecay) {
                // The same noise for the same firing at the same offset, wherever it falls.
                const auto offset = static_cast<uint32_t>(since * rate);
                const float white =
                    static_cast<float>(Noise::Derive(f.seed, offset) >> 8) / 8388608.0f - 1.0f;
                s += noiseLevel * f.amplitude * white * std::exp(-since / noiseDecay);
            }
        }
        for (size_t h = 0; h < harmonics.size(); ++h) {
            s += hum * harmonics[h] * std::sin(kTwoPi * static_cast<double>(h + 1) * phase);
        }
        samples[i] = static_cast<float>(s);
    }
    StateVariableFilter lowPass(rate, StateVariableFilter::Mode::LowPass, cutoff, 0.8f);
    ProcessCircular(samples, [&](float s) { return lowPass.Process(s); });
    RemoveDc(samples);
    RenderedClip out;
    out.Samples = std::move(samples);
    return out;
}

/// An electronic siren: a tone sweeping between `low` and `high` once per `period`, rising
/// for the `rise` fraction of it. A slow period is a wail, a fast one a yelp; a `gap` of
/// silence after each rise makes a whooping stinger.
RenderedClip RenderSiren(ClipParams& p, const RenderContext& c) {
    const float rate = static_cast<float>(c.SampleRate);
    const float low = p.Number("low", 600.0f, 50.0f, 8000.0f);
    const float high = p.Number("high", 1400.0f, 50.0f, 8000.0f);
    const float period = p.Number("period", 4.0f, 0.05f, 20.0f);
    const float rise = p.Number("rise", 0.5f, 0.05f, 1.0f);
    const std::string shape = p.Text("shape", "sine");
    const float gap = p.Number("gap", 0.0f, 0.0f, 0.9f);
    const Waveform wave = p.Wave("wave", Waveform::Triangle);
    const float cutoff = p.Number("cutoff", 4000.0f, 100.0f, 20000.0f);
    const float drive = p.Number("drive", 1.2f, 0.1f, 20.0f);
    const float requested = p.Number("duration", 8.0f, 0.1f, 60.0f);
    if (shape != "sine" && shape != "linear" && shape != "exponential") {
        p.Warn("'shape' is not sine, linear or exponential; using sine");
    }

    // Whole periods, so that the sweep ends where it starts.
    const int periods = std::max(1, static_cast<int>(std::lround(requested / period)));
    const size_t frames = FrameCount(periods * static_cast<double>(period), c.SampleRate);
    const double framesPerPeriod = static_cast<double>(frames) / periods;
    const auto sweep = [&](double x) {
        if (shape == "linear") {
            return x;
        }
        if (shape == "exponential") {
            return x * x;
        }
        return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
    };
    std::vector<double> hz(frames);
    std::vector<float> gate(frames, 1.0f);
    double cycles = 0.0;
    const float edge = 0.006f * rate;  // frames of fade around a gap
    for (size_t i = 0; i < frames; ++i) {
        const double inPeriod =
            std::fmod(static_cast<double>(i), framesPerPeriod) / framesPerPeriod;
        const double active = 1.0 - gap;
        double x = 0.0;
        if (inPeriod < active) {
            const double u = inPeriod / active;
            x = u < rise ? u / rise : 1.0 - (u - rise) / (1.0 - rise);
            if (gap > 0.0f) {
                const double fromEdge = std::min(inPeriod, active - inPeriod) * framesPerPeriod;
                gate[i] = static_cast<float>(std::min(1.0, fromEdge / edge));
            }
        } else {
            gate[i] = 0.0f;
        }
        hz[i] = low * std::pow(static_cast<double>(high) / low, sweep(std::clamp(x, 0.0, 1.0)));
        cycles += hz[i] / rate;
    }
    // Nudge the pitch so that the clip holds whole cycles of the tone as well.
    const double nudge = std::max(1.0, std::round(cycles)) / cycles;
    Oscillator tone(wave, rate);
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        samples[i] = gate[i] * SoftClip(drive * tone.Next(static_cast<float>(hz[i] * nudge)));
    }
    StateVariableFilter horn(rate, StateVariableFilter::Mode::LowPass, cutoff, 0.9f);
    ProcessCircular(samples, [&](float s) { return horn.Process(s); });
    RemoveDc(samples);
    RenderedClip out;
    out.Samples = std::move(samples);
    return out;
}

}  // namespace engine::audio::synth
