#pragma once

#include "engine/physics/Joint.h"

namespace engine::physics {

/// Turns about one axis only, like an elbow or a knee. The angle is how far the node's body
/// has turned about the axis from where the two frames coincide, measured from the
/// secondary axis, in degrees (positive by the rotation convention of the engine's maths).
class HingeJoint : public Copyable<HingeJoint, Joint> {
public:
    HingeJoint() = default;

    Type GetType() const override { return Type::Hinge; }

    bool GetUseLimits() const { return mUseLimits; }
    /// Degrees, lower ≤ upper, each within [-180, 180]; turns them on.
    void SetLimits(float lowerDegrees, float upperDegrees);
    void ClearLimits();
    float GetLowerLimit() const { return mLower; }
    float GetUpperLimit() const { return mUpper; }

    /// Degrees, the current angle; 0 while the joint does not hold.
    float GetAngle() const;

private:
    bool mUseLimits = false;
    float mLower = 0.0f;
    float mUpper = 0.0f;
};

}  // namespace engine::physics
