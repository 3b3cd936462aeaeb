/*
 * Filters audio sample by sample, recursively: each output depends on state left by earlier ones,
 * so every signal needs its own filter object and samples must arrive in order. Changing a cutoff
 * recomputes coefficients but leaves that state alone, which lets a caller sweep it during a
 * sound.
 */
#include "engine/audio/synth/Filter.h"

#include <algorithm>

#include <cmath>
#include <numbers>

namespace engine::audio::synth {

StateVariableFilter::StateVariableFilter(float sampleRate, Mode mode, float cutoffHz, float q)
    : mSampleRate(sampleRate), mMode(mode) {
    Set(cutoffHz, q);
}

void StateVariableFilter::Set(float cutoffHz, float q) {
    // Staying under half the sample rate keeps tan short of its pole at pi / 2; at 48000 Hz the
    // cutoff stops at 23520.
    const float cutoff = std::clamp(cutoffHz, 10.0f, mSampleRate * 0.49f);
    mG = static_cast<float>(std::tan(std::numbers::pi * cutoff / mSampleRate));
    mK = 1.0f / std::clamp(q, 0.5f, 30.0f);
    mA1 = 1.0f / (1.0f + mG * (mG + mK));
    mA2 = mG * mA1;
    mA3 = mG * mA2;
}

float StateVariableFilter::Process(float input) {
    const float v3 = input - mIc2;
    const float v1 = mA1 * mIc1 + mA2 * v3;
    const float v2 = mIc2 + mA2 * mIc1 + mA3 * v3;
    // Both states change only after v1 and v2 are computed, since each is built from the old pair.
    mIc1 = 2.0f * v1 - mIc1;
    mIc2 = 2.0f * v2 - mIc2;
    switch (mMode) {
        case Mode::LowPass:
            return v2;
        case Mode::HighPass:
            return input - mK * v1 - v2;
        case Mode::BandPass:
            return v1;
        case Mode::Notch:
            return input - mK * v1;
    }
    return v2;
}

void StateVariableFilter::Reset() {
    mIc1 = 0.0f;
    mIc2 = 0.0f;
}

OnePole::OnePole(float sampleRate, float cutoffHz) : mSampleRate(sampleRate) {
    SetCutoff(cutoffHz);
}

void OnePole::SetCutoff(float cutoffHz) {
    const float cutoff = std::clamp(cutoffHz, 1.0f, mSampleRate * 0.49f);
    mCoefficient =
        1.0f - static_cast<float>(std::exp(-2.0 * std::numbers::pi * cutoff / mSampleRate));
}

float OnePole::LowPass(float input) {
    mState += mCoefficient * (input - mState);
    return mState;
}

float SoftClip(float x) {
    return std::tanh(x);
}

}  // namespace engine::audio::synth
