#pragma once

#include <cstdint>

namespace engine::audio::synth {

/// White noise and random numbers from a seed, the same sequence on every machine.
class Noise {
public:
    explicit Noise(uint32_t seed);

    /// Uniform in [-1, 1).
    float Next();
    /// Uniform in [0, 1).
    float Uniform();
    /// Uniform in [low, high).
    float Range(float low, float high) { return low + (high - low) * Uniform(); }
    uint32_t Bits();

    /// A well-mixed seed for item `index` of a family seeded by `seed`, so that item k gets
    /// the same numbers however many items come before it.
    static uint32_t Derive(uint32_t seed, uint32_t index);

private:
    uint32_t mState;
};

}  // namespace engine::audio::synth
