/*
 * Evaluates a lane's curve, its derivative and its length from four points, and measures how far
 * samples lie from it. The control-point count picks the formula: 0 or less gives the straight
 * chord, 1 a quadratic, 2 or more a cubic. The curve ends at points[3] in each case, so unused
 * middle points are ignored. DistanceToCurve takes its points from CurvePoint and so follows the
 * same choice.
 */
#include "game/traffic/LaneGeometry.h"

#include "engine/math/Mathf.h"
#include "engine/math/Vector.h"
#include "game/traffic/Bezier.h"

#include <algorithm>

#include <limits>

namespace openmoto::lanes {

using engine::Vec3;

Vec3 CurvePoint(const std::array<Vec3, 4>& points, int controlPointCount, float t) {
    if (controlPointCount >= 2) {
        return Bezier::GetPoint(points[0], points[1], points[2], points[3], t);
    }
    if (controlPointCount == 1) {
        return Bezier::GetPoint(points[0], points[1], points[3], t);
    }
    return points[0] + (points[3] - points[0]) * t;
}

Vec3 CurveVelocity(const std::array<Vec3, 4>& points, int controlPointCount, float t) {
    if (controlPointCount >= 2) {
        return Bezier::GetFirstDerivative(points[0], points[1], points[2], points[3], t);
    }
    if (controlPointCount == 1) {
        return Bezier::GetFirstDerivative(points[0], points[1], points[3], t);
    }
    return points[3] - points[0];
}

float CurveLength(const std::array<Vec3, 4>& points, int controlPointCount) {
    if (controlPointCount >= 2) {
        return Bezier::GetLength(points[0], points[1], points[2], points[3], kLengthAccuracy);
    }
    if (controlPointCount == 1) {
        return Bezier::GetLength(points[0], points[1], points[3], kLengthAccuracy);
    }
    return engine::math::Distance(points[0], points[3]);
}

float DistanceToCurve(const std::vector<Vec3>& samples, const std::array<Vec3, 4>& points,
                      int controlPointCount) {
    // The curve is measured as 48 chords between 49 points at even steps of t, so the result on a
    // bent lane is approximate.
    constexpr int kSteps = 48;
    std::array<Vec3, kSteps + 1> polyline;
    for (int i = 0; i <= kSteps; ++i) {
        polyline[static_cast<size_t>(i)] =
            CurvePoint(points, controlPointCount, static_cast<float>(i) / kSteps);
    }
    // An empty sample list leaves this at 0.
    float worst = 0.0f;
    for (const Vec3& sample : samples) {
        float nearest = std::numeric_limits<float>::max();
        for (size_t i = 1; i < polyline.size(); ++i) {
            const Vec3 segment = polyline[i] - polyline[i - 1];
            const float lengthSq = glm::dot(segment, segment);
            // Clamping keeps the nearest point on the segment itself; a segment of zero length
            // uses its start, which avoids dividing by zero.
            const float t =
                lengthSq > 0.0f
                    ? engine::math::Clamp01(glm::dot(sample - polyline[i - 1], segment) / lengthSq)
                    : 0.0f;
            nearest =
                std::min(nearest, engine::math::Distance(sample, polyline[i - 1] + segment * t));
        }
        worst = std::max(worst, nearest);
    }
    return worst;
}

}  // namespace openmoto::lanes
