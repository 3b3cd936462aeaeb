/*
 * Vector helpers for Vec3 and Vec2 built on glm's dot and cross products. Lengths, distances and
 * angles derive from squared magnitudes, and divisions by a length are guarded so that degenerate
 * input gives a defined result instead of NaN.
 */
#include "engine/math/Vector.h"

#include "engine/math/Mathf.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace engine::math {
namespace {

// Shorter vectors normalise to exactly zero, which AngleAxis, LookRotation and FromToRotation
// compare against to detect a missing direction.
constexpr float kNormalizeEpsilon = 1e-5f;
// Below this, |from|*|to| is too small for the angle's direction to mean anything.
constexpr float kAngleDenominatorEpsilon = 1e-15f;

}  // namespace

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    const Vec3 toTarget = target - current;
    const float sqrDistance = SqrMagnitude(toTarget);
    // The zero test prevents 0/0 below. The sign of maxDelta is tested separately because squaring
    // loses it: a negative step moves away from the target and must not snap to it.
    if (sqrDistance == 0.0f || (maxDelta >= 0.0f && sqrDistance <= maxDelta * maxDelta)) {
        return target;
    }
    return current + toTarget / std::sqrt(sqrDistance) * maxDelta;
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

float Angle(Vec3 from, Vec3 to) {
    const float denominator = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
    if (denominator < kAngleDenominatorEpsilon) {
        return 0.0f;
    }
    // Rounding can push the quotient slightly past 1, where acos would return NaN.
    const float cosine = Clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) * kRad2Deg;
}

// The cross product gives the turning direction: from +Z to +X about +Y is +90, and the reverse is
// -90.
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    return Angle(from, to) * Sign(glm::dot(axis, glm::cross(from, to)));
}

Vec3 Normalized(Vec3 v) {
    const float magnitude = Magnitude(v);
    return magnitude > kNormalizeEpsilon ? v / magnitude : Vec3(0.0f);
}

float Magnitude(Vec3 v) {
    return std::sqrt(SqrMagnitude(v));
}

float SqrMagnitude(Vec3 v) {
    return glm::dot(v, v);
}

float Distance(Vec3 a, Vec3 b) {
    return Magnitude(a - b);
}

Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal) {
    const float sqrMagnitude = SqrMagnitude(planeNormal);
    if (sqrMagnitude < kEpsilon) {
        return v;
    }
    // Dividing by the squared length means the normal need not be unit length: (1, 2, 3) against
    // (0, 2, 0) gives (1, 0, 3).
    return v - planeNormal * (glm::dot(v, planeNormal) / sqrMagnitude);
}

Vec3 ClampMagnitude(Vec3 v, float maxLength) {
    const float sqrMagnitude = SqrMagnitude(v);
    // Comparing squares avoids a root for short vectors, and the strict test keeps a zero vector
    // out of the division.
    if (sqrMagnitude > maxLength * maxLength) {
        return v / std::sqrt(sqrMagnitude) * maxLength;
    }
    return v;
}

Vec3 Scale(Vec3 a, Vec3 b) {
    return a * b;
}

Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDelta) {
    const Vec2 toTarget = target - current;
    const float sqrDistance = glm::dot(toTarget, toTarget);
    if (sqrDistance == 0.0f || (maxDelta >= 0.0f && sqrDistance <= maxDelta * maxDelta)) {
        return target;
    }
    return current + toTarget / std::sqrt(sqrDistance) * maxDelta;
}

Vec2 Lerp(Vec2 a, Vec2 b, float t) {
    return a + (b - a) * Clamp01(t);
}

float Distance(Vec2 a, Vec2 b) {
    const Vec2 d = a - b;
    return std::sqrt(glm::dot(d, d));
}

Vec2 Normalized(Vec2 v) {
    const float magnitude = std::sqrt(glm::dot(v, v));
    return magnitude > kNormalizeEpsilon ? v / magnitude : Vec2(0.0f);
}

// Depth z lands in the 2D y; GetVector3CustomY maps it back.
Vec2 GetVector2NoY(Vec3 v) {
    return Vec2(v.x, v.z);
}

Vec3 GetVector3CustomY(Vec2 v, float y) {
    return Vec3(v.x, y, v.y);
}

}  // namespace engine::math
