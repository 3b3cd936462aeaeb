#pragma once

#include "engine/math/Types.h"

#include <array>
#include <vector>

/// A lane's curve as four points and a control-point count, the way a lane evaluates it:
/// 0 straight from points[0] to points[3], 1 quadratic through points[1], 2 cubic.
namespace openmoto::lanes {

/// The accuracy every run-time length measurement uses.
constexpr int kLengthAccuracy = 10;

engine::Vec3 CurvePoint(const std::array<engine::Vec3, 4>& points, int controlPointCount, float t);
engine::Vec3 CurveVelocity(const std::array<engine::Vec3, 4>& points, int controlPointCount,
                           float t);
/// Metres, measured as a lane measures itself.
float CurveLength(const std::array<engine::Vec3, 4>& points, int controlPointCount);
/// Metres: the largest distance from any of `samples` to the curve.
float DistanceToCurve(const std::vector<engine::Vec3>& samples,
                      const std::array<engine::Vec3, 4>& points, int controlPointCount);

}  // namespace openmoto::lanes
