/*
 * Evaluates one cubic segment of a chained point list at a time. The methods that take a segment
 * for evaluation pass HasSegment first, then index four consecutive points from 3 * segment and
 * leave the arithmetic to Bezier. A missing segment is logged and yields a zero result, so callers
 * get a value either way. Results stay relative to the node unless a world position is asked for.
 */
#include "game/traffic/BezierCurve.h"

#include "engine/core/Node.h"
#include "engine/log/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "game/traffic/Bezier.h"

namespace openmoto {

using engine::Vec3;

Vec3 BezierCurve::GetPointPos(int i) const {
    if (i < 0 || i >= static_cast<int>(Points.size())) {
        engine::log::Error("Path point {} does not exist; the path has {} points", i,
                           Points.size());
        return Vec3(0.0f);
    }
    return Points[static_cast<size_t>(i)];
}

bool BezierCurve::IsTeleportPoint(int startingPoint) const {
    if (startingPoint < 1) {
        return false;
    }
    // The control points of segment k are Points[3k + 1] and Points[3k + 2], so segment 1 looks at
    // entries 4 and 5. Both must be exactly zero.
    const size_t first = 3 * static_cast<size_t>(startingPoint) + 1;
    // A segment without its control points cannot be a jump either.
    if (first + 1 >= Points.size()) {
        return false;
    }
    return Points[first] == Vec3(0.0f) && Points[first + 1] == Vec3(0.0f);
}

bool BezierCurve::HasSegment(int k) const {
    // Seven points hold segments 0 and 1: k = 1 needs index 6, which exists, while k = 2 needs
    // index 9. The signed 64-bit arithmetic keeps 3 * k from overflowing and makes an empty list
    // compare against -1 instead of a huge unsigned value.
    if (k < 0 || 3 * static_cast<long long>(k) + 3 > static_cast<long long>(Points.size()) - 1) {
        engine::log::Error("Invalid wanted point, there isn't enough points available!");
        return false;
    }
    return true;
}

Vec3 BezierCurve::GetPoint(float t, int startingPoint, bool inWorldSpace) const {
    if (!HasSegment(startingPoint)) {
        return Vec3(0.0f);
    }
    const size_t i = 3 * static_cast<size_t>(startingPoint);
    const Vec3 point = Bezier::GetPoint(Points[i], Points[i + 1], Points[i + 2], Points[i + 3], t);
    // Only the node's position is added; its rotation and scale are not applied to the point.
    return inWorldSpace ? point + GetNode().GetPosition() : point;
}

float BezierCurve::GetLength(int startingPoint, int accuracy) const {
    if (!HasSegment(startingPoint)) {
        return 0.0f;
    }
    const size_t i = 3 * static_cast<size_t>(startingPoint);
    return Bezier::GetLength(Points[i], Points[i + 1], Points[i + 2], Points[i + 3], accuracy);
}

Vec3 BezierCurve::GetVelocity(float t, int startingPoint) const {
    if (!HasSegment(startingPoint)) {
        return Vec3(0.0f);
    }
    const size_t i = 3 * static_cast<size_t>(startingPoint);
    return Bezier::GetFirstDerivative(Points[i], Points[i + 1], Points[i + 2], Points[i + 3], t);
}

engine::Quat BezierCurve::GetDirection(float t, int startingPoint) const {
    const Vec3 forward = engine::math::Normalized(GetVelocity(t, startingPoint));
    // A zero vector gives no direction to look along. GetVelocity also returns zero for a missing
    // segment, after logging it.
    if (forward == Vec3(0.0f)) {
        return engine::MakeQuat(0.0f, 0.0f, 0.0f, 1.0f);
    }
    return engine::math::LookRotation(forward);
}

}  // namespace openmoto
