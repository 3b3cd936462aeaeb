#include "game/maps/MapRoadProbe.h"

#include "game/maps/MapMesher.h"
#include "game/traffic/LaneGeometry.h"

#include <algorithm>
#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <unordered_map>

namespace openmoto {
namespace {

using engine::Vec2;
using engine::Vec3;

// Farther from the lane's height than this, asphalt is another road above or below: a lane's
// curve spans a long stretch of street and keeps only roughly to its rises and a bridge's
// arch, while a deck over a street is at least twice as high.
constexpr float kReach = 3.0f;
// A wheel rolls over a change of slope; a change of height against the slope so far of more
// than a kerb's from one probe to the next is a step it hits.
constexpr float kMaxStep = 0.15f;
// From one probe to the next a wheel climbs a kerb at most and falls no farther.
constexpr float kClimb = 0.3f;
constexpr float kDrop = 0.5f;
constexpr float kCell = 8.0f;

struct Triangle {
    Vec3 A, B, C;
};

/// The road's triangles (asphalt, kerbs, pavements: what the game tags as street), bucketed
/// by square cells of the ground plan.
class SurfaceGrid {
public:
    explicit SurfaceGrid(const MapMeshes& meshes) {
        for (const MapChunk& chunk : meshes.Chunks) {
            const bool road = chunk.Surface == MapSurface::Asphalt ||
                              chunk.Surface == MapSurface::Kerb ||
                              chunk.Surface == MapSurface::Pavement;
            if (!road || !chunk.Mesh) {
                continue;
            }
            const auto& v = chunk.Mesh->vertices;
            const auto& idx = chunk.Mesh->indices;
            for (size_t k = 0; k + 2 < idx.size(); k += 3) {
                const Triangle t{v[idx[k]].position, v[idx[k + 1]].position,
                                 v[idx[k + 2]].position};
                const auto index = static_cast<uint32_t>(mTriangles.size());
                mTriangles.push_back(t);
                const int x0 = CellOf(std::min({t.A.x, t.B.x, t.C.x}));
                const int x1 = CellOf(std::max({t.A.x, t.B.x, t.C.x}));
                const int z0 = CellOf(std::min({t.A.z, t.B.z, t.C.z}));
                const int z1 = CellOf(std::max({t.A.z, t.B.z, t.C.z}));
                for (int x = x0; x <= x1; ++x) {
                    for (int z = z0; z <= z1; ++z) {
                        mCells[Key(x, z)].push_back(index);
                    }
                }
            }
        }
    }

    /// The height of the asphalt at (x, z) nearest to `y`, or NaN where there is none; with
    /// `below`, the highest at most `y`, as a wheel coming down from there finds it.
    float HeightNear(float x, float z, float y, bool below = false) const {
        const auto it = mCells.find(Key(CellOf(x), CellOf(z)));
        if (it == mCells.end()) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        float best = std::numeric_limits<float>::quiet_NaN();
        for (uint32_t index : it->second) {
            const Triangle& t = mTriangles[index];
            float h = 0.0f;
            if (!HeightIn(t, x, z, h)) {
                continue;
            }
            const bool better =
                below ? h <= y && !(h <= best) : !(std::abs(h - y) >= std::abs(best - y));
            if (better) {
                best = h;
            }
        }
        return best;
    }

private:
    static int CellOf(float v) { return static_cast<int>(std::floor(v / kCell)); }
    static int64_t Key(int x, int z) {
        return (static_cast<int64_t>(x) << 32) ^ static_cast<int64_t>(static_cast<uint32_t>(z));
    }
    static bool HeightIn(const Triangle& t, float x, float z, float& h) {
        const Vec2 a(t.A.x, t.A.z);
        const Vec2 b(t.B.x, t.B.z);
        const Vec2 c(t.C.x, t.C.z);
        const Vec2 p(x, z);
        const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::abs(area) < 1e-8f) {
            return false;
        }
        const float u = ((b.x - p.x) * (c.y - p.y) - (c.x - p.x) * (b.y - p.y)) / area;
        const float v = ((c.x - p.x) * (a.y - p.y) - (a.x - p.x) * (c.y - p.y)) / area;
        const float w = 1.0f - u - v;
        // A hair of tolerance: a probe on the shared edge of two triangles is on the road.
        constexpr float kEdge = -1e-4f;
        if (u < kEdge || v < kEdge || w < kEdge) {
            return false;
        }
        h = u * t.A.y + v * t.B.y + w * t.C.y;
        return true;
    }

    std::vector<Triangle> mTriangles;
    std::unordered_map<int64_t, std::vector<uint32_t>> mCells;
};

float Wrap(float v, float size) {
    return v - size * std::floor(v / size + 0.5f);
}

}  // namespace

std::string RoadGap::Describe() const {
    const char* what = Kind == GapKind::Hole   ? "no road near the lane's height"
                       : Kind == GapKind::Drop ? "a drop"
                                               : "a step";
    return fmt::format(
        "road {} lane {}: {} ({:+.2f} m) at ({:.1f}, {:.1f}, {:.1f}), {:.1f} m to "
        "the side",
        RoadID, LaneID, what, Height, Where.x, Where.y, Where.z, Side);
}

std::vector<RoadGap> FindRoadGaps(const MapData& map, int tilesPerSide, float spacing, float side) {
    MapMeshFilter filter;
    filter.Near = false;
    filter.Far = false;
    const SurfaceGrid grid(BuildMapMeshes(map, tilesPerSide, filter));
    const float size = map.Size();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<RoadGap> gaps;
    const auto& roads = map.Lanes.Roads;
    for (size_t r = 0; r < roads.size(); ++r) {
        for (size_t l = 0; l < roads[r].Lanes.size(); ++l) {
            const auto& lane = roads[r].Lanes[l];
            const int steps = std::max(1, static_cast<int>(std::ceil(lane.CachedLength / spacing)));
            for (const float offset : {-side, 0.0f, side}) {
                // The height under the wheel at the last two probes, the latest first.
                float previous = nan;
                float before = nan;
                for (int k = 0; k <= steps; ++k) {
                    const float t = static_cast<float>(k) / static_cast<float>(steps);
                    Vec3 p = lanes::CurvePoint(lane.Points, lane.ControlPointCount, t);
                    Vec3 forward = lanes::CurveVelocity(lane.Points, lane.ControlPointCount, t);
                    forward.y = 0.0f;
                    if (glm::length(forward) > 1e-6f) {
                        forward = glm::normalize(forward);
                        p += Vec3(forward.z, 0.0f, -forward.x) * offset;
                    }
                    const float x = Wrap(p.x, size);
                    const float z = Wrap(p.z, size);
                    RoadGap gap{static_cast<int>(r),
                                static_cast<int>(l),
                                GapKind::Hole,
                                Vec3(x, p.y, z),
                                offset,
                                0.0f};
                    const float near = grid.HeightNear(x, z, p.y);
                    if (!(std::abs(near - p.y) <= kReach)) {
                        gaps.push_back(gap);
                        previous = before = nan;
                        continue;
                    }
                    if (std::isnan(previous)) {
                        before = previous;
                        previous = near;
                        continue;
                    }
                    // Once on the road, the wheel follows what is under it, rolling on along
                    // the slope it was on or levelling out: there a fall is a drop even where
                    // another road lies below, and a rise a step.
                    const float slope = std::isnan(before) ? 0.0f : previous - before;
                    const float top = previous + std::max(slope, 0.0f) + kClimb;
                    const float bottom = previous + std::min(slope, 0.0f) - kDrop;
                    const float h = grid.HeightNear(x, z, top, true);
                    if (!(h > bottom)) {
                        gap.Kind = GapKind::Drop;
                        gap.Height = (std::isnan(h) ? near : h) - previous;
                        gaps.push_back(gap);
                        previous = near;
                        before = nan;
                        continue;
                    }
                    const float step = std::isnan(before) ? h - previous : h - (previous + slope);
                    if (std::abs(step) > kMaxStep) {
                        gap.Kind = GapKind::Step;
                        gap.Height = step;
                        gaps.push_back(gap);
                    }
                    before = previous;
                    previous = h;
                }
            }
        }
    }
    return gaps;
}

}  // namespace openmoto
