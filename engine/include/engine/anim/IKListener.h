#pragma once

namespace engine::anim {

class Animator;

/// Implemented by a component on an Animator's node that places limb goals. The Animator
/// calls it once a frame, after writing the blended pose and after resetting every goal's
/// weights to 0, and solves the limbs right after: set the goals' positions, rotations and
/// weights from here. Only enabled components are asked.
class IKListener {
public:
    virtual void OnAnimatorIK(Animator& animator) = 0;

protected:
    ~IKListener() = default;
};

}  // namespace engine::anim
