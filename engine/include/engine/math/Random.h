#pragma once

#include "engine/math/Types.h"

#include <cstdint>

namespace engine {

/// Seedable random numbers that repeat exactly on every machine and compiler: PCG32 (XSH RR)
/// with our own float and range mapping, no standard-library distributions. Not for security.
class Random {
public:
    explicit Random(uint64_t seed);

    /// Restarts the sequence; the same seed always gives the same sequence.
    void Seed(uint64_t seed);

    /// The next raw 32-bit output of the generator.
    uint32_t NextUInt();

    /// Uniform in [0, 1], both ends included.
    float Value();

    /// Uniform between a and b, both ends included; a > b is allowed.
    float Range(float a, float b);

    /// Uniform integer in [a, b); a when b <= a.
    int Range(int a, int b);

    /// Uniform point inside or on the unit sphere.
    Vec3 InsideUnitSphere();

    /// Uniform point inside or on the unit circle.
    Vec2 InsideUnitCircle();

private:
    uint32_t Below(uint32_t bound);

    uint64_t mState = 0;
};

}  // namespace engine
