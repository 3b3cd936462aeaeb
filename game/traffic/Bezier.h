#pragma once

#include "engine/math/Types.h"

namespace openmoto {

/// Quadratic and cubic Bézier curves: points, first derivatives and polyline lengths. No
/// state; every lane and path evaluates through these.
class Bezier {
public:
    Bezier() = delete;

    /// t clamped to [0, 1].
    static engine::Vec3 GetPoint(const engine::Vec3& p0, const engine::Vec3& p1,
                                 const engine::Vec3& p2, float t);
    /// t not clamped: the tangent line goes on outside the curve.
    static engine::Vec3 GetFirstDerivative(const engine::Vec3& p0, const engine::Vec3& p1,
                                           const engine::Vec3& p2, float t);
    /// t clamped to [0, 1].
    static engine::Vec3 GetPoint(const engine::Vec3& p0, const engine::Vec3& p1,
                                 const engine::Vec3& p2, const engine::Vec3& p3, float t);
    /// t clamped to [0, 1].
    static engine::Vec3 GetFirstDerivative(const engine::Vec3& p0, const engine::Vec3& p1,
                                           const engine::Vec3& p2, const engine::Vec3& p3, float t);

    /// Length of the polyline through the curve at t = i / accuracy for i = 0 … accuracy
    /// (accuracy chords from end to end). Accuracy 1 or less logs an error and gives 0.
    static float GetLength(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2,
                           int accuracy);
    static float GetLength(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2,
                           const engine::Vec3& p3, int accuracy);
};

}  // namespace openmoto
