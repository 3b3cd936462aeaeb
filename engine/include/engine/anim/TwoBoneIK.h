#pragma once

#include "engine/math/Types.h"

namespace engine {
class Node;
}

namespace engine::anim {

/// Turns `upper` and `lower` (world rotations, about their own origins) so that the origin
/// of `end` reaches `target`, blended from where it is by `weight` (0..1). The middle joint
/// bends toward `bendHint` (a world direction; only its part across the limb counts). A goal
/// out of reach stretches the limb straight toward it, one too close folds it as far as the
/// bone lengths allow. Degenerate cases (a goal at the upper joint, a hint along the limb, a
/// zero-length bone, non-finite input) never produce NaN: the limb keeps its current bend
/// plane or is left as it is. `lower` must be a descendant of `upper` and `end` of `lower`.
void SolveTwoBoneIK(Node& upper, Node& lower, Node& end, const Vec3& target, const Vec3& bendHint,
                    float weight);

}  // namespace engine::anim
