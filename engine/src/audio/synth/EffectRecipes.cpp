// Effects: shaped noise (whooshes, hiss, skids, gravel), impacts and explosions, the water
// splash, the car horn and voiced cries.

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
// Shortest release, in seconds, that the one-shot noise, horn and voice pass to EdgeFade. A
// catalogue release of 0 still fades over 4 ms, which avoids a click where the clip stops.
constexpr float kEndFade = 0.004f;

StateVariableFilter::Mode ParseMode(ClipParams& p, std::string_view key,
                                    StateVariableFilter::Mode fallback) {
    // The empty fallback stands for "not given", so a missing filter name and an empty one both
    // take the default without a warning.
    const std::string name = p.Text(key, "");
    if (name.empty()) {
        return fallback;
    }
    if (name == "lowpass") {
        return StateVariableFilter::Mode::LowPass;
    }
    if (name == "highpass") {
        return StateVariableFilter::Mode::HighPass;
    }
    if (name == "bandpass") {
        return StateVariableFilter::Mode::BandPass;
    }
    p.Warn("'" + std::string(key) + "' is not lowpass, highpass or bandpass; using the default");
    return fallback;
}

/// A slow wander in [-1, 1] made of two sines that both fit `loopSeconds` whole times.
float Wander(float t, float loopSeconds, float phase) {
    const double a = WholeCycles(0.7, loopSeconds);
    const double b = WholeCycles(1.9, loopSeconds);
    // The weights 0.6 and 0.4 add up to 1, which keeps the result within [-1, 1]. Doubling `phase`
    // for the second sine changes how the two line up as well as where they start.
    return static_cast<float>(0.6 * std::sin(kTwoPi * a * t + phase) +
                              0.4 * std::sin(kTwoPi * b * t + 2.0 * phase));
}

}  // namespace

/// Filtered noise with an envelope, an optional tone, crackle and rumble. As a loop the
/// envelope is flat and every moving part repeats exactly over the clip.
RenderedClip RenderNoise(ClipParams& p, const RenderContext& c) {
    // Works in stages on whole buffers: white noise plus ticks is filtered in `source`, rumble is
    // made separately in `low`, and the last loop mixes both with the tone, then applies wobble
    // and envelope.
    const float rate = static_cast<float>(c.SampleRate);
    const float duration = p.Number("duration", 1.0f, 0.02f, 30.0f);
    const StateVariableFilter::Mode mode =
        ParseMode(p, "filter", StateVariableFilter::Mode::BandPass);
    const float cutoff = p.Number("cutoff", 1000.0f, 20.0f, 20000.0f);
    // The default is the start value itself, so nothing sweeps unless the catalogue gives an end;
    // endTone works the same way.
    float endCutoff = p.Number("endCutoff", cutoff, 20.0f, 20000.0f);
    const float q = p.Number("q", 0.7f, 0.5f, 30.0f);
    const std::string envelope = p.Text("envelope", c.Loop ? "flat" : "decay");
    const float attack = p.Number("attack", 0.01f, 0.0f, 10.0f);
    const float release = p.Number("release", 0.05f, 0.0f, 10.0f);
    // The default follows the clip length: a duration of 1.5 gives a decay of 0.5.
    const float decay = p.Number("decay", duration / 3.0f, 0.001f, 30.0f);
    float tone = p.Number("tone", 0.0f, 0.0f, 12000.0f);
    float endTone = p.Number("endTone", tone, 0.0f, 12000.0f);
    const float toneLevel = p.Number("toneLevel", 0.3f, 0.0f, 4.0f);
    const Waveform toneWave = p.Wave("toneWave", Waveform::Sine);
    const float toneJitter = p.Number("toneJitter", 0.0f, 0.0f, 0.5f);
    float wobbleRate = p.Number("wobbleRate", 0.0f, 0.0f, 60.0f);
    const float wobbleDepth = p.Number("wobbleDepth", 0.0f, 0.0f, 1.0f);
    const float crackle = p.Number("crackle", 0.0f, 0.0f, 2000.0f);
    const float crackleLevel = p.Number("crackleLevel", 0.5f, 0.0f, 4.0f);
    const float rumble = p.Number("rumble", 0.0f, 0.0f, 4.0f);
    const float rumbleCutoff = p.Number("rumbleCutoff", 150.0f, 20.0f, 2000.0f);
    const float noiseLevel = p.Number("noiseLevel", 1.0f, 0.0f, 4.0f);
    // Nothing is reassigned here. An unknown word acts as flat because the mixing loop only tests
    // for "decay" and "swell", so a new envelope name has to be added in both places.
    if (envelope != "flat" && envelope != "decay" && envelope != "swell") {
        p.Warn("'envelope' is not flat, decay or swell; using flat");
    }

    if (c.Loop) {
        // Anything that moves must come back to where it started.
        if (endCutoff != cutoff || endTone != tone) {
            p.Warn("a loop cannot sweep; 'endCutoff' and 'endTone' are ignored");
        }
        endCutoff = cutoff;
        // Fitting whole cycles makes the tone meet itself at the loop point. Zero is kept as it is
        // because it means "no tone" further down. The sweep check above has to run first, on the
        // raw values: once `tone` is adjusted it could differ from an endTone the catalogue never
        // set.
        tone = tone > 0.0f ? static_cast<float>(WholeCycles(tone, duration)) : 0.0f;
        endTone = tone;
        wobbleRate =
            wobbleRate > 0.0f ? static_cast<float>(WholeCycles(wobbleRate, duration)) : 0.0f;
    }

    const size_t frames = FrameCount(duration, c.SampleRate);
    // This one generator supplies the noise first and then the ticks, so an extra draw anywhere
    // changes everything drawn after it.
    Noise noise(c.Seed);
    std::vector<float> source(frames);
    for (float& s : source) {
        s = noiseLevel * noise.Next();
    }
    // Crackle: short bright ticks at random times (gravel under a tyre, sparks).
    const int ticks = static_cast<int>(crackle * duration);
    // The count is crackle per second times the length, with the fraction dropped: 25 over 0.5 s
    // gives 12 ticks. They are added before the filter runs, so they take on its colour together
    // with the noise.
    for (int k = 0; k < ticks; ++k) {
        const size_t at = static_cast<size_t>(noise.Uniform() * static_cast<float>(frames));
        // The extra draw picks the sign, so ticks push the signal both ways instead of building up
        // an offset on one side.
        const float amplitude =
            crackleLevel * noise.Range(0.3f, 1.0f) * (noise.Next() < 0 ? -1 : 1);
        const size_t tickFrames = FrameCount(0.002, c.SampleRate);
        for (size_t j = 0; j < tickFrames; ++j) {
            const float t = static_cast<float>(j) / rate;
            // A tick that starts near the end runs past the last frame, since `at + j` can reach
            // beyond `frames`. AddAt is therefore told whether the clip loops.
            AddAt(source, at + j, amplitude * noise.Next() * ExponentialDecay(t, 0.0006f), c.Loop);
        }
    }
    StateVariableFilter filter(rate, mode, cutoff, q);
    // Exact comparison is enough, because without a sweep endCutoff is a copy of cutoff. It spares
    // setting the filter again for every sample, and it is false for every loop.
    const bool sweeping = endCutoff != cutoff;
    size_t index = 0;
    ProcessBuffer(source, c.Loop, [&](float s) {
        if (sweeping) {
            // The modulo keeps t inside the clip however many times ProcessBuffer calls the
            // lambda.
            const float t = static_cast<float>(index % frames) / rate;
            filter.Set(ExponentialMix(cutoff, endCutoff, t / duration), q);
        }
        ++index;
        return filter.Process(s);
    });
    // A band-pass peaks at q times its input; keep the noise's level steady as q changes so
    // that q shapes only the colour.
    const float bandGain = mode == StateVariableFilter::Mode::BandPass ? 1.0f / std::sqrt(q) : 1.0f;

    // Stays all zero when rumble is off, so the mixing loop can add it without a test.
    std::vector<float> low(frames, 0.0f);
    if (rumble > 0.0f) {
        // A derived seed gives the rumble its own sequence, so turning it on does not change the
        // noise or the ticks.
        Noise deep(Noise::Derive(c.Seed, 7));
        for (float& s : low) {
            s = deep.Next();
        }
        StateVariableFilter lowPass(rate, StateVariableFilter::Mode::LowPass, rumbleCutoff, 0.9f);
        ProcessBuffer(low, c.Loop, [&](float s) { return lowPass.Process(s); });
    }

    Oscillator toneOscillator(toneWave, rate);
    RenderedClip out;
    out.Samples.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / rate;
        // Rumble has a fixed factor of 3 on top of its setting: 0.5 adds the low layer at 1.5
        // times its filtered level.
        float s = source[i] * bandGain + rumble * 3.0f * low[i];
        if (tone > 0.0f) {
            float hz = ExponentialMix(tone, endTone, t / duration);
            if (toneJitter > 0.0f) {
                // With toneJitter 0.05 a 1000 Hz tone wanders between 950 and 1050 Hz. Wander
                // completes whole cycles over the clip and so averages to zero, which leaves a
                // loop's total cycle count as WholeCycles set it.
                hz *= 1.0f + toneJitter * Wander(t, duration, 0.3f);
            }
            s += toneLevel * toneOscillator.Next(hz);
        }
        if (wobbleRate > 0.0f) {
            // The factor swings between 1 and 1 - wobbleDepth: a depth of 0.4 starts at 0.8 and
            // moves between 0.6 and 1. It comes after the sum, so noise, rumble and tone pulse
            // together.
            s *= 1.0f - wobbleDepth * 0.5f *
                            (1.0f + static_cast<float>(std::sin(kTwoPi * wobbleRate * t)));
        }
        float level = 1.0f;
        // A loop skips the envelope, attack and release altogether, even if the catalogue names
        // one, because any change of level would be heard again at each repeat.
        if (!c.Loop) {
            if (envelope == "decay") {
                level = ExponentialDecay(t, decay);
            } else if (envelope == "swell") {
                // Half a sine wave: silent at the start, full level in the middle of the clip and
                // silent again at the end.
                level = static_cast<float>(std::sin(std::numbers::pi * t / duration));
            }
            // Multiplies the chosen envelope instead of replacing it, so "flat" still gets an
            // attack and a release.
            level *= EdgeFade(t, duration, attack, std::max(release, kEndFade));
        }
        out.Samples[i] = s * level;
    }
    if (c.Loop) {
        // Has to run on the finished mix, since wobble and tone can also shift the average level.
        RemoveDc(out.Samples);
    }
    return out;
}

/// A knock: a falling thump, a burst of noise, metal ringing, scattered debris and a
/// rumbling tail. Big settings make explosions, tiny ones clicks.
RenderedClip RenderImpact(ClipParams& p, const RenderContext& c) {
    // Everything adds into out.Samples: the main hit, then debris made by the same lambda, then
    // rumble. The closing fade has to come last so that it covers all of them.
    const float rate = static_cast<float>(c.SampleRate);
    const float duration = p.Number("duration", 0.6f, 0.02f, 8.0f);
    const float body = p.Number("body", 90.0f, 0.0f, 8000.0f);
    // Follows body when not given: 90 Hz ends at 49.5. endCutoff does the same with a factor of
    // 0.3, so 3000 closes to 900.
    const float bodyEnd = p.Number("bodyEnd", body * 0.55f, 0.0f, 8000.0f);
    const float bodyDecay = p.Number("bodyDecay", 0.08f, 0.001f, 4.0f);
    const float bodyLevel = p.Number("bodyLevel", 1.0f, 0.0f, 4.0f);
    const float noiseLevel = p.Number("noiseLevel", 0.6f, 0.0f, 4.0f);
    const float noiseDecay = p.Number("noiseDecay", 0.05f, 0.001f, 4.0f);
    const float cutoff = p.Number("cutoff", 3000.0f, 50.0f, 20000.0f);
    const float endCutoff = p.Number("endCutoff", cutoff * 0.3f, 50.0f, 20000.0f);
    // Empty by default, which means no metal: the loop over partials then does nothing.
    const std::vector<float> ring = p.Numbers("ring", {}, 20.0f, 16000.0f, 8);
    const float ringDecay = p.Number("ringDecay", 0.2f, 0.001f, 4.0f);
    const float ringLevel = p.Number("ringLevel", 0.2f, 0.0f, 4.0f);
    const int debris = p.Integer("debris", 0, 0, 40);
    const float debrisSpread = p.Number("debrisSpread", 0.3f, 0.0f, 8.0f);
    const float debrisLevel = p.Number("debrisLevel", 0.4f, 0.0f, 4.0f);
    const float crack = p.Number("crack", 0.0f, 0.0f, 4.0f);
    const float rumble = p.Number("rumble", 0.0f, 0.0f, 4.0f);
    const float rumbleDecay = p.Number("rumbleDecay", 0.5f, 0.01f, 8.0f);
    const float rumbleCutoff = p.Number("rumbleCutoff", 200.0f, 20.0f, 4000.0f);

    const size_t frames = FrameCount(duration, c.SampleRate);
    RenderedClip out;
    out.Samples.assign(frames, 0.0f);
    // Used only to place and vary the debris; the sound inside each hit comes from the seed passed
    // to it.
    Noise random(c.Seed);

    // One hit at `start`; debris are smaller, higher, shorter copies.
    const auto hit = [&](size_t start, float amplitude, float scale, uint32_t seed) {
        // Noise, filters and phases are created anew for every hit, so overlapping hits share
        // nothing but the output buffer they add to.
        Noise noise(seed);
        StateVariableFilter noiseFilter(rate, StateVariableFilter::Mode::LowPass, cutoff, 0.8f);
        StateVariableFilter crackFilter(rate, StateVariableFilter::Mode::HighPass, 2500.0f, 0.7f);
        double bodyPhase = 0.0;
        std::vector<double> ringPhase(ring.size(), 0.0);
        // Six times the longest decay leaves little to hear, so work stops there, or at the clip
        // length if that is shorter. The defaults give 6 * 0.2 = 1.2 s, cut to 0.6. A higher scale
        // shortens the hit. ringDecay counts even when there is no ring.
        const float length =
            std::min(duration, 6.0f * std::max({bodyDecay, noiseDecay, ringDecay}) / scale);
        const size_t hitFrames = FrameCount(length, c.SampleRate);
        // The second condition guards the buffer: debris that runs past the end is cut off, and
        // debris that starts beyond it adds nothing.
        for (size_t j = 0; j < hitFrames && start + j < frames; ++j) {
            const float t = static_cast<float>(j) / rate;
            // Envelopes use scaled time while frequencies are multiplied by scale, so one number
            // makes a hit both higher and shorter. At scale 2 the body falls from 180 towards 99
            // Hz in half the time.
            const float ts = t * scale;
            float s = 0.0f;
            if (body > 0.0f) {
                // The pitch falls with half the decay time of the level, so it nears bodyEnd while
                // the body can still be heard.
                const float hz =
                    (bodyEnd + (body - bodyEnd) * ExponentialDecay(ts, bodyDecay * 0.5f)) * scale;
                s += bodyLevel * static_cast<float>(std::sin(kTwoPi * bodyPhase)) *
                     ExponentialDecay(ts, bodyDecay);
                // Phase is counted in cycles and advanced sample by sample because the pitch keeps
                // changing; computing it from hz times t would make it jump. Advancing after use
                // starts the body at zero.
                bodyPhase += hz / rate;
            }
            // The sweep ends at four times noiseDecay, 0.2 s with the defaults, and min holds the
            // cutoff at its end value after that.
            noiseFilter.Set(
                ExponentialMix(cutoff, endCutoff, std::min(ts / (noiseDecay * 4.0f), 1.0f)) * scale,
                0.8f);
            // One draw feeds both filters, so the crack is the bright edge of the same burst and
            // not a second noise beside it.
            const float white = noise.Next();
            s += noiseLevel * noiseFilter.Process(white) * ExponentialDecay(ts, noiseDecay);
            if (crack > 0.0f) {
                s += crack * crackFilter.Process(white) * ExponentialDecay(ts, 0.004f);
            }
            for (size_t r = 0; r < ring.size(); ++r) {
                // Higher partials die sooner, as in struck metal.
                const float partialDecay = ringDecay / (1.0f + 0.5f * static_cast<float>(r));
                // Each partial is quieter than the one before: a ringLevel of 0.2 gives 0.2, 0.1
                // and 0.067, while the decay times go 0.2, 0.133 and 0.1 s.
                s += ringLevel / static_cast<float>(r + 1) *
                     static_cast<float>(std::sin(kTwoPi * ringPhase[r])) *
                     ExponentialDecay(ts, partialDecay);
                ringPhase[r] += ring[r] * scale / rate;
            }
            // Adds instead of assigning, because hits overlap. The half-millisecond attack softens
            // the start; the release is 0, so the end is left to the decay and to the closing
            // fade.
            out.Samples[start + j] += amplitude * s * EdgeFade(t, length, 0.0005f, 0.0f);
        }
    };
    // Each layer derives its seed from its own number: 1 here, 2 for the rumble and 100 upwards
    // for debris. A new layer needs an unused number, or it would repeat another one's noise.
    hit(0, 1.0f, 1.0f, Noise::Derive(c.Seed, 1));
    for (int d = 0; d < debris; ++d) {
        // Multiplying two random draws favours small values, so pieces fall thickly at first and
        // then thin out. The added 0.02 s keeps even the earliest one behind the main hit.
        const float when = debrisSpread * random.Uniform() * random.Uniform() + 0.02f;
        hit(static_cast<size_t>(when * rate), debrisLevel * random.Range(0.3f, 1.0f),
            random.Range(1.4f, 2.6f), Noise::Derive(c.Seed, 100 + static_cast<uint32_t>(d)));
    }
    if (rumble > 0.0f) {
        Noise deep(Noise::Derive(c.Seed, 2));
        StateVariableFilter lowPass(rate, StateVariableFilter::Mode::LowPass, rumbleCutoff, 0.9f);
        // Runs over the whole clip whatever the length of the hits, with a 10 ms fade-in so that
        // it swells up behind the knock.
        for (size_t i = 0; i < frames; ++i) {
            const float t = static_cast<float>(i) / rate;
            out.Samples[i] += rumble * 3.0f * lowPass.Process(deep.Next()) *
                              EdgeFade(t, duration, 0.01f, 0.0f) * ExponentialDecay(t, rumbleDecay);
        }
    }
    // The hits and the rumble have no release of their own and may still be sounding at the last
    // frame, so the whole mix fades out over 20 ms.
    for (size_t i = 0; i < frames; ++i) {
        out.Samples[i] *= EdgeFade(static_cast<float>(i) / rate, duration, 0.0f, 0.02f);
    }
    return out;
}

/// Water: a bright burst closing down to a slosh, with bubbles rising in pitch.
RenderedClip RenderSplash(ClipParams& p, const RenderContext& c) {
    // The first loop assigns the water noise and the second adds bubbles on top, so their order
    // cannot be swapped.
    const float rate = static_cast<float>(c.SampleRate);
    const float duration = p.Number("duration", 1.2f, 0.1f, 8.0f);
    const float cutoff = p.Number("cutoff", 3500.0f, 100.0f, 20000.0f);
    const float endCutoff = p.Number("endCutoff", 500.0f, 50.0f, 20000.0f);
    const float noiseDecay = p.Number("noiseDecay", 0.25f, 0.01f, 8.0f);
    const float attack = p.Number("attack", 0.01f, 0.0f, 1.0f);
    const float slosh = p.Number("slosh", 0.4f, 0.0f, 4.0f);
    const int bubbles = p.Integer("bubbles", 24, 0, 200);
    const float bubbleLow = p.Number("bubbleLow", 400.0f, 50.0f, 8000.0f);
    const float bubbleHigh = p.Number("bubbleHigh", 1600.0f, 50.0f, 8000.0f);
    const float bubbleDecay = p.Number("bubbleDecay", 0.04f, 0.002f, 1.0f);
    const float bubbleRise = p.Number("bubbleRise", 1.6f, 0.5f, 4.0f);
    const float bubbleLevel = p.Number("bubbleLevel", 0.35f, 0.0f, 4.0f);
    const float spread = p.Number("spread", 0.9f, 0.0f, 8.0f);

    const size_t frames = FrameCount(duration, c.SampleRate);
    RenderedClip out;
    out.Samples.assign(frames, 0.0f);
    Noise noise(c.Seed);
    StateVariableFilter burst(rate, StateVariableFilter::Mode::LowPass, cutoff, 0.9f);
    // The slosh filter stays at 300 Hz throughout; only the burst filter is swept.
    StateVariableFilter deep(rate, StateVariableFilter::Mode::LowPass, 300.0f, 1.2f);
    for (size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / rate;
        burst.Set(ExponentialMix(cutoff, endCutoff, t / duration), 0.9f);
        // Both filters get the same sample, so each must be called exactly once per frame to keep
        // its state in step with the clip.
        const float white = noise.Next();
        // The slosh outlasts the burst by a factor of 2.5: a noiseDecay of 0.25 becomes 0.625 for
        // the low part. Its level is doubled as well, so a slosh of 0.4 mixes in at 0.8.
        out.Samples[i] =
            burst.Process(white) * ExponentialDecay(t, noiseDecay) +
            slosh * 2.0f * deep.Process(white) * ExponentialDecay(t, noiseDecay * 2.5f);
        // Shapes only the water, because the bubbles are added later and carry their own fades.
        out.Samples[i] *= EdgeFade(t, duration, attack, 0.05f);
    }
    // Bubbles draw from a separate sequence, so the water noise stays the same whatever their
    // number.
    Noise scatter(Noise::Derive(c.Seed, 3));
    for (int b = 0; b < bubbles; ++b) {
        // More bubbles early, while the water is most disturbed.
        const float when = spread * scatter.Uniform() * scatter.Uniform();
        const float hz = ExponentialMix(bubbleLow, bubbleHigh, scatter.Uniform());
        const float amplitude = bubbleLevel * scatter.Range(0.3f, 1.0f);
        // Five decay times, 0.2 s with the default 0.04, after which the short fade below closes
        // the bubble.
        const float length = bubbleDecay * 5.0f;
        const size_t start = static_cast<size_t>(when * rate);
        double phase = 0.0;
        for (size_t j = 0; j < FrameCount(length, c.SampleRate) && start + j < frames; ++j) {
            const float t = static_cast<float>(j) / rate;
            // The pitch moves in a straight line to bubbleRise times its start: 800 Hz with 1.6
            // ends at 1280. A value below 1 makes it fall instead.
            const float f = hz * (1.0f + (bubbleRise - 1.0f) * t / length);
            out.Samples[start + j] += amplitude * static_cast<float>(std::sin(kTwoPi * phase)) *
                                      ExponentialDecay(t, bubbleDecay) *
                                      EdgeFade(t, length, 0.001f, 0.002f);
            // Summing up cycles keeps the sine continuous while f changes from sample to sample.
            phase += f / rate;
        }
    }
    return out;
}

/// A car horn: a few clipped tones sounding together through a small cone.
RenderedClip RenderHorn(ClipParams& p, const RenderContext& c) {
    // The path is oscillators, average, soft clip, then the cone filter. Clipping before the
    // low-pass matters, because the filter then tames the harmonics that clipping adds.
    const float rate = static_cast<float>(c.SampleRate);
    const std::vector<float> tones = p.Numbers("frequencies", {415.0f, 523.0f}, 20.0f, 8000.0f, 4);
    const float duration = p.Number("duration", 0.6f, 0.05f, 30.0f);
    const Waveform wave = p.Wave("wave", Waveform::Pulse);
    const float duty = p.Number("duty", 0.35f, 0.05f, 0.95f);
    const float cutoff = p.Number("cutoff", 2400.0f, 100.0f, 20000.0f);
    const float q = p.Number("q", 1.2f, 0.5f, 30.0f);
    const float attack = p.Number("attack", 0.015f, 0.0f, 1.0f);
    const float release = p.Number("release", 0.06f, 0.0f, 2.0f);
    const float drive = p.Number("drive", 2.0f, 0.1f, 20.0f);

    std::vector<Oscillator> oscillators;
    // A copy, because a loop adjusts each tone to whole cycles over the clip. It stays parallel to
    // `oscillators`, so index k means the same tone in both.
    std::vector<float> hz = tones;
    for (float& f : hz) {
        if (c.Loop) {
            f = static_cast<float>(WholeCycles(f, duration));
        }
        oscillators.emplace_back(wave, rate, duty);
    }
    StateVariableFilter cone(rate, StateVariableFilter::Mode::LowPass, cutoff, q);
    RenderedClip out;
    out.Samples.resize(FrameCount(duration, c.SampleRate));
    for (size_t i = 0; i < out.Samples.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        float s = 0.0f;
        for (size_t k = 0; k < oscillators.size(); ++k) {
            s += oscillators[k].Next(hz[k]);
        }
        // Dividing by the number of tones keeps the clipping equally hard for one tone or four;
        // with two tones and a drive of 2 the plain sum goes in. An empty frequency list is
        // allowed, and max then prevents a division by zero.
        s = SoftClip(drive * s / static_cast<float>(std::max<size_t>(oscillators.size(), 1)));
        out.Samples[i] = cone.Process(s);
        // Only one-shots are faded; in a loop the fade would be heard as a gap at every repeat.
        if (!c.Loop) {
            out.Samples[i] *= EdgeFade(t, duration, attack, std::max(release, kEndFade));
        }
    }
    return out;
}

/// A voiced cry: a buzzing source with falling pitch shaped by three vowel formants.
RenderedClip RenderVoice(ClipParams& p, const RenderContext& c) {
    // The source is a low-passed saw plus breath noise. It passes through the formant filters side
    // by side, and their outputs are summed. c.Loop is not consulted, so the cry always fades at
    // both ends.
    const float rate = static_cast<float>(c.SampleRate);
    const float pitch = p.Number("pitch", 330.0f, 40.0f, 2000.0f);
    const float endPitch = p.Number("endPitch", 200.0f, 40.0f, 2000.0f);
    const float duration = p.Number("duration", 0.5f, 0.05f, 5.0f);
    const std::vector<float> formants =
        p.Numbers("formants", {800.0f, 1200.0f, 2500.0f}, 100.0f, 8000.0f, 3);
    // Defaults to the starting formants, which holds the vowel still unless the catalogue names a
    // second one.
    const std::vector<float> endFormants = p.Numbers("endFormants", formants, 100.0f, 8000.0f, 3);
    const std::vector<float> bandwidths =
        p.Numbers("bandwidths", {90.0f, 110.0f, 160.0f}, 20.0f, 2000.0f, 3);
    const std::vector<float> levels = p.Numbers("formantLevels", {1.0f, 0.6f, 0.3f}, 0.0f, 4.0f, 3);
    const float vibratoRate = p.Number("vibratoRate", 6.0f, 0.0f, 20.0f);
    const float vibratoDepth = p.Number("vibratoDepth", 0.02f, 0.0f, 0.5f);
    const float breath = p.Number("breath", 0.15f, 0.0f, 2.0f);
    const float attack = p.Number("attack", 0.03f, 0.0f, 1.0f);
    const float release = p.Number("release", 0.15f, 0.0f, 2.0f);
    const float rasp = p.Number("rasp", 0.0f, 0.0f, 1.0f);
    const float contour = p.Number("contour", 0.7f, 0.1f, 4.0f);
    // Only a warning: the shortest list decides how many formants sound. Giving two formants alone
    // also lands here, since the bandwidths and levels keep their three defaults.
    if (formants.size() != endFormants.size() || formants.size() != bandwidths.size() ||
        formants.size() != levels.size()) {
        p.Warn("'formants', 'endFormants', 'bandwidths' and 'formantLevels' differ in length");
    }
    const size_t count =
        std::min({formants.size(), endFormants.size(), bandwidths.size(), levels.size()});

    Oscillator glottis(Waveform::Saw, rate);
    Oscillator subharmonic(Waveform::Sine, rate);
    OnePole tilt(rate, 1800.0f);
    Noise noise(c.Seed);
    std::vector<StateVariableFilter> tract;
    for (size_t k = 0; k < count; ++k) {
        // These starting values are replaced before the first sample is processed, because the
        // loop calls Set every time.
        tract.emplace_back(rate, StateVariableFilter::Mode::BandPass, formants[k],
                           formants[k] / bandwidths[k]);
    }
    RenderedClip out;
    out.Samples.resize(FrameCount(duration, c.SampleRate));
    for (size_t i = 0; i < out.Samples.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        // Bends the pitch glide over time. With contour 0.7, half of the clip gives 0.5^0.7, about
        // 0.62, so the pitch drops early; a contour above 1 holds it and drops late.
        const float u = std::pow(t / duration, contour);
        float hz = ExponentialMix(pitch, endPitch, u);
        // Vibrato is relative to the current pitch: a depth of 0.02 at 330 Hz swings by 6.6 Hz
        // either way, and by less as the cry falls.
        hz *= 1.0f + vibratoDepth * static_cast<float>(std::sin(kTwoPi * vibratoRate * t));
        // Breath joins after the tilt filter, so it keeps its high end while the saw is dulled;
        // both then pass through the formants.
        float source = tilt.LowPass(glottis.Next(hz)) + breath * noise.Next();
        // The factor moves between 1 and 1 - rasp, so 0.6 lets the weak cycles drop to 0.4. The
        // subharmonic follows hz, vibrato included, and so stays at half the pitch.
        if (rasp > 0.0f) {
            // Strained voicing: every other cycle weaker, a subharmonic growl.
            source *= 1.0f - rasp * 0.5f * (1.0f + subharmonic.Next(hz * 0.5f));
        }
        float s = 0.0f;
        for (size_t k = 0; k < count; ++k) {
            // Formants glide evenly with time and ignore contour, which bends only the pitch.
            const float f = formants[k] + (endFormants[k] - formants[k]) * (t / duration);
            // Deriving q from the moving centre keeps the bandwidth constant in Hz: 800 over 90 is
            // about 8.9, and q rises as the formant does. The same q has to be used in Set and in
            // the division below for the levels to hold.
            const float q = f / bandwidths[k];
            tract[k].Set(f, q);
            s += levels[k] * tract[k].Process(source) / q;  // unity gain at the formant
        }
        out.Samples[i] = s * EdgeFade(t, duration, attack, std::max(release, kEndFade));
    }
    return out;
}

}  // namespace engine::audio::synth
