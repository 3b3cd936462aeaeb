#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"

#include <array>
#include <vector>

namespace engine {
class Node;
}

namespace openmoto {

/// A lane's curve, on the lane's start node: the start node, up to two control points
/// (children of it) and the end point. Traffic evaluates the cached world points, so a lane
/// costs no node walks while cars drive on it.
class LaneBezierHandler : public engine::Copyable<LaneBezierHandler> {
public:
    /// The all-zero quaternion an unauthored direction reads as.
    static constexpr engine::Quat kNoRotation = engine::MakeQuat(0.0f, 0.0f, 0.0f, 0.0f);

    /// The lane's end point; a child of this node.
    engine::Ref<engine::Node> EndPoint;
    /// Marks a lane start. Without it, or without an end point, the cache stays all zero.
    bool IsStartPoint = false;
    /// Control points, children of this node; the first two shape the curve.
    std::vector<engine::Ref<engine::Node>> BezierPoints;
    /// Authoring copy of the following lanes' start nodes; not read while driving.
    std::vector<engine::Ref<engine::Node>> JointLanes;
    bool IsIntersection = false;            ///< authoring only
    bool WaitForClearIntersection = false;  ///< authoring copy of the lane flag
    bool DontWaitForThisLane = false;       ///< authoring copy of the lane flag
    /// Curve length, metres; 0 or less: not measured yet.
    float CachedLength = 0.0f;
    /// World positions: start, control point 1, control point 2, end.
    std::array<engine::Vec3, 4> CachedPoints{};
    /// Travel orientation at t = 0, 0.2, … 1: forward along the lane, right axis toward the
    /// lane's right-hand side. Authored; nothing while driving writes it.
    std::array<engine::Quat, 6> CachedDir{kNoRotation, kNoRotation, kNoRotation,
                                          kNoRotation, kNoRotation, kNoRotation};

    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override;

    /// Refills the cache from the nodes (only for a lane start with an end point).
    void UpdateCachedPoints();
    /// Cache entry 0..3.
    engine::Vec3 GetPoint(int i) const;
    /// Moves the node cache entry i comes from (0 start, 1 and 2 control points, 3 end) to the
    /// world position newPos and refreshes the cache; any other i moves nothing.
    void SetPoint(int i, const engine::Vec3& newPos);

    /// The point at t: exactly the ends at t = 0 and 1; the curve when useBezierCurve and
    /// there are control points; otherwise the straight line, extrapolated outside [0, 1].
    engine::Vec3 GetPosition(float t, bool useBezierCurve) const;
    /// Metres; measured once (accuracy chords for a curve) and then kept in CachedLength.
    float GetLength(int accuracy);
    /// d(position)/dt, not normalised.
    engine::Vec3 GetVelocity(float t) const;
    /// The cached orientation nearest t (clamped to [0, 1]; halves go to the even sample).
    engine::Quat GetDirection(float t) const;

    /// Authoring: swaps the start and end positions, control points staying where they are.
    void SwapStartAndEndPositions();
    /// Authoring: drops the start, end and control points onto the "Road" layer below them.
    void SnapPointsToRoadSurface();
    /// Authoring: a new control point on the curve (not yet refreshed into the cache).
    void AddBezierPoint();
    /// Authoring: destroys control point pointId at once, keeping the others in order.
    void RemoveBezierPoint(int pointId);

private:
    int ControlCount() const { return static_cast<int>(BezierPoints.size()); }
};

}  // namespace openmoto
