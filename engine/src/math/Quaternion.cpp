#include "engine/math/Quaternion.h"

#include "engine/log/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include <cmath>

namespace engine::math {
namespace {

constexpr Quat kIdentity = MakeQuat(0.0f, 0.0f, 0.0f, 1.0f);
constexpr double kDeg2RadD = 0.017453292519943295;
constexpr double kRad2DegD = 57.29577951308232;
// Rotations whose unit quaternions have a dot product above this are treated as the same.
constexpr float kSameRotationDot = 1.0f - 1e-6f;
// |sin(pitch)| above this counts as looking straight up or down (within about 0.08 degrees).
// Closer to the pole, the float rounding of the quaternion swamps the yaw and roll terms.
constexpr double kGimbalSin = 0.999999;
// Above this dot, slerp's sin(theta) is too small to divide by; the arc is nearly straight.
constexpr double kSlerpLinearDot = 0.9995;

float WrapEulerAngle(double degrees) {
    if (degrees < -0.0057296) {
        degrees += 360.0;
    } else if (degrees > 359.9943) {
        degrees -= 360.0;
    }
    // asin and atan2 of -0 give -0, which would print as "-0".
    return static_cast<float>(degrees) + 0.0f;
}

Quat FromDoubles(double x, double y, double z, double w) {
    return MakeQuat(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                    static_cast<float>(w));
}

}  // namespace

Quat Euler(Vec3 degrees) {
    return Euler(degrees.x, degrees.y, degrees.z);
}

Quat Euler(float x, float y, float z) {
    const double hx = x * kDeg2RadD * 0.5;
    const double hy = y * kDeg2RadD * 0.5;
    const double hz = z * kDeg2RadD * 0.5;
    const double sx = std::sin(hx);
    const double cx = std::cos(hx);
    const double sy = std::sin(hy);
    const double cy = std::cos(hy);
    const double sz = std::sin(hz);
    const double cz = std::cos(hz);
    // qY * qX * qZ expanded.
    return FromDoubles(cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz,
                       cy * cx * sz - sy * sx * cz, cy * cx * cz + sy * sx * sz);
}

Vec3 EulerAngles(Quat q) {
    const double x = q.x;
    const double y = q.y;
    const double z = q.z;
    const double w = q.w;
    const double norm = x * x + y * y + z * z + w * w;
    if (norm == 0.0) {
        return Vec3(0.0f);
    }
    // Rotation matrix entries Rrc (row r, column c) of R = Ry * Rx * Rz; dividing by the norm
    // reads a slightly denormalised q as the rotation it is closest to.
    const double s = 2.0 / norm;
    const double r00 = 1.0 - s * (y * y + z * z);
    const double r02 = s * (x * z + w * y);
    const double r10 = s * (x * y + w * z);
    const double r11 = 1.0 - s * (x * x + z * z);
    const double r12 = s * (y * z - w * x);
    const double r20 = s * (x * z - w * y);
    const double r22 = 1.0 - s * (x * x + y * y);

    const double sinPitch = std::clamp(-r12, -1.0, 1.0);
    const double pitch = std::asin(sinPitch);
    double yaw = 0.0;
    double roll = 0.0;
    if (std::fabs(sinPitch) > kGimbalSin) {
        // Yaw and roll turn about the same axis here; give it all to yaw.
        yaw = std::atan2(-r20, r00);
    } else {
        yaw = std::atan2(r02, r22);
        roll = std::atan2(r10, r11);
    }
    return Vec3(WrapEulerAngle(pitch * kRad2DegD), WrapEulerAngle(yaw * kRad2DegD),
                WrapEulerAngle(roll * kRad2DegD));
}

Quat AngleAxis(float degrees, Vec3 axis) {
    const Vec3 unit = Normalized(axis);
    if (unit == Vec3(0.0f)) {
        return kIdentity;
    }
    const double half = degrees * kDeg2RadD * 0.5;
    const double sinHalf = std::sin(half);
    return FromDoubles(unit.x * sinHalf, unit.y * sinHalf, unit.z * sinHalf, std::cos(half));
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    const Vec3 zAxis = Normalized(forward);
    if (zAxis == Vec3(0.0f)) {
        log::Error("LookRotation: the forward vector is zero; using no rotation");
        return kIdentity;
    }
    const Vec3 xAxis = Normalized(glm::cross(Normalized(up), zAxis));
    if (xAxis == Vec3(0.0f)) {
        return FromToRotation(Vec3(0.0f, 0.0f, 1.0f), zAxis);
    }
    const Vec3 yAxis = glm::cross(zAxis, xAxis);
    return Normalize(glm::quat_cast(glm::mat3(xAxis, yAxis, zAxis)));
}

Quat FromToRotation(Vec3 from, Vec3 to) {
    const Vec3 a = Normalized(from);
    const Vec3 b = Normalized(to);
    if (a == Vec3(0.0f) || b == Vec3(0.0f)) {
        return kIdentity;
    }
    const double ax = a.x;
    const double ay = a.y;
    const double az = a.z;
    const double bx = b.x;
    const double by = b.y;
    const double bz = b.z;
    const double dot = ax * bx + ay * by + az * bz;
    if (dot < -1.0 + 1e-6) {
        // Every axis perpendicular to `from` works; prefer the one nearest +Y.
        double px = -ay * ax;
        double py = 1.0 - ay * ay;
        double pz = -ay * az;
        double length = std::sqrt(px * px + py * py + pz * pz);
        if (length < 1e-3) {
            px = 1.0 - ax * ax;
            py = -ax * ay;
            pz = -ax * az;
            length = std::sqrt(px * px + py * py + pz * pz);
        }
        return FromDoubles(px / length, py / length, pz / length, 0.0);
    }
    // Half-way quaternion: (a x b, 1 + a.b) normalised turns a onto b.
    const double cx = ay * bz - az * by;
    const double cy = az * bx - ax * bz;
    const double cz = ax * by - ay * bx;
    const double cw = 1.0 + dot;
    const double length = std::sqrt(cx * cx + cy * cy + cz * cz + cw * cw);
    return FromDoubles(cx / length, cy / length, cz / length, cw / length);
}

Quat Slerp(Quat a, Quat b, float t) {
    return SlerpUnclamped(a, b, Clamp01(t));
}

Quat SlerpUnclamped(Quat a, Quat b, float t) {
    double dot = glm::dot(a, b);
    if (dot < 0.0) {
        b = -b;
        dot = -dot;
    }
    double weightA = 1.0 - t;
    double weightB = t;
    if (dot < kSlerpLinearDot) {
        const double theta = std::acos(std::min(dot, 1.0));
        const double sinTheta = std::sin(theta);
        weightA = std::sin((1.0 - t) * theta) / sinTheta;
        weightB = std::sin(t * theta) / sinTheta;
    }
    return Normalize(FromDoubles(weightA * a.x + weightB * b.x, weightA * a.y + weightB * b.y,
                                 weightA * a.z + weightB * b.z, weightA * a.w + weightB * b.w));
}

Quat Lerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    if (glm::dot(a, b) < 0.0f) {
        b = -b;
    }
    return Normalize(a * (1.0f - t) + b * t);
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) {
        return to;
    }
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

float Angle(Quat a, Quat b) {
    const float dot = std::min(std::fabs(glm::dot(a, b)), 1.0f);
    return dot > kSameRotationDot ? 0.0f : std::acos(dot) * 2.0f * kRad2Deg;
}

bool Approximately(Quat a, Quat b) {
    return glm::dot(a, b) > kSameRotationDot;
}

Quat Inverse(Quat q) {
    const float norm = glm::dot(q, q);
    if (norm == 0.0f) {
        return kIdentity;
    }
    return glm::conjugate(q) / norm;
}

Quat Normalize(Quat q) {
    const float magnitude = std::sqrt(glm::dot(q, q));
    if (magnitude < kEpsilon) {
        return kIdentity;
    }
    return q / magnitude;
}

Mat4 ToMatrix(Quat q) {
    return glm::mat4_cast(q);
}

}  // namespace engine::math
