#pragma once

namespace engine::math {

constexpr float kDeg2Rad = 0.017453292519943295f;
constexpr float kRad2Deg = 57.29577951308232f;
/// The smallest positive (denormal) float; Approximately's absolute floor is 8 of these.
constexpr float kEpsilon = 1.401298e-45f;

/// Unlike std::clamp, lo > hi is allowed: v below lo gives lo, otherwise v above hi gives hi.
constexpr float Clamp(float v, float lo, float hi) {
    if (v < lo) {
        return lo;
    }
    return v > hi ? hi : v;
}

constexpr int Clamp(int v, int lo, int hi) {
    if (v < lo) {
        return lo;
    }
    return v > hi ? hi : v;
}

constexpr float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}

/// Linear interpolation with t clamped to [0, 1].
constexpr float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

constexpr float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

/// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
constexpr float InverseLerp(float a, float b, float value) {
    return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
}

/// +1 for zero and positive values, -1 for negative ones (and NaN).
constexpr float Sign(float v) {
    return v >= 0.0f ? 1.0f : -1.0f;
}

/// Wraps t into [0, length]; Repeat(t, 360) wraps an angle into [0, 360).
float Repeat(float t, float length);

/// Bounces t back and forth between 0 and length.
float PingPong(float t, float length);

/// Shortest signed difference from current to target in degrees, in [-180, 180].
float DeltaAngle(float current, float target);

/// Lerp along the shorter way around the circle; t clamped. The result is not wrapped.
float LerpAngle(float a, float b, float t);

/// Steps toward target by at most maxDelta, never past it. A negative maxDelta moves away.
float MoveTowards(float current, float target, float maxDelta);

/// MoveTowards for angles in degrees, along the shorter way around the circle.
float MoveTowardsAngle(float current, float target, float maxDelta);

/// Rounds to the nearest integer with halves to even: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
float Round(float v);

/// Round() as an int. NaN gives 0; values beyond the int range saturate.
int RoundToInt(float v);

/// Floor as an int. NaN gives 0; values beyond the int range saturate.
int FloorToInt(float v);

/// Ceiling as an int. NaN gives 0; values beyond the int range saturate.
int CeilToInt(float v);

/// True when a and b are within a millionth of the larger magnitude (or of 8 * kEpsilon).
bool Approximately(float a, float b);

/// Hermite interpolation from `from` to `to`: eases in and out, t clamped to [0, 1].
float SmoothStep(float from, float to, float t);

/// Normalises an angle in degrees into (-180, 180]: 180 and -180 both give 180.
/// A non-finite angle gives 0.
float FixDegrees(float degrees);

}  // namespace engine::math
