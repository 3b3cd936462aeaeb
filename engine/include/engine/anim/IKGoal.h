#pragma once

#include <cstddef>

namespace engine::anim {

/// The limb ends an Animator can pin. Each goal is solved on its own two-bone chain (upper,
/// lower, end), named by the controller's data.
enum class IKGoal { LeftFoot, RightFoot, LeftHand, RightHand };

inline constexpr size_t kIKGoalCount = 4;

/// "LeftFoot" ... as the controller data names the goals.
const char* IKGoalName(IKGoal goal);

}  // namespace engine::anim
