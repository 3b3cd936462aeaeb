/*
 * Evaluates Bézier curves in Bernstein form, with u = 1 - t weighting the earlier points and t the
 * later ones. The lengths are built on the points: each GetLength wraps the GetPoint of its own
 * degree in a lambda and hands it to one shared sampling loop.
 */
#include "game/traffic/Bezier.h"

#include "engine/log/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector.h"

namespace openmoto {
namespace {

using engine::Vec3;

constexpr const char* kAccuracyError = "GetLength accuracy must be higher than 1!";

// Chords cut corners, so apart from rounding the result is never longer than the curve, and it
// approaches the true length as accuracy grows.
template <class Curve>
float PolylineLength(Curve curve, int accuracy) {
    if (accuracy <= 1) {
        engine::log::Error(kAccuracyError);
        return 0.0f;
    }
    // Every chord up to and including t = 1, so a lane's measured length covers all of it.
    float length = 0.0f;
    Vec3 previous = curve(0.0f);
    for (int i = 1; i <= accuracy; ++i) {
        // Dividing the counter anew avoids the drift of adding a step: accuracy 4 samples 0.25,
        // 0.5, 0.75 and exactly 1.
        const Vec3 next = curve(static_cast<float>(i) / static_cast<float>(accuracy));
        length += engine::math::Distance(previous, next);
        previous = next;
    }
    return length;
}

}  // namespace

Vec3 Bezier::GetPoint(const Vec3& p0, const Vec3& p1, const Vec3& p2, float t) {
    t = engine::math::Clamp01(t);
    const float u = 1.0f - t;
    return u * u * p0 + 2.0f * u * t * p1 + t * t * p2;
}

Vec3 Bezier::GetFirstDerivative(const Vec3& p0, const Vec3& p1, const Vec3& p2, float t) {
    return 2.0f * (1.0f - t) * (p1 - p0) + 2.0f * t * (p2 - p1);
}

Vec3 Bezier::GetPoint(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
    t = engine::math::Clamp01(t);
    const float u = 1.0f - t;
    return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

Vec3 Bezier::GetFirstDerivative(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3,
                                float t) {
    t = engine::math::Clamp01(t);
    const float u = 1.0f - t;
    // At t = 0 only 3 * (p1 - p0) remains, so a control point lying on its end point gives a zero
    // vector there, which has no direction.
    return 3.0f * u * u * (p1 - p0) + 6.0f * u * t * (p2 - p1) + 3.0f * t * t * (p3 - p2);
}

float Bezier::GetLength(const Vec3& p0, const Vec3& p1, const Vec3& p2, int accuracy) {
    return PolylineLength([&](float t) { return GetPoint(p0, p1, p2, t); }, accuracy);
}

float Bezier::GetLength(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3,
                        int accuracy) {
    return PolylineLength([&](float t) { return GetPoint(p0, p1, p2, p3, t); }, accuracy);
}

}  // namespace openmoto
