/*
 * Gives an IK goal its fixed name, which the controller parser matches against the keys under
 * "ik".
 */
#include "engine/anim/IKGoal.h"

namespace engine::anim {

const char* IKGoalName(IKGoal goal) {
    switch (goal) {
        case IKGoal::LeftFoot:
            return "LeftFoot";
        case IKGoal::RightFoot:
            return "RightFoot";
        case IKGoal::LeftHand:
            return "LeftHand";
        case IKGoal::RightHand:
            return "RightHand";
    }
    return "?";
}

}  // namespace engine::anim
