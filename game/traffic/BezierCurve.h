#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"

#include <vector>

namespace openmoto {

/// An authoring path of chained cubic segments, relative to its node: segment k runs through
/// Points[3k] … Points[3k + 3], neighbours sharing an end point. Nothing while driving reads it.
class BezierCurve : public engine::Copyable<BezierCurve> {
public:
    /// Relative to the node.
    std::vector<engine::Vec3> Points;
    bool ScriptDisabled = false;    ///< display switch
    bool IsPlayerPath = false;      ///< laid for the player
    int DisplayMargin = 5;          ///< display setting
    int DisplayCenter = 5;          ///< display setting
    bool DrawLinkLines = false;     ///< display setting
    float OpacityOfHidden = 0.25f;  ///< display setting, 0..1

    /// Points[i], relative; (0, 0, 0) with an error outside the list.
    engine::Vec3 GetPointPos(int i) const;
    /// A segment after the first whose two control points are both zero is a jump: the path
    /// does not run through it.
    bool IsTeleportPoint(int startingPoint) const;
    /// Segment startingPoint at t; plus the node's world position when inWorldSpace.
    engine::Vec3 GetPoint(float t, int startingPoint, bool inWorldSpace) const;
    /// Metres, as Bezier::GetLength; 0 for a missing segment.
    float GetLength(int startingPoint, int accuracy) const;
    /// d(position)/dt of segment startingPoint.
    engine::Vec3 GetVelocity(float t, int startingPoint) const;
    /// Looking along the segment at t; identity where it does not move.
    engine::Quat GetDirection(float t, int startingPoint) const;

private:
    /// Logs and returns false when segment k lacks a point.
    bool HasSegment(int k) const;
};

}  // namespace openmoto
