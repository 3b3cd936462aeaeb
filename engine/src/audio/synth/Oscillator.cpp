/*
 * Produces one waveform sample per call from a phase kept in cycles, from 0 up to 1. Each call
 * works out the value at the current phase and then moves the phase on by frequency over sample
 * rate. The jumps in the saw and pulse shapes are smoothed over one step on either side, which
 * reduces aliasing.
 */
#include "engine/audio/synth/Oscillator.h"

#include <algorithm>

#include <cmath>
#include <numbers>

namespace engine::audio::synth {

namespace {

/// The PolyBLEP residual for a unit step at phase 0, `t` in cycles and `dt` the phase step.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

std::optional<Waveform> ParseWaveform(std::string_view name) {
    if (name == "sine") {
        return Waveform::Sine;
    }
    if (name == "triangle") {
        return Waveform::Triangle;
    }
    if (name == "saw") {
        return Waveform::Saw;
    }
    if (name == "square") {
        return Waveform::Square;
    }
    if (name == "pulse") {
        return Waveform::Pulse;
    }
    return std::nullopt;
}

Oscillator::Oscillator(Waveform wave, float sampleRate, float duty)
    : mWave(wave),
      mSampleRate(sampleRate),
      mDuty(wave == Waveform::Square ? 0.5f : std::clamp(duty, 0.05f, 0.95f)) {}

void Oscillator::SetPhase(double cycles) {
    // Floor, unlike truncation, brings negative phases into range too: -0.25 becomes 0.75.
    mPhase = cycles - std::floor(cycles);
}

float Oscillator::Next(float hz) {
    const double t = mPhase;
    // The cap of half a cycle keeps PolyBlep's two ranges from overlapping. A negative frequency
    // runs forwards like a positive one.
    const double dt = std::min(std::abs(static_cast<double>(hz)) / mSampleRate, 0.5);
    double value = 0.0;
    switch (mWave) {
        case Waveform::Sine:
            value = std::sin(2.0 * std::numbers::pi * t);
            break;
        case Waveform::Triangle:
            value = t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t;
            break;
        case Waveform::Saw:
            value = 2.0 * t - 1.0 - PolyBlep(t, dt);
            break;
        case Waveform::Square:
        case Waveform::Pulse: {
            const double duty = mDuty;
            value = t < duty ? 1.0 : -1.0;
            // At t = 0 the residual is -1, so the rising edge passes through 0 instead of leaping
            // from -1 to 1.
            value += PolyBlep(t, dt);
            // Phase measured from the falling edge and wrapped: with a duty of 0.25, t = 0.1 gives
            // 0.85.
            double falling = t - duty;
            if (falling < 0.0) {
                falling += 1.0;
            }
            value -= PolyBlep(falling, dt);
            // Centre a pulse so that its average is zero, as the square's is.
            value -= 2.0 * duty - 1.0;
            break;
        }
    }
    mPhase += dt;
    if (mPhase >= 1.0) {
        mPhase -= std::floor(mPhase);
    }
    return static_cast<float>(value);
}

}  // namespace engine::audio::synth
