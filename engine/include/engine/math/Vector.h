#pragma once

#include "engine/math/Types.h"

namespace engine::math {

/// Steps toward target by at most maxDelta metres, never past it; a negative maxDelta moves away.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);

/// Linear interpolation with t clamped to [0, 1].
Vec3 Lerp(Vec3 a, Vec3 b, float t);

Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t);

/// Unsigned angle between two directions in degrees, [0, 180]; 0 when either is (nearly) zero.
float Angle(Vec3 from, Vec3 to);

/// Angle() with the sign of how `from` turns to `to` about axis: positive about +Y turns
/// +Z toward +X. Perpendicular to the axis (sign test 0) counts as positive.
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);

/// Unit vector along v, or zero when |v| <= 1e-5.
Vec3 Normalized(Vec3 v);

float Magnitude(Vec3 v);

float SqrMagnitude(Vec3 v);

float Distance(Vec3 a, Vec3 b);

/// v with its component along planeNormal removed; v itself when the normal is zero.
Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal);

/// v shortened to maxLength when it is longer.
Vec3 ClampMagnitude(Vec3 v, float maxLength);

/// Component-wise product.
Vec3 Scale(Vec3 a, Vec3 b);

Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDelta);

/// Linear interpolation with t clamped to [0, 1].
Vec2 Lerp(Vec2 a, Vec2 b, float t);

float Distance(Vec2 a, Vec2 b);

/// Unit vector along v, or zero when |v| <= 1e-5.
Vec2 Normalized(Vec2 v);

/// The ground-plane part (x, z) of a world vector.
Vec2 GetVector2NoY(Vec3 v);

/// Lifts a ground-plane vector (x, z) back to the world at height y: (v.x, y, v.y).
Vec3 GetVector3CustomY(Vec2 v, float y);

}  // namespace engine::math
