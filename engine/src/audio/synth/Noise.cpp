/*
 * A repeatable noise source: a 32-bit xorshift state, seeded through a hash, gives the same
 * sequence for the same seed, while the stateless hash gives repeatable values by index.
 */
#include "engine/audio/synth/Noise.h"

namespace engine::audio::synth {

Noise::Noise(uint32_t seed) : mState(Derive(seed, 0x9e3779b9u)) {
    if (mState == 0) {
        mState = 0x6d2b79f5u;  // xorshift never leaves zero
    }
}

uint32_t Noise::Bits() {
    uint32_t x = mState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    mState = x;
    return x;
}

float Noise::Uniform() {
    // A float holds 24 bits exactly, so the largest result is 16777215 / 16777216, just below 1.
    return static_cast<float>(Bits() >> 8) * (1.0f / 16777216.0f);
}

float Noise::Next() {
    return Uniform() * 2.0f - 1.0f;
}

uint32_t Noise::Derive(uint32_t seed, uint32_t index) {
    // splitmix-style finaliser over the pair
    uint32_t z = seed * 0x85ebca6bu + index * 0xc2b2ae35u + 0x27d4eb2fu;
    z ^= z >> 16;
    z *= 0x7feb352du;
    z ^= z >> 15;
    z *= 0x846ca68bu;
    z ^= z >> 16;
    return z;
}

}  // namespace engine::audio::synth
