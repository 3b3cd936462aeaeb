#pragma once

#include "engine/math/Types.h"

namespace engine::math {

/// Rotation from Euler angles in degrees: z about Z first, then x about X, then y about Y,
/// all about fixed axes (qY * qX * qZ).
Quat Euler(Vec3 degrees);

Quat Euler(float x, float y, float z);

/// Euler angles in degrees that Euler() turns back into q, each in about [0, 360): x lies in
/// [0, 90] or [270, 360), and -10 reads back as 350. Tiny negative angles (above -0.0057) are
/// kept as they are. Looking straight up or down, z reads 0 and the whole turn about Y goes
/// into y. q need not be normalised; a zero q reads (0, 0, 0).
Vec3 EulerAngles(Quat q);

/// Rotation of `degrees` about axis (normalised here); identity when the axis is zero.
Quat AngleAxis(float degrees, Vec3 axis);

/// Rotation whose +Z points along forward and whose +Y leans toward up. A zero forward logs an
/// error and gives identity. When forward is parallel to up (or up is zero) there is no roll to
/// take from up, so the result is FromToRotation(+Z, forward): looking straight up from a level
/// stance gives Euler (270, 0, 0).
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0.0f, 1.0f, 0.0f));

/// Shortest-arc rotation turning the direction `from` onto `to`; identity when either is zero.
/// For opposite directions the half turn is about the part of +Y perpendicular to `from`
/// (a yaw for level vectors), or about +X when `from` is vertical.
Quat FromToRotation(Vec3 from, Vec3 to);

/// Spherical interpolation along the shorter arc with t clamped to [0, 1]; normalised result.
Quat Slerp(Quat a, Quat b, float t);

/// Slerp without the clamp: t outside [0, 1] extrapolates.
Quat SlerpUnclamped(Quat a, Quat b, float t);

/// Normalised linear interpolation along the shorter arc with t clamped to [0, 1]. Cheaper than
/// Slerp; the turn rate is not constant.
Quat Lerp(Quat a, Quat b, float t);

/// Turns from toward to by at most maxDegrees, never past it. A negative maxDegrees turns away.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);

/// Angle between two rotations in degrees, [0, 180]; 0 when they are (nearly) the same
/// (q and -q are the same rotation).
float Angle(Quat a, Quat b);

/// The engine's rotation equality: dot(a, b) > 1 - 1e-6. The dot is not made positive first,
/// so q and -q, the same rotation, compare unequal here (Angle() between them is 0).
bool Approximately(Quat a, Quat b);

/// The inverse rotation: the conjugate divided by |q|^2. A zero q gives identity.
Quat Inverse(Quat q);

/// q scaled to unit length; identity when q is zero.
Quat Normalize(Quat q);

/// The rotation as a 4x4 matrix (column-major, as GLM stores it).
Mat4 ToMatrix(Quat q);

}  // namespace engine::math
