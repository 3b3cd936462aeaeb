#pragma once

#include "engine/physics/Joint.h"

namespace engine::physics {

/// A ball and socket, like a shoulder or a hip: the node's axis may swing inside an
/// elliptic cone around the connected frame's axis and twist about itself.
class BallJoint : public Copyable<BallJoint, Joint> {
public:
    BallJoint() = default;

    Type GetType() const override { return Type::Ball; }

    /// Degrees, 0..175: how far the axis may tilt toward the connected secondary axis (and
    /// away from it), and toward the third axis (axis × secondary axis), and how far the
    /// body may twist each way about its axis. Defaults leave it nearly free.
    void SetLimits(float swing1Degrees, float swing2Degrees, float twistDegrees);
    float GetSwingLimit1() const { return mSwing1; }
    float GetSwingLimit2() const { return mSwing2; }
    float GetTwistLimit() const { return mTwist; }

private:
    float mSwing1 = 175.0f;
    float mSwing2 = 175.0f;
    float mTwist = 175.0f;
};

}  // namespace engine::physics
