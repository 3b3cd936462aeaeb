#pragma once

namespace engine::audio::synth {

/// Attack, decay and release in seconds, sustain a level in [0, 1]; straight segments.
struct Adsr {
    float Attack = 0.005f;
    float Decay = 0.1f;
    float Sustain = 0.7f;
    float Release = 0.1f;

    /// The level `t` seconds after a note began that is held for `held` seconds. The release
    /// falls from wherever the note was when let go.
    float At(float t, float held) const;
    /// Seconds from the start of the note until it is silent.
    float Length(float held) const { return held + Release; }
};

/// e^(-t / timeConstant): 1 at the start, about 0.37 one time constant later.
float ExponentialDecay(float t, float timeConstant);

/// A level that rises from 0 over `fadeIn` seconds and falls back to 0 over the last
/// `fadeOut` seconds of `length`, so that a sound starts and ends without a click.
float EdgeFade(float t, float length, float fadeIn, float fadeOut);

/// a at t = 0, b at t = 1, geometric in between (for frequencies and cutoffs).
float ExponentialMix(float a, float b, float t);

}  // namespace engine::audio::synth
