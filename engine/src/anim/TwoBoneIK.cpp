#include "engine/anim/TwoBoneIK.h"

#include "engine/core/Node.h"
#include "engine/math/Quaternion.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include <cmath>

namespace engine::anim {
namespace {

/// Metres below which a length counts as none.
constexpr float kTiny = 1e-6f;

bool IsFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// The part of `v` across the unit direction `axis`, normalised; zero when there is none.
Vec3 Across(const Vec3& v, const Vec3& axis) {
    const Vec3 across = v - axis * glm::dot(v, axis);
    const float length = glm::length(across);
    return length > 1e-4f * std::max(1.0f, glm::length(v)) ? across / length : Vec3(0.0f);
}

}  // namespace

void SolveTwoBoneIK(Node& upper, Node& lower, Node& end, const Vec3& target, const Vec3& bendHint,
                    float weight) {
    weight = std::clamp(weight, 0.0f, 1.0f);
    if (!(weight > 0.0f) || !IsFinite(target)) {
        return;
    }
    const Vec3 a = upper.GetPosition();
    const Vec3 b = lower.GetPosition();
    const Vec3 c = end.GetPosition();
    const float upperLength = glm::length(b - a);
    const float lowerLength = glm::length(c - b);
    if (upperLength < kTiny || lowerLength < kTiny) {
        return;
    }
    const Vec3 goal = c + (target - c) * weight;

    // Which way the limb points: at the goal, or, with the goal on the upper joint itself,
    // the way it points now (then it only folds).
    const Vec3 toGoal = goal - a;
    const float goalDistance = glm::length(toGoal);
    Vec3 direction;
    if (goalDistance > kTiny) {
        direction = toGoal / goalDistance;
    } else if (glm::length(c - a) > kTiny) {
        direction = glm::normalize(c - a);
    } else {
        direction = (b - a) / upperLength;
    }

    // The bend plane: the hint across the limb, else the current bend, else any side.
    Vec3 bend = Across(IsFinite(bendHint) ? bendHint : Vec3(0.0f), direction);
    if (bend == Vec3(0.0f)) {
        bend = Across(b - a, direction);
    }
    if (bend == Vec3(0.0f)) {
        bend = Across(std::abs(direction.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(0, 0, 1), direction);
    }

    // Law of cosines at the upper joint, with the distance kept where the bones can reach.
    const float reach =
        std::clamp(goalDistance, std::abs(upperLength - lowerLength), upperLength + lowerLength);
    const float distance = std::max(reach, kTiny);
    const float cosUpper =
        std::clamp((upperLength * upperLength + distance * distance - lowerLength * lowerLength) /
                       (2.0f * upperLength * distance),
                   -1.0f, 1.0f);
    const float sinUpper = std::sqrt(std::max(0.0f, 1.0f - cosUpper * cosUpper));
    const Vec3 middle = a + direction * (upperLength * cosUpper) + bend * (upperLength * sinUpper);
    const Vec3 tip = a + direction * reach;

    const Quat turnUpper = math::FromToRotation(b - a, middle - a);
    upper.SetRotation(math::Normalize(turnUpper * upper.GetRotation()));
    const Vec3 lowerAt = lower.GetPosition();
    const Quat turnLower = math::FromToRotation(end.GetPosition() - lowerAt, tip - lowerAt);
    lower.SetRotation(math::Normalize(turnLower * lower.GetRotation()));
}

}  // namespace engine::anim
