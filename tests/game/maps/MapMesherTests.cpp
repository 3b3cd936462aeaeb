#include "game/maps/MapFile.h"
#include "game/maps/MapMesher.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace openmoto {
namespace {

using engine::Vec2;
using engine::Vec3;

const std::filesystem::path kMaps = std::filesystem::path(OPENMOTO_CONTENT_DIR) / "maps";

struct Triangle {
    Vec3 A, B, C;
};

std::vector<Triangle> TrianglesOf(const MapChunk& chunk) {
    std::vector<Triangle> out;
    const auto& v = chunk.Mesh->vertices;
    const auto& i = chunk.Mesh->indices;
    for (size_t k = 0; k + 2 < i.size(); k += 3) {
        out.push_back({v[i[k]].position, v[i[k + 1]].position, v[i[k + 2]].position});
    }
    return out;
}

float DistanceToSegment(const Vec2& p, const Vec2& a, const Vec2& b) {
    const Vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

/// How far (x, z) lies off the triangle seen from above (0 on it), and the height of the
/// triangle's plane there.
std::pair<float, float> Beside(const Triangle& t, const Vec2& p) {
    const Vec2 a(t.A.x, t.A.z), b(t.B.x, t.B.z), c(t.C.x, t.C.z);
    const float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
    if (std::abs(d) < 1e-9f) {
        return {1e9f, 0.0f};
    }
    const float u = ((b.y - c.y) * (p.x - c.x) + (c.x - b.x) * (p.y - c.y)) / d;
    const float v = ((c.y - a.y) * (p.x - c.x) + (a.x - c.x) * (p.y - c.y)) / d;
    const float height = u * t.A.y + v * t.B.y + (1.0f - u - v) * t.C.y;
    if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f) {
        return {0.0f, height};
    }
    return {std::min({DistanceToSegment(p, a, b), DistanceToSegment(p, b, c),
                      DistanceToSegment(p, c, a)}),
            height};
}

bool IsStreetSurface(MapSurface s) {
    return s == MapSurface::Asphalt || s == MapSurface::Pavement;
}

class EachMap : public testing::TestWithParam<std::string> {};

// A tile seen from afar shows its streets' far sheet in place of the asphalt and pavements,
// and in the middle distance the same surfaces on fewer points. Wherever the near surfaces
// lie, the stand-in of the same tile must lie too, at about their height, or a far tile
// beside a near one shows holes; and it must be cheaper, or it is not worth having.
TEST_P(EachMap, TheStreetsStandInsCoverWhatTheNearOnesDoWithFewerTriangles) {
    const std::optional<MapData> map = MapFile::Load(kMaps / (GetParam() + ".omap"));
    ASSERT_TRUE(map.has_value());
    const int tiles = std::max(1, static_cast<int>(std::lround(map->Size() / 250.0f)));
    MapMeshFilter filter;
    filter.Near = false;
    const MapMeshes meshes = BuildMapMeshes(*map, tiles, filter);
    MapMeshFilter middleFilter = filter;
    middleFilter.Far = false;
    middleFilter.SimplifiedBands = 0.1f;
    const MapMeshes middle = BuildMapMeshes(*map, tiles, middleFilter);

    struct StandIn {
        const char* Name;
        const MapMeshes* Meshes;
        MapDetail Detail;
        size_t Fewer;  ///< at least this many times fewer triangles
        float Height;  ///< metres it may lie off the near surface's height
    };
    // The far pavement lies flush with the asphalt, a kerb below the near one.
    const StandIn standIns[] = {{"far sheet", &meshes, MapDetail::Far, 4, 0.5f},
                                {"middle distance", &middle, MapDetail::Always, 1, 0.2f}};
    for (const StandIn& standIn : standIns) {
        SCOPED_TRACE(standIn.Name);
        // The stand-in's triangles by tile and by 10 m cell of the ground they span.
        constexpr float kCell = 10.0f;
        using CellKey = std::tuple<int, int, int, int>;
        std::map<CellKey, std::vector<Triangle>> cells;
        auto roadTriangles = [](const MapMeshes& m, MapDetail detail) {
            size_t n = 0;
            for (const MapChunk& chunk : m.Chunks) {
                if (chunk.Detail == detail &&
                    (IsStreetSurface(chunk.Surface) || chunk.Surface == MapSurface::Kerb ||
                     chunk.Surface == MapSurface::Concrete)) {
                    n += chunk.Mesh->GetTriangleCount();
                }
            }
            return n;
        };
        EXPECT_LT(roadTriangles(*standIn.Meshes, standIn.Detail) * standIn.Fewer,
                  roadTriangles(meshes, MapDetail::Always));
        for (const MapChunk& chunk : standIn.Meshes->Chunks) {
            if (chunk.Detail != standIn.Detail || !IsStreetSurface(chunk.Surface)) {
                continue;
            }
            for (const Triangle& t : TrianglesOf(chunk)) {
                const float x0 = std::min({t.A.x, t.B.x, t.C.x});
                const float x1 = std::max({t.A.x, t.B.x, t.C.x});
                const float z0 = std::min({t.A.z, t.B.z, t.C.z});
                const float z1 = std::max({t.A.z, t.B.z, t.C.z});
                for (int i = static_cast<int>(std::floor(x0 / kCell));
                     i <= static_cast<int>(std::floor(x1 / kCell)); ++i) {
                    for (int j = static_cast<int>(std::floor(z0 / kCell));
                         j <= static_cast<int>(std::floor(z1 / kCell)); ++j) {
                        cells[{chunk.TileX, chunk.TileZ, i, j}].push_back(t);
                    }
                }
            }
        }

        int probes = 0;
        std::vector<std::string> misses;
        for (const MapChunk& chunk : meshes.Chunks) {
            if (chunk.Detail != MapDetail::Always || !IsStreetSurface(chunk.Surface)) {
                continue;
            }
            for (const Triangle& t : TrianglesOf(chunk)) {
                const Vec3 centre = (t.A + t.B + t.C) / 3.0f;
                // The middle, and a quarter of the way in from each corner.
                for (const Vec3& q : {centre, glm::mix(t.A, centre, 0.25f),
                                      glm::mix(t.B, centre, 0.25f), glm::mix(t.C, centre, 0.25f)}) {
                    ++probes;
                    const Vec2 p(q.x, q.z);
                    bool covered = false;
                    float nearest = 1e9f;
                    const auto cell = cells.find({chunk.TileX, chunk.TileZ,
                                                  static_cast<int>(std::floor(p.x / kCell)),
                                                  static_cast<int>(std::floor(p.y / kCell))});
                    if (cell != cells.end()) {
                        for (const Triangle& f : cell->second) {
                            // The stand-in straightens the street within a hand's breadth (a
                            // near sliver at a kink may lie just outside it).
                            const auto [off, height] = Beside(f, p);
                            if (off < 0.3f) {
                                nearest = std::min(nearest, std::abs(height - q.y));
                                covered = covered || std::abs(height - q.y) < standIn.Height;
                            }
                        }
                    }
                    if (!covered && misses.size() < 10) {
                        misses.push_back(std::string(MapSurfaceName(chunk.Surface)) + " at (" +
                                         std::to_string(q.x) + ", " + std::to_string(q.y) + ", " +
                                         std::to_string(q.z) + "), the stand-in " +
                                         (nearest < 1e9f ? std::to_string(nearest) + " m off"
                                                         : std::string("missing")));
                    }
                }
            }
        }
        EXPECT_GT(probes, 1000);
        EXPECT_TRUE(misses.empty()) << ::testing::PrintToString(misses);
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, EachMap, testing::Values("map0", "map1"));

}  // namespace
}  // namespace openmoto
