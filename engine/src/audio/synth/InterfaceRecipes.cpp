// Short interface sounds: blips, chimes and the error buzz.

#include "Recipes.h"

#include "engine/audio/synth/Envelope.h"
#include "engine/audio/synth/Filter.h"
#include "engine/audio/synth/Noise.h"
#include "engine/audio/synth/Oscillator.h"

#include <numbers>

namespace engine::audio::synth {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Every one-shot ends with a short fade so that its last sample is silence.
constexpr float kEndFade = 0.004f;

}  // namespace

/// A single tone gliding from `frequency` to `endFrequency` with a quick decay, optionally
/// brightened by its octave and a breath of noise.
RenderedClip RenderBlip(ClipParams& p, const RenderContext& c) {
    const float rate = static_cast<float>(c.SampleRate);
    const float frequency = p.Number("frequency", 880.0f, 20.0f, 12000.0f);
    // Defaults to the start pitch, so the tone holds steady unless an end is given.
    const float endFrequency = p.Number("endFrequency", frequency, 20.0f, 12000.0f);
    const float duration = p.Number("duration", 0.08f, 0.005f, 2.0f);
    const Waveform wave = p.Wave("wave", Waveform::Triangle);
    const float attack = p.Number("attack", 0.002f, 0.0f, 0.5f);
    // The default follows the length: after three time constants the level is about 0.05, leaving
    // little for the end fade to remove.
    const float decay = p.Number("decay", duration / 3.0f, 0.001f, 5.0f);
    const float overtone = p.Number("overtone", 0.0f, 0.0f, 1.0f);
    const float noiseLevel = p.Number("noise", 0.0f, 0.0f, 1.0f);
    const float cutoff = p.Number("cutoff", 9000.0f, 100.0f, 20000.0f);

    Oscillator tone(wave, rate);
    Oscillator octave(Waveform::Sine, rate);
    Noise noise(c.Seed);
    StateVariableFilter breath(rate, StateVariableFilter::Mode::BandPass, frequency * 2.0f, 1.5f);
    StateVariableFilter soften(rate, StateVariableFilter::Mode::LowPass, cutoff, 0.707f);
    RenderedClip out;
    out.Samples.resize(FrameCount(duration, c.SampleRate));
    for (size_t i = 0; i < out.Samples.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        const float hz = ExponentialMix(frequency, endFrequency, t / duration);
        // The octave is taken from the gliding pitch, not the starting one, so the two tones stay
        // an octave apart all the way.
        float s = tone.Next(hz) + overtone * octave.Next(2.0f * hz);
        if (noiseLevel > 0.0f) {
            // The noise band moves with the glide; Set keeps the filter's state, so retuning on
            // each sample does not restart it.
            breath.Set(hz * 2.0f, 1.5f);
            s += noiseLevel * 2.0f * breath.Process(noise.Next());
        }
        // The gains come after the filter, so its ringing is faded along with the tone and cannot
        // leave a step at the end.
        out.Samples[i] = soften.Process(s) * EdgeFade(t, duration, attack, kEndFade) *
                         ExponentialDecay(t, decay);
    }
    return out;
}

/// A few notes one after another, each a bell (frequency modulation) or a plain wave.
RenderedClip RenderChime(ClipParams& p, const RenderContext& c) {
    const float rate = static_cast<float>(c.SampleRate);
    const std::vector<float> notes = p.NoteFrequencies("notes", {659.26f, 987.77f}, 16);
    const float step = p.Number("step", 0.07f, 0.0f, 2.0f);
    const float noteLength = p.Number("noteLength", 0.18f, 0.01f, 4.0f);
    const Waveform wave = p.Wave("wave", Waveform::Sine);
    const float attack = p.Number("attack", 0.002f, 0.0f, 0.5f);
    const float decay = p.Number("decay", 0.1f, 0.001f, 10.0f);
    const float fmRatio = p.Number("fmRatio", 0.0f, 0.0f, 16.0f);
    const float fmIndex = p.Number("fmIndex", 0.0f, 0.0f, 20.0f);
    const float fmDecay = p.Number("fmDecay", decay, 0.001f, 10.0f);
    const float fade = p.Number("fade", 0.97f, 0.1f, 1.0f);  // each note a little softer

    // The max keeps an empty list from wrapping the unsigned subtraction. Two notes at the
    // defaults take 0.07 * 1 + 0.18 + 0.004 = 0.254 seconds.
    const float duration =
        step * static_cast<float>(std::max<size_t>(notes.size(), 1) - 1) + noteLength + kEndFade;
    RenderedClip out;
    // Notes are added into this buffer, so it must start at zero. They overlap whenever noteLength
    // exceeds step: at the defaults the second starts at 0.07 s while the first sounds until 0.18
    // s.
    out.Samples.assign(FrameCount(duration, c.SampleRate), 0.0f);
    float level = 1.0f;
    for (size_t n = 0; n < notes.size(); ++n) {
        const size_t start = static_cast<size_t>(static_cast<float>(n) * step * rate);
        Oscillator plain(wave, rate);
        double carrier = 0.0;
        double modulator = 0.0;
        const size_t frames = FrameCount(noteLength, c.SampleRate);
        // The second test guards the end of the buffer, because start and length are converted to
        // frames separately and may not add up to the total.
        for (size_t j = 0; j < frames && start + j < out.Samples.size(); ++j) {
            const float t = static_cast<float>(j) / rate;
            float s = 0.0f;
            // Both values must be above zero for the bell; otherwise the chosen wave plays.
            if (fmRatio > 0.0f && fmIndex > 0.0f) {
                // The modulation fades on its own clock, so a note can start bright and mellow
                // towards a pure sine while it still sounds.
                const double index = fmIndex * ExponentialDecay(t, fmDecay);
                s = static_cast<float>(
                    std::sin(kTwoPi * carrier + index * std::sin(kTwoPi * modulator)));
                carrier += notes[n] / rate;
                modulator += notes[n] * fmRatio / rate;
            } else {
                s = plain.Next(notes[n]);
            }
            out.Samples[start + j] +=
                level * s * EdgeFade(t, noteLength, attack, 0.01f) * ExponentialDecay(t, decay);
        }
        // Levels compound: with 0.97 the third note plays at 0.97 * 0.97 = 0.94.
        level *= fade;
    }
    return out;
}

/// Two detuned, clipped tones in short bursts: the sound of "no".
RenderedClip RenderBuzz(ClipParams& p, const RenderContext& c) {
    const float rate = static_cast<float>(c.SampleRate);
    const float frequency = p.Number("frequency", 110.0f, 20.0f, 4000.0f);
    const float detune = p.Number("detune", 30.0f, 0.0f, 1200.0f);
    const int pulses = p.Integer("pulses", 2, 1, 16);
    const float pulseLength = p.Number("pulseLength", 0.12f, 0.01f, 2.0f);
    const float gap = p.Number("gap", 0.05f, 0.0f, 2.0f);
    const Waveform wave = p.Wave("wave", Waveform::Square);
    const float cutoff = p.Number("cutoff", 1800.0f, 100.0f, 20000.0f);
    const float drive = p.Number("drive", 1.5f, 0.1f, 20.0f);

    const float period = pulseLength + gap;
    // The last pulse has no gap after it: two at the defaults take 0.17 + 0.12 = 0.29 seconds.
    const float duration = period * static_cast<float>(pulses - 1) + pulseLength;
    Oscillator a(wave, rate);
    Oscillator b(wave, rate);
    // There are 1200 cents to an octave, so 30 cents above 110 Hz is about 111.9 Hz, and the pair
    // beats roughly twice a second.
    const float other = frequency * std::pow(2.0f, detune / 1200.0f);
    StateVariableFilter soften(rate, StateVariableFilter::Mode::LowPass, cutoff, 0.8f);
    RenderedClip out;
    out.Samples.resize(FrameCount(duration, c.SampleRate));
    for (size_t i = 0; i < out.Samples.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        const float inPulse = std::fmod(t, period);
        // Past pulseLength the time left is negative, which the fade turns into zero; that is what
        // makes the gap silent. The oscillators and filter run on through it, so a pulse picks up
        // their phase where it stands.
        const float gate = EdgeFade(inPulse, pulseLength, 0.003f, 0.01f);
        // Halving averages the two tones before the drive, and the clipper then bounds the result
        // to the range from -1 to 1 before the filter rounds it off.
        const float s = SoftClip(drive * 0.5f * (a.Next(frequency) + b.Next(other)));
        out.Samples[i] = soften.Process(s) * gate * EdgeFade(t, duration, 0.0f, kEndFade);
    }
    return out;
}

}  // namespace engine::audio::synth
