/*
 * Finds the lane nearest a point by cutting each curve into straight pieces and measuring the
 * distance to each piece. One best distance runs through the whole search: it starts at the reach,
 * rules out lanes whose bounding box is no nearer, and shrinks with each closer piece that also
 * fits the heading. Comparisons are strict, so the earlier lane wins a tie and a lane exactly at
 * the reach does not count.
 */
#include "game/traffic/LaneQuery.h"

#include "engine/math/Mathf.h"
#include "game/traffic/LaneBezierHandler.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include <cmath>

namespace openmoto {
namespace {

using engine::Vec3;

/// Pieces a curve is cut into for the search; lanes are short enough that this is within
/// centimetres of the curve.
constexpr int kPieces = 16;
// Cosine of the widest allowed angle, 0.5; a larger dot product means a smaller angle.
const float kMinHeadingDot = std::cos(glm::radians(60.0f));

}  // namespace

std::optional<LanePlace> NearestLane(const MapTrafficData& network, const Vec3& point, float reach,
                                     const Vec3* heading) {
    Vec3 level(0.0f);
    if (heading != nullptr) {
        level = Vec3(heading->x, 0.0f, heading->z);
        const float length = glm::length(level);
        // A heading that is almost vertical becomes zero, which switches the direction test off
        // instead of ruling out all lanes.
        level = length > 1e-4f ? level / length : Vec3(0.0f);
    }
    const bool byHeading = glm::length(level) > 0.0f;
    std::optional<LanePlace> best;
    float bestDistance = reach;
    for (size_t r = 0; r < network.RoadData.size(); ++r) {
        const Road& road = network.RoadData[r];
        for (size_t l = 0; l < road.Lanes.size(); ++l) {
            const LaneBezierHandler* curve = road.Lanes[l].Bezier.Get();
            if (curve == nullptr) {
                continue;
            }
            // The curve lies inside the box of the points that shape it.
            const int controls = static_cast<int>(std::min<size_t>(curve->BezierPoints.size(), 2));
            Vec3 low = glm::min(curve->CachedPoints[0], curve->CachedPoints[3]);
            Vec3 high = glm::max(curve->CachedPoints[0], curve->CachedPoints[3]);
            // Only the control points in use widen the box; an unused one is held as (0, 0, 0) and
            // would stretch it to the origin.
            for (int c = 1; c <= controls; ++c) {
                low = glm::min(low, curve->CachedPoints[static_cast<size_t>(c)]);
                high = glm::max(high, curve->CachedPoints[static_cast<size_t>(c)]);
            }
            // Distance to the box per axis, zero inside it. With x from 0 to 10, a point at 13
            // gives max(-13, 3) = 3, and one at 4 gives max(-4, -6), raised to 0.
            const Vec3 outside = glm::max(glm::max(low - point, point - high), Vec3(0.0f));
            if (glm::length(outside) >= bestDistance) {
                continue;
            }
            Vec3 previous = curve->GetPosition(0.0f, true);
            for (int i = 1; i <= kPieces; ++i) {
                const float t1 = static_cast<float>(i) / static_cast<float>(kPieces);
                const Vec3 next = curve->GetPosition(t1, true);
                const Vec3 piece = next - previous;
                const float lengthSq = glm::dot(piece, piece);
                // Share of the piece at which the point projects, held to its ends. A piece of no
                // length uses its start, which avoids dividing by zero.
                const float u =
                    lengthSq > 0.0f
                        ? engine::math::Clamp01(glm::dot(point - previous, piece) / lengthSq)
                        : 0.0f;
                const Vec3 nearest = previous + piece * u;
                const float distance = glm::length(point - nearest);
                const Vec3 along(piece.x, 0.0f, piece.z);
                const bool agrees =
                    !byHeading || (glm::length(along) > 1e-4f &&
                                   glm::dot(glm::normalize(along), level) >= kMinHeadingDot);
                if (distance < bestDistance && agrees) {
                    bestDistance = distance;
                    // The parameter counts whole pieces plus the share of this one: i = 5 with u =
                    // 0.5 gives 4.5 / 16 = 0.28125.
                    best = LanePlace{static_cast<int>(r), static_cast<int>(l),
                                     (static_cast<float>(i - 1) + u) / static_cast<float>(kPieces),
                                     distance, nearest};
                }
                previous = next;
            }
        }
    }
    return best;
}

}  // namespace openmoto
