#include "engine/math/Mathf.h"

#include <cmath>
#include <limits>

namespace engine::math {
namespace {

// Float-to-int conversion of NaN or out-of-range values is undefined in C++, so saturate.
int SaturateToInt(float v) {
    if (std::isnan(v)) {
        return 0;
    }
    // 2^31 is exactly representable as a float; INT_MAX is not.
    constexpr float kTwoPow31 = 2147483648.0f;
    if (v >= kTwoPow31) {
        return std::numeric_limits<int>::max();
    }
    if (v < -kTwoPow31) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(v);
}

}  // namespace

float Repeat(float t, float length) {
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) {
        delta -= 360.0f;
    }
    return delta;
}

float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) {
        return target;
    }
    return current + Sign(target - current) * maxDelta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) {
        return target;
    }
    return MoveTowards(current, current + delta, maxDelta);
}

float Round(float v) {
    // Written out rather than std::nearbyint so the result does not depend on the FPU
    // rounding mode. v - floor(v) is exact for every float.
    const float lower = std::floor(v);
    const float fraction = v - lower;
    if (fraction < 0.5f) {
        return lower;
    }
    if (fraction > 0.5f) {
        return lower + 1.0f;
    }
    return std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

int RoundToInt(float v) {
    return SaturateToInt(Round(v));
}

int FloorToInt(float v) {
    return SaturateToInt(std::floor(v));
}

int CeilToInt(float v) {
    return SaturateToInt(std::ceil(v));
}

bool Approximately(float a, float b) {
    const float scale = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::fmax(0.000001f * scale, kEpsilon * 8.0f);
}

float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

float FixDegrees(float degrees) {
    // The classic form adds or subtracts 360 in a loop, which never ends for infinities and
    // huge values. fmod is exact and gives the loop's result for every angle below 2^27 in
    // magnitude, where each of the loop's steps but the last is exact.
    if (!std::isfinite(degrees)) {
        return 0.0f;
    }
    float result = std::fmod(degrees, 360.0f);
    if (result < 0.0f) {
        result += 360.0f;
    }
    if (result > 180.0f) {
        result -= 360.0f;
    }
    // The loop turns -360 into +0, never -0.
    return result + 0.0f;
}

}  // namespace engine::math
