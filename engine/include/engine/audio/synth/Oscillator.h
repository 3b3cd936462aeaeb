#pragma once

#include <optional>
#include <string_view>

namespace engine::audio::synth {

enum class Waveform { Sine, Triangle, Saw, Square, Pulse };

/// "sine", "triangle", "saw", "square" or "pulse"; nullopt for anything else.
std::optional<Waveform> ParseWaveform(std::string_view name);

/// A phase-accumulating oscillator. Saw, square and pulse edges are rounded off with PolyBLEP
/// so that high notes do not alias into a metallic fizz.
class Oscillator {
public:
    /// `duty` is the high fraction of a pulse, 0.05..0.95.
    Oscillator(Waveform wave, float sampleRate, float duty = 0.5f);

    /// One sample at `hz`, in [-1, 1] (a little beyond near band-limited edges).
    float Next(float hz);
    /// Cycles, [0, 1).
    double GetPhase() const { return mPhase; }
    void SetPhase(double cycles);

private:
    Waveform mWave;
    double mSampleRate;
    double mPhase = 0.0;
    float mDuty;
};

}  // namespace engine::audio::synth
