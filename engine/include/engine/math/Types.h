#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

// The world is read as left-handed: +X right, +Y up, +Z forward. The arithmetic is GLM's, so
// a positive rotation about X turns +Y toward +Z, about Y turns +Z toward +X (yaw right) and
// about Z turns +X toward +Y. `a * b` applies b first; `q * v` rotates v.
using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// Builds a quaternion from components in (x, y, z, w) order; glm::quat's own constructor
/// takes w first.
constexpr Quat MakeQuat(float x, float y, float z, float w) {
    return Quat(w, x, y, z);
}

}  // namespace engine
