#pragma once

namespace engine::audio::synth {

/// A state-variable filter in the topology-preserving form: stable under fast cutoff sweeps
/// and exact at the cutoff whatever the sample rate.
class StateVariableFilter {
public:
    enum class Mode { LowPass, HighPass, BandPass, Notch };

    StateVariableFilter(float sampleRate, Mode mode, float cutoffHz = 1000.0f, float q = 0.707f);

    /// `cutoffHz` is held below the Nyquist frequency; `q` is 0.5 (soft) .. 30 (ringing).
    void Set(float cutoffHz, float q);
    float Process(float input);
    void Reset();

private:
    float mSampleRate;
    Mode mMode;
    float mG = 0.0f;
    float mK = 0.0f;
    float mA1 = 0.0f;
    float mA2 = 0.0f;
    float mA3 = 0.0f;
    float mIc1 = 0.0f;
    float mIc2 = 0.0f;
};

/// A one-pole low-pass (smoother); its high-pass is the input minus that.
class OnePole {
public:
    OnePole(float sampleRate, float cutoffHz);
    void SetCutoff(float cutoffHz);
    float LowPass(float input);
    float HighPass(float input) { return input - LowPass(input); }

private:
    float mSampleRate;
    float mCoefficient = 0.0f;
    float mState = 0.0f;
};

/// Soft saturation: about x for small x, approaching ±1.
float SoftClip(float x);

}  // namespace engine::audio::synth
