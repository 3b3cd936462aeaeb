#include "engine/math/Random.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace engine {
namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ULL;
// PCG32's stream selector, fixed. 54 is the stream of the generator's published reference
// output, so our sequence for a seed can be checked against it.
constexpr uint64_t kIncrement = (54ULL << 1u) | 1u;
constexpr double kMax24Bit = 16777215.0;

}  // namespace

Random::Random(uint64_t seed) {
    Seed(seed);
}

void Random::Seed(uint64_t seed) {
    mState = 0;
    NextUInt();
    mState += seed;
    NextUInt();
}

uint32_t Random::NextUInt() {
    const uint64_t old = mState;
    mState = old * kMultiplier + kIncrement;
    const auto xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<uint32_t>(old >> 59u);
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

float Random::Value() {
    // 24 bits fit a float's mantissa exactly; dividing by 2^24 - 1 rather than 2^24 lets 1 occur.
    return static_cast<float>(static_cast<double>(NextUInt() >> 8u) / kMax24Bit);
}

float Random::Range(float a, float b) {
    const float t = Value();
    // This form gives a and b exactly at t = 0 and 1; the clamp catches rounding in between.
    return std::clamp(a * (1.0f - t) + b * t, std::min(a, b), std::max(a, b));
}

int Random::Range(int a, int b) {
    if (b <= a) {
        return a;
    }
    const auto span = static_cast<uint32_t>(static_cast<int64_t>(b) - a);
    return static_cast<int>(static_cast<int64_t>(a) + Below(span));
}

Vec3 Random::InsideUnitSphere() {
    // Rejection from the cube uses plain arithmetic only, so no libm differences can creep in.
    for (;;) {
        const Vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) {
            return p;
        }
    }
}

Vec2 Random::InsideUnitCircle() {
    for (;;) {
        const Vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) {
            return p;
        }
    }
}

uint32_t Random::Below(uint32_t bound) {
    // Rejects the few raw values that would make `% bound` favour small results.
    const uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        const uint32_t r = NextUInt();
        if (r >= threshold) {
            return r % bound;
        }
    }
}

}  // namespace engine
