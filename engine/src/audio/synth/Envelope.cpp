/*
 * Maps elapsed seconds to gains and pitch glides through functions that keep no state, so callers
 * may ask for any time in any order. A note's level follows its held shape until it is let go and
 * then falls in a straight line.
 */
#include "engine/audio/synth/Envelope.h"

#include <algorithm>

#include <cmath>

namespace engine::audio::synth {

namespace {

float Held(const Adsr& e, float t) {
    if (t < e.Attack) {
        return t / e.Attack;
    }
    t -= e.Attack;
    if (t < e.Decay) {
        return 1.0f + (e.Sustain - 1.0f) * (t / e.Decay);
    }
    return e.Sustain;
}

}  // namespace

float Adsr::At(float t, float held) const {
    if (t < 0.0f) {
        return 0.0f;
    }
    if (t < held) {
        return Held(*this, t);
    }
    if (Release <= 0.0f) {
        return 0.0f;
    }
    const float released = t - held;
    if (released >= Release) {
        return 0.0f;
    }
    // The fall starts from the level reached at release, so a note let go mid-attack does not
    // jump: Attack 0.1, held 0.05 and Release 0.2 give 0.5 * 0.5 = 0.25 at t = 0.15.
    return Held(*this, held) * (1.0f - released / Release);
}

float ExponentialDecay(float t, float timeConstant) {
    if (timeConstant <= 0.0f) {
        return t <= 0.0f ? 1.0f : 0.0f;
    }
    const float x = std::max(t, 0.0f) / timeConstant;
    // Far below hearing; also keeps exp off its slow underflow path.
    return x > 40.0f ? 0.0f : std::exp(-x);
}

float EdgeFade(float t, float length, float fadeIn, float fadeOut) {
    float level = 1.0f;
    if (fadeIn > 0.0f && t < fadeIn) {
        level = std::max(t, 0.0f) / fadeIn;
    }
    const float left = length - t;
    if (fadeOut > 0.0f && left < fadeOut) {
        level = std::min(level, std::max(left, 0.0f) / fadeOut);
    }
    return level;
}

float ExponentialMix(float a, float b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // The ratio below needs both ends above zero, so other inputs glide linearly.
    if (a <= 0.0f || b <= 0.0f) {
        return a + (b - a) * t;
    }
    return a * std::pow(b / a, t);
}

}  // namespace engine::audio::synth
