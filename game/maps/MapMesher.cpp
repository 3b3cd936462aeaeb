/*
 * Turns a finished map description into render meshes, grouped into chunks by square tile, surface
 * and level of detail. BuildMapMeshes hands the map to a Mesher, which lays the terrain, works out
 * where streets stop short of their junctions, and then adds streets, junctions, buildings, trees,
 * lights, barriers and water in turn. Pieces are routed by position through Mesher::At into a
 * Batch, and those outside the filter land in a scrap batch. Streets, junctions and barriers share
 * Path, which turns a polyline into arc lengths and sideways vectors, so bands built from the same
 * stations meet edge to edge. The cuts and street ends found by FindJunctionCuts must exist before
 * any street or junction is meshed.
 */
#include "game/maps/MapMesher.h"

#include "engine/render/Color.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <cmath>
#include <iterator>
#include <map>
#include <tuple>

namespace openmoto {
namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;
using engine::render::Mesh;
using engine::render::Vertex;

// Shared by the street pavements and the junction corners; the two surfaces join level because
// both lift by this same amount.
constexpr float kKerbHeight = 0.14f;
// Paint has to sit clear of the asphalt it covers, since two surfaces at the same height would
// flicker against each other. It is also higher than kThroughLift, so the two lifts stay distinct.
constexpr float kMarkingLift = 0.02f;
// A road going on through a junction lies this far above the junction's own surface.
constexpr float kThroughLift = 0.01f;
// Metres from the road's centre line down to the underside of its deck. Side faces, undersides,
// pillar tops and junction edges all use it, so they close against one another.
constexpr float kDeckDepth = 1.3f;
// Above this height over the terrain a road gets an underside. Pillars ask for one metre more, so
// no pillar is placed where the gap under the road is tiny.
constexpr float kElevatedClearance = 2.5f;
// Metres a far surface may stray from the near one: well under a pixel where it is drawn.
constexpr float kFarTolerance = 0.25f;

Color Rgb(uint32_t hex) {
    return Color::FromHex(hex);
}

// Alpha is kept and nothing is clamped, so a factor above 1 can push a channel past 1.
Color Scale(const Color& c, float f) {
    return Color(c.r * f, c.g * f, c.b * f, c.a);
}

/// Cheap repeatable value noise, 0..1, for tinting.
float Hash(int x, int z, uint32_t seed) {
    // The arithmetic is unsigned so that overflow simply wraps; negative cell numbers convert the
    // same way on every run, which keeps the result repeatable.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The low 16 bits divided by 65535 make both 0 and 1 reachable.
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

// Blends the hashes of the four corners of the surrounding cell, `metres` wide, so the value
// changes smoothly with position. Different seeds give unrelated patterns for the same place.
float Noise(float x, float z, float metres, uint32_t seed) {
    const float u = x / metres;
    const float v = z / metres;
    // Rounding down rather than truncating matters for negative coordinates: u = -0.3 belongs to
    // cell -1 at fraction 0.7, whereas a plain cast would put it in cell 0.
    const int i = static_cast<int>(std::floor(u));
    const int j = static_cast<int>(std::floor(v));
    float tu = u - std::floor(u);
    float tv = v - std::floor(v);
    // Smoothstep weights are flat at 0 and 1, so no crease shows along cell borders. With x = 50
    // and metres = 40, u is 1.25, the fraction 0.25 and the weight 0.0625 * 2.5 = 0.156.
    tu = tu * tu * (3.0f - 2.0f * tu);
    tv = tv * tv * (3.0f - 2.0f * tv);
    const float a = Hash(i, j, seed) + (Hash(i + 1, j, seed) - Hash(i, j, seed)) * tu;
    const float b = Hash(i, j + 1, seed) + (Hash(i + 1, j + 1, seed) - Hash(i, j + 1, seed)) * tu;
    return a + (b - a) * tv;
}

/// Geometry of one chunk while it grows.
class Batch {
public:
    Batch() : mMesh(std::make_shared<engine::render::Mesh>()) {}

    // The returned index counts within this batch's mesh and must not be used with another batch.
    uint32_t Add(const Vec3& p, const Vec3& n, const Vec2& uv, const Color& c) {
        mMesh->vertices.push_back(Vertex{p, n, uv, c});
        return static_cast<uint32_t>(mMesh->vertices.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) {
        mMesh->indices.insert(mMesh->indices.end(), {a, b, c});
    }
    /// A triangle of existing vertices, wound to face `facing`.
    void TriFacing(uint32_t a, uint32_t b, uint32_t c, const Vec3& facing) {
        const auto& v = mMesh->vertices;
        // The cross product points to the side from which a, b, c run counter-clockwise; if that
        // is away from `facing`, swapping two corners reverses the winding. A triangle edge-on to
        // `facing` keeps the order it was given.
        const Vec3 n = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
        if (glm::dot(n, facing) < 0.0f) {
            std::swap(b, c);
        }
        Tri(a, b, c);
    }
    /// A flat-shaded quad p0 p1 p2 p3 (in order round its edge) facing `facing`.
    void Quad(const Vec3 (&p)[4], const Vec2 (&uv)[4], const Color& c, const Vec3& facing) {
        // The normal comes from the first triangle, or from the second if the first has no area,
        // as when two neighbouring corners coincide. With neither usable there is nothing to draw,
        // and normalising a zero vector would give NaN, so the quad is dropped before any vertex
        // is added.
        Vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
        if (glm::length(n) < 1e-9f) {
            n = glm::cross(p[2] - p[0], p[3] - p[0]);
        }
        if (glm::length(n) < 1e-9f) {
            return;
        }
        n = glm::normalize(n);
        if (glm::dot(n, facing) < 0.0f) {
            n = -n;
        }
        // Four fresh vertices for each quad, never shared with a neighbour, keep the shared normal
        // flat across the face and the edges hard.
        uint32_t i[4];
        for (int k = 0; k < 4; ++k) {
            i[k] = Add(p[k], n, uv[k], c);
        }
        TriFacing(i[0], i[1], i[2], n);
        TriFacing(i[0], i[2], i[3], n);
    }
    /// A box with its bottom centre at `foot`, turned by `yaw` radians, world-scaled uv.
    void Box(const Vec3& foot, const Vec3& size, float yaw, const Color& c, float uvScale = 1.0f) {
        // The box's own x and z axes after turning. At yaw 0 they are +X and +Z; at a quarter turn
        // ax points to -Z and az to +X. Buildings and water use the same convention, so a yaw
        // means the same in each.
        const Vec3 ax(std::cos(yaw), 0.0f, -std::sin(yaw));
        const Vec3 az(std::sin(yaw), 0.0f, std::cos(yaw));
        const Vec3 hx = ax * (size.x * 0.5f);
        const Vec3 hz = az * (size.z * 0.5f);
        const Vec3 up(0.0f, size.y, 0.0f);
        const Vec3 b[4] = {foot - hx - hz, foot + hx - hz, foot + hx + hz, foot - hx + hz};
        // Each side runs from one bottom corner to the next, with the texture's u along the edge
        // and v up the height. Only the four sides and the top are built; the bottom stays open.
        for (int s = 0; s < 4; ++s) {
            const Vec3& a = b[s];
            const Vec3& d = b[(s + 1) % 4];
            const float len = glm::length(d - a) * uvScale;
            const Vec3 out = glm::normalize(glm::cross(d - a, Vec3(0, 1, 0)));
            Quad({a, d, d + up, a + up},
                 {{0, 0}, {len, 0}, {len, size.y * uvScale}, {0, size.y * uvScale}}, c, out);
        }
        Quad({b[0] + up, b[1] + up, b[2] + up, b[3] + up},
             {{0, 0},
              {size.x * uvScale, 0},
              {size.x * uvScale, size.z * uvScale},
              {0, size.z * uvScale}},
             c, Vec3(0, 1, 0));
    }
    /// An upright cylinder from `foot`, `segments` sides, no caps.
    void Cylinder(const Vec3& foot, float radius, float height, int segments, const Color& c) {
        // Vertices already in the batch come first, so every index below has to be offset by their
        // number.
        const uint32_t first = static_cast<uint32_t>(mMesh->vertices.size());
        // One more column than there are sides: the last repeats the first, closing the ring
        // without wrapping indices. Each column is a bottom vertex followed by its top vertex.
        for (int s = 0; s <= segments; ++s) {
            const float a =
                glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            const Vec3 n(std::cos(a), 0.0f, std::sin(a));
            Add(foot + n * radius, n, {0, 0}, c);
            Add(foot + n * radius + Vec3(0, height, 0), n, {0, 1}, c);
        }
        for (int s = 0; s < segments; ++s) {
            // a and a + 1 are the bottom and top of this column, a + 2 and a + 3 those of the
            // next. Neighbouring sides share columns, so the radial normals shade the tube as
            // round.
            const uint32_t a = first + 2 * static_cast<uint32_t>(s);
            const Vec3 n = mMesh->vertices[a].normal;
            TriFacing(a, a + 2, a + 1, n);
            TriFacing(a + 1, a + 2, a + 3, n);
        }
    }
    // An ellipsoid of rings + 1 rows from the top pole to the bottom, each of segments + 1
    // vertices with the seam column repeated. 4 rings and 7 segments give 5 * 8 = 40 vertices and
    // 4 * 7 * 2 = 56 triangles.
    void Blob(const Vec3& centre, const Vec3& radii, int rings, int segments, const Color& c) {
        const uint32_t first = static_cast<uint32_t>(mMesh->vertices.size());
        for (int r = 0; r <= rings; ++r) {
            const float phi = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
            for (int s = 0; s <= segments; ++s) {
                const float th =
                    glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
                // The direction on a unit sphere serves both as position, stretched by `radii`,
                // and as normal. With unequal radii the normal is therefore an approximation,
                // close enough for radii that differ little.
                const Vec3 n(std::sin(phi) * std::cos(th), std::cos(phi),
                             std::sin(phi) * std::sin(th));
                // Lighter on top, as if lit through the leaves.
                Add(centre + n * radii, n, {0, 0}, Scale(c, 0.8f + 0.3f * n.y));
            }
        }
        const auto row = static_cast<uint32_t>(segments + 1);
        for (int r = 0; r < rings; ++r) {
            for (int s = 0; s < segments; ++s) {
                const uint32_t a =
                    first + static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s);
                // The facing direction is taken from the centre through a vertex, which points
                // outwards on a closed convex shape. At the poles a whole row falls on one spot,
                // so one of the two triangles there has practically no area.
                const Vec3 n = mMesh->vertices[a].position - centre;
                TriFacing(a, a + row, a + 1, n);
                TriFacing(a + 1, a + row, a + row + 1,
                          mMesh->vertices[a + row + 1].position - centre);
            }
        }
    }

    std::shared_ptr<engine::render::Mesh>& Meshes() { return mMesh; }
    // Tests indices rather than vertices: a batch can be created by a mere lookup and then receive
    // no triangle.
    bool Empty() const { return mMesh->indices.empty(); }

private:
    std::shared_ptr<engine::render::Mesh> mMesh;
};

/// A centre line with its arc length and the sideways direction at each point.
struct Path {
    std::vector<Vec3> Points;
    std::vector<float> Arc;
    std::vector<Vec3> Right;  ///< unit, horizontal; scaled up at corners so offsets stay parallel

    // Needs at least two points, because the direction at the first point is read from the second.
    // Arc lengths include the climb, while directions are flattened, so offsets stay level across
    // a sloping road.
    explicit Path(std::vector<Vec3> points) : Points(std::move(points)) {
        const size_t n = Points.size();
        Arc.assign(n, 0.0f);
        Right.assign(n, Vec3(1, 0, 0));
        for (size_t i = 1; i < n; ++i) {
            Arc[i] = Arc[i - 1] + glm::length(Points[i] - Points[i - 1]);
        }
        // Two points on the same spot or one straight above the other have no horizontal
        // direction; +Z stands in so that no division by zero occurs.
        auto flatDir = [&](size_t a, size_t b) {
            Vec3 d = Points[b] - Points[a];
            d.y = 0.0f;
            const float len = glm::length(d);
            return len > 1e-6f ? d / len : Vec3(0, 0, 1);
        };
        for (size_t i = 0; i < n; ++i) {
            // At either end of the line the missing neighbour is replaced by the one segment there
            // is, so `in` and `out` agree and the end is cut square.
            const Vec3 in = flatDir(i == 0 ? 0 : i - 1, i == 0 ? 1 : i);
            const Vec3 out = flatDir(i + 1 < n ? i : i - 1, i + 1 < n ? i + 1 : i);
            // The bisector of the two segments' directions. On a full reversal they cancel out,
            // and the outgoing direction is taken instead.
            Vec3 t = in + out;
            t = glm::length(t) > 1e-6f ? glm::normalize(t) : out;
            // Right of a direction facing +Z is +X.
            Vec3 right(t.z, 0.0f, -t.x);
            const Vec3 outRight(out.z, 0.0f, -out.x);
            // Dividing by the cosine of half the turn keeps an offset edge at its full distance
            // from both segments. A right-angle turn gives 0.707, so the sideways vector grows to
            // 1.414. The floor of 0.5 limits the growth to twice, reached at a turn of 120
            // degrees; sharper corners come out narrower instead of spiking far outwards.
            const float miter = std::max(0.5f, glm::dot(right, outRight));
            Right[i] = right / miter;
        }
    }
    float Length() const { return Arc.empty() ? 0.0f : Arc.back(); }

    /// The point `s` metres along, with its sideways direction.
    std::pair<Vec3, Vec3> At(float s) const {
        // Positions beyond either end are pulled back to it. The search finds the first point past
        // `s`; at the very end there is none, so the index is clamped to stay on the last segment.
        // It must also be at least 1, since the segment is read from i - 1 to i.
        s = std::clamp(s, 0.0f, Length());
        size_t i = static_cast<size_t>(std::upper_bound(Arc.begin(), Arc.end(), s) - Arc.begin());
        i = std::clamp<size_t>(i, 1, Points.size() - 1);
        const float span = Arc[i] - Arc[i - 1];
        const float t = span > 1e-6f ? (s - Arc[i - 1]) / span : 0.0f;
        // Blended between the two points and deliberately left unnormalised: its length carries
        // the corner scaling, and an edge interpolated this way is straight between the points'
        // own offsets.
        Vec3 r = glm::mix(Right[i - 1], Right[i], t);
        return {glm::mix(Points[i - 1], Points[i], t), r};
    }
    /// The stations from s0 to s1: both ends and every point between.
    std::vector<float> Stations(float s0, float s1) const {
        std::vector<float> out{s0};
        for (float a : Arc) {
            // Points within 5 cm of either end are left out, as they would add sliver quads. For
            // arcs 0, 10, 20 and a range of 3 to 20 the result is 3, 10, 20.
            if (a > s0 + 0.05f && a < s1 - 0.05f) {
                out.push_back(a);
            }
        }
        out.push_back(s1);
        return out;
    }
};

/// Adds a band between two offsets across a path: a surface (a0 != a1, facing up or down)
/// or an upright face (a0 == a1) from lift y0 to y1, facing right (+1) or left (-1).
struct Band {
    float A0 = 0.0f, A1 = 0.0f;  ///< metres to the right of the centre line
    float Y0 = 0.0f, Y1 = 0.0f;  ///< metres above it
    // +1 and -1 are multiplied with the path's sideways vector, so their sign matters; 2 is merely
    // a marker for down.
    int Facing = 0;              ///< 0 up, 2 down, +1 right, -1 left
    float UvScale = 0.25f;       ///< texture repeats per metre
};

// Holds the working state of one build: the filter, the batches that are growing, and the junction
// layout that streets and junctions must agree on. It keeps a reference to the map, which has to
// outlive it.
class Mesher {
public:
    Mesher(const MapData& map, int tiles, const MapMeshFilter& filter)
        : mMap(map), mTiles(tiles), mFilter(filter) {
        mSize = map.Size();
        mTileSize = mSize / static_cast<float>(tiles);
    }

    // Runs the stages in the order their data needs. A build for ground shapes ends after the
    // terrain, so it contains no roads or objects. The rest can follow in any order once the
    // junction cuts are known.
    MapMeshes Build() {
        Terrain();
        if (mFilter.GroundShapes) {
            return Collect();
        }
        FindJunctionCuts();
        for (size_t i = 0; i < mMap.Roads.Streets.size(); ++i) {
            StreetMeshes(static_cast<int>(i));
        }
        for (size_t j = 0; j < mMap.Roads.Junctions.size(); ++j) {
            JunctionMeshes(static_cast<int>(j));
        }
        for (const MapBuilding& b : mMap.Buildings) {
            Building(b);
        }
        for (const MapTree& t : mMap.Trees) {
            Tree(t);
        }
        for (const MapLight& l : mMap.Lights) {
            Light(l);
        }
        for (const MapBarrier& b : mMap.Barriers) {
            Barrier(b);
        }
        for (const MapWater& w : mMap.Water) {
            Water(w);
        }
        return Collect();
    }

    // The map's key order makes the chunk order repeatable: by tile x, tile z, surface and then
    // detail. Batches without a triangle are skipped.
    MapMeshes Collect() {
        MapMeshes out;
        out.TilesPerSide = mTiles;
        out.TileSize = mTileSize;
        for (auto& [key, batch] : mBatches) {
            if (batch.Empty()) {
                continue;
            }
            batch.Meshes()->MarkChanged();
            out.Chunks.push_back(MapChunk{std::get<0>(key), std::get<1>(key), std::get<2>(key),
                                          std::get<3>(key), batch.Meshes()});
        }
        return out;
    }

private:
    using Key = std::tuple<int, int, MapSurface, MapDetail>;

    // The map is centred on the origin, hence the shift by half its size. For 1000 m and 10 tiles,
    // -500 falls in tile 0 and 499 in tile 9; 500 would give 10 and is clamped to 9, as is
    // anything built beyond the edge.
    int TileOf(float v) const {
        const int t = static_cast<int>(std::floor((v + mSize * 0.5f) / mTileSize));
        return std::clamp(t, 0, mTiles - 1);
    }
    bool WantsTile(int tx, int tz) const {
        // A negative TileX switches the tile filter off, whatever TileZ holds.
        return mFilter.TileX < 0 || (tx == mFilter.TileX && tz == mFilter.TileZ);
    }
    bool WantsDetail(MapDetail detail) const {
        return detail == MapDetail::Always ? mFilter.Always
               : detail == MapDetail::Near ? mFilter.Near
                                           : mFilter.Far;
    }
    bool Wants(float x, float z, MapDetail detail) const {
        return WantsDetail(detail) && WantsTile(TileOf(x), TileOf(z));
    }
    /// The batch for a piece at (x, z); pieces outside the filter go to a scrap batch.
    Batch& At(float x, float z, MapSurface surface, MapDetail detail) {
        if (!Wants(x, z, detail)) {
            // The scrap batch is emptied on every use so that it does not grow over a large map.
            // Indices into it are thus good just until the next filtered call, so a piece must be
            // completed within one reference before At is called again.
            mScrap.Meshes()->vertices.clear();
            mScrap.Meshes()->indices.clear();
            return mScrap;
        }
        // Creates the batch on first use. Insertions into a std::map do not move its other
        // elements, so a returned reference stays valid while further batches are added.
        return mBatches[Key{TileOf(x), TileOf(z), surface, detail}];
    }

    void Terrain() {
        const MapTerrain& t = mMap.Terrain;
        // Samples is the number of cells along a side, so the vertices run from 0 to Samples
        // inclusive.
        const int perTile = t.Samples / mTiles;
        const float half = mSize * 0.5f;
        // Central differences over two cells give the slope, and the vector (-dx, 2 * Cell, -dz)
        // is perpendicular to it. Heights are read from the whole terrain, not from the tile, so
        // both tiles at a border get the same normal and no seam shows. At the map's rim this asks
        // for samples one step outside the grid.
        auto normalAt = [&](int i, int j) {
            const float dx = t.SampleHeight(i + 1, j) - t.SampleHeight(i - 1, j);
            const float dz = t.SampleHeight(i, j + 1) - t.SampleHeight(i, j - 1);
            return glm::normalize(Vec3(-dx, 2.0f * t.Cell, -dz));
        };
        // Broad 40 m patches mixed with finer 9 m ones break up the repeating texture. n lies in
        // 0..1, so grass varies from 0.74 to 1.19 while paving stays between 0.9 and 1.05. World
        // coordinates make the pattern run on across tiles.
        auto tint = [&](float x, float z, GroundKind kind) {
            const float n = 0.65f * Noise(x, z, 40.0f, 5) + 0.35f * Noise(x, z, 9.0f, 9);
            const float shade = 0.74f + 0.45f * n;
            switch (kind) {
                case GroundKind::Grass:
                    return Color(shade, shade, shade * 0.9f, 1.0f);
                case GroundKind::Paved:
                    return Color(0.9f + 0.15f * n, 0.9f + 0.15f * n, 0.9f + 0.15f * n, 1.0f);
                default:
                    return Color(0.95f + 0.1f * n, 0.92f + 0.1f * n, 0.85f + 0.1f * n, 1.0f);
            }
        };
        // Ground shapes are built from the near terrain, so they need it even when the near detail
        // itself is switched off.
        const bool nearWanted = mFilter.Near || mFilter.GroundShapes;
        for (int tz = 0; tz < mTiles; ++tz) {
            for (int tx = 0; tx < mTiles; ++tx) {
                if (!WantsTile(tx, tz)) {
                    continue;
                }
                const int i0 = tx * perTile;
                const int j0 = tz * perTile;
                // The last tile takes the cells that do not divide evenly: 1000 cells over 16
                // tiles gives 62 each and 1000 - 930 = 70 for the last. Without this a strip along
                // the far edges would have no ground.
                const int i1 = tx == mTiles - 1 ? t.Samples : i0 + perTile;
                const int j1 = tz == mTiles - 1 ? t.Samples : j0 + perTile;
                const int w = i1 - i0 + 1;
                // Per kind, the vertex each sample of this tile already has.
                std::vector<int> index(static_cast<size_t>(w * (j1 - j0 + 1)) * 3, -1);
                // Returns the vertex of a sample, adding it on first request. The slot is kept per
                // kind because each kind has a batch of its own with its own numbering; a sample
                // on the border between grass and sand gets one vertex in each. `batch` must
                // therefore be the one that belongs to `kind`.
                auto vertex = [&](Batch& batch, int i, int j, GroundKind kind) {
                    int& slot = index[(static_cast<size_t>((j - j0) * w + (i - i0))) * 3 +
                                      static_cast<size_t>(kind)];
                    if (slot < 0) {
                        const float x = -half + static_cast<float>(i) * t.Cell;
                        const float z = -half + static_cast<float>(j) * t.Cell;
                        const Vec3 p(x, t.SampleHeight(i, j), z);
                        slot = static_cast<int>(
                            mFilter.GroundShapes
                                ? batch.Add(p, Vec3(0, 1, 0), Vec2(0.0f), Color::White())
                                : batch.Add(p, normalAt(i, j), Vec2(x, z) / 5.0f,
                                            tint(x, z, kind)));
                    }
                    return static_cast<uint32_t>(slot);
                };
                for (int j = j0; j < j1 && nearWanted; ++j) {
                    for (int i = i0; i < i1; ++i) {
                        // The kind of a cell is that of its lower corner sample, and all four
                        // corners are then tinted as that kind.
                        const GroundKind kind = t.SampleKind(i, j);
                        const MapSurface surface = kind == GroundKind::Paved  ? MapSurface::Paved
                                                   : kind == GroundKind::Sand ? MapSurface::Sand
                                                                              : MapSurface::Grass;
                        Batch& batch = mBatches[Key{tx, tz, surface, MapDetail::Near}];
                        const uint32_t a = vertex(batch, i, j, kind);
                        const uint32_t b = vertex(batch, i + 1, j, kind);
                        const uint32_t c = vertex(batch, i, j + 1, kind);
                        const uint32_t d = vertex(batch, i + 1, j + 1, kind);
                        // Both triangles share the diagonal from b to c. Since every cell is split
                        // the same way, neighbouring cells need no special handling.
                        batch.TriFacing(a, b, c, Vec3(0, 1, 0));
                        batch.TriFacing(b, d, c, Vec3(0, 1, 0));
                    }
                }
                if (mFilter.Far && !mFilter.GroundShapes) {
                    FarTerrain(tx, tz, i0, j0, i1, j1, tint);
                }
            }
        }
    }

    template <class Tint>
    void FarTerrain(int tx, int tz, int i0, int j0, int i1, int j1, Tint& tint) {
        // Takes one sample in four and puts all kinds of ground into a single surface per tile, so
        // colour has to come from the vertices instead of from separate textures.
        const MapTerrain& t = mMap.Terrain;
        constexpr int kStep = 4;
        const float half = mSize * 0.5f;
        Batch& batch = mBatches[Key{tx, tz, MapSurface::FarGround, MapDetail::Far}];
        // Rounded up, so a remainder gets a narrower last column. A tile 62 cells wide has 17
        // columns: the last would fall on 64 and is clamped to 62, which keeps the sheet reaching
        // exactly to the tile's border.
        const int cols = (i1 - i0 + kStep - 1) / kStep + 1;
        const int rows = (j1 - j0 + kStep - 1) / kStep + 1;
        const uint32_t first = static_cast<uint32_t>(batch.Meshes()->vertices.size());
        // Indexed by the numeric value of the ground kind, so the order has to follow that
        // enumeration.
        const Color kindColour[3] = {Rgb(0x5E7A3A), Rgb(0x8C8A84), Rgb(0xC9B98E)};
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const int i = std::min(i0 + c * kStep, i1);
                const int j = std::min(j0 + r * kStep, j1);
                const float x = -half + static_cast<float>(i) * t.Cell;
                const float z = -half + static_cast<float>(j) * t.Cell;
                const GroundKind kind = t.SampleKind(i, j);
                const Color base = kindColour[static_cast<int>(kind)];
                const Color shade = tint(x, z, kind);
                // The slope is measured over the coarse step to match the coarse triangles, with
                // the vertical part of the normal scaled by the same kStep.
                const float dx = t.SampleHeight(i + kStep, j) - t.SampleHeight(i - kStep, j);
                const float dz = t.SampleHeight(i, j + kStep) - t.SampleHeight(i, j - kStep);
                // A coarse triangle spanning a hollow passes above the true ground in it; lowering
                // the sheet by 0.3 m gives roads lying there that much room before it would cover
                // them.
                batch.Add(Vec3(x, t.SampleHeight(i, j) - 0.3f, z),
                          glm::normalize(Vec3(-dx, 2.0f * t.Cell * kStep, -dz)), Vec2(0.0f),
                          Color(base.r * shade.r, base.g * shade.g, base.b * shade.b, 1.0f));
            }
        }
        for (int r = 0; r + 1 < rows; ++r) {
            for (int c = 0; c + 1 < cols; ++c) {
                const uint32_t a = first + static_cast<uint32_t>(r * cols + c);
                batch.TriFacing(a, a + 1, a + static_cast<uint32_t>(cols), Vec3(0, 1, 0));
                batch.TriFacing(a + 1, a + static_cast<uint32_t>(cols) + 1,
                                a + static_cast<uint32_t>(cols), Vec3(0, 1, 0));
            }
        }
    }

    /// How far each street stops short of each of its junctions, so that the junction's
    /// own surface joins them without overlap.
    void FindJunctionCuts() {
        const RoadGraph& g = mMap.Roads;
        // Zero is the right value for ends that are not cut, namely those on the map's edge and at
        // dead ends, and the loop below leaves them alone.
        mCutFrom.assign(g.Streets.size(), 0.0f);
        mCutTo.assign(g.Streets.size(), 0.0f);
        mEnds.assign(g.Junctions.size(), {});
        for (size_t s = 0; s < g.Streets.size(); ++s) {
            const RoadGraph::Street& st = g.Streets[s];
            // Registers each street at both of its junctions. A street that returns to its
            // starting junction appears there twice, once for each end.
            mEnds[static_cast<size_t>(st.From)].push_back({static_cast<int>(s), true});
            mEnds[static_cast<size_t>(st.To)].push_back({static_cast<int>(s), false});
        }
        mJunctionRadius.assign(g.Junctions.size(), 0.0f);
        for (size_t j = 0; j < g.Junctions.size(); ++j) {
            auto& ends = mEnds[j];
            if (g.Junctions[j].OnEdge || ends.size() < 2) {
                continue;
            }
            std::vector<float> angles;
            float widest = 0.0f;
            for (const End& e : ends) {
                const Vec3 d = EndDirection(e);
                angles.push_back(std::atan2(d.z, d.x));
                const RoadGraph::Street& st = g.Streets[static_cast<size_t>(e.Street)];
                // The widest street sets the size for the whole junction, so one distance fits all
                // of its arms.
                widest = std::max(widest, StreetHalfWidth(st) + StreetPavementWidth(st));
            }
            std::sort(angles.begin(), angles.end());
            // The gap across the -pi/pi seam, then the gaps between neighbours.
            float narrowest = glm::two_pi<float>();
            for (size_t k = 0; k < angles.size(); ++k) {
                // After the last angle comes the first one again, a full turn later. For angles
                // -3.0 and 3.0 the gaps are 6.0 and 0.28, and the second would be missed without
                // the wrap.
                const float next =
                    k + 1 < angles.size() ? angles[k + 1] : angles[0] + glm::two_pi<float>();
                narrowest = std::min(narrowest, next - angles[k]);
            }
            // Two arms of half width w at an angle g part at a distance of w / tan(g / 2) from the
            // centre. For w = 8 that is 8 m at 90 degrees and 13.9 m at 60. The floor of 0.2 keeps
            // the divisor away from zero when arms nearly coincide, and the cap of 3.0 keeps the
            // tangent away from its pole when they lie opposite.
            narrowest = std::max(narrowest, 0.2f);
            float radius = widest / std::tan(std::min(narrowest, 3.0f) * 0.5f);
            // At least the widest half width, so arms in line still leave a proper junction, and
            // at most 45 m, so a shallow fork does not swallow whole streets.
            radius = std::clamp(radius, widest, 45.0f);
            mJunctionRadius[j] = radius;
            for (const End& e : ends) {
                const RoadGraph::Street& st = g.Streets[static_cast<size_t>(e.Street)];
                const float length = Path(st.CentreLine).Length();
                // A street may lose up to 40 percent at each end, which leaves a fifth of it
                // standing between two large junctions. A 30 m street facing a radius of 14 m is
                // cut by 12 m.
                const float cut = std::min(radius, 0.4f * length);
                (e.AtFrom ? mCutFrom : mCutTo)[static_cast<size_t>(e.Street)] = cut;
            }
        }
    }

    // One arm of a junction: the street's index, and whether the street's first point (true) or
    // its last is the one at the junction.
    struct End {
        int Street;
        bool AtFrom;
    };

    /// Direction the street leaves the junction in, horizontal.
    Vec3 EndDirection(const End& e) const {
        const auto& line = mMap.Roads.Streets[static_cast<size_t>(e.Street)].CentreLine;
        Vec3 a = e.AtFrom ? line[0] : line[line.size() - 1];
        // A few metres in, so that a short kink at the very end does not decide.
        Vec3 b = a;
        float travelled = 0.0f;
        // Walks inwards point by point until 8 m are covered or the line ends. Whole segments are
        // taken, so on a street of two points the far end decides.
        for (size_t k = 1; k < line.size() && travelled < 8.0f; ++k) {
            const Vec3 next = e.AtFrom ? line[k] : line[line.size() - 1 - k];
            travelled += glm::length(next - b);
            b = next;
        }
        Vec3 d = b - a;
        d.y = 0.0f;
        return glm::length(d) > 1e-6f ? glm::normalize(d) : Vec3(0, 0, 1);
    }

    void AddBand(const Path& path, float s0, float s1, const Band& band, MapSurface surface,
                 MapDetail detail, const Color& colour) {
        // Spans shorter than a centimetre, including reversed ones, are dropped, so callers may
        // pass a range that has been cut away entirely.
        if (s1 - s0 < 0.01f || !WantsDetail(detail)) {
            return;
        }
        // Far bands use the fixed tolerance; other details keep every station unless the filter
        // asks for simplified bands with a tolerance of its own.
        AddBandAt(path,
                  detail == MapDetail::Far ? FarStations(path, s0, s1, kFarTolerance)
                  : mFilter.SimplifiedBands > 0.0f
                      ? FarStations(path, s0, s1, mFilter.SimplifiedBands)
                      : path.Stations(s0, s1),
                  band, surface, detail, colour);
    }

    /// The stations from s0 to s1 that a far band needs: those a straight line between its
    /// neighbours would miss by more than `tolerance` metres, and around a tile's edge every
    /// one, so that a far piece meets the near pieces of the tile beside it exactly.
    std::vector<float> FarStations(const Path& path, float s0, float s1, float tolerance) const {
        const std::vector<float> all = path.Stations(s0, s1);
        const size_t n = all.size();
        // With just the two ends there is nothing to drop.
        if (n < 3) {
            return all;
        }
        std::vector<Vec3> p(n);
        for (size_t k = 0; k < n; ++k) {
            p[k] = path.At(all[k]).first;
        }
        auto crosses = [&](size_t a, size_t b) {
            return TileOf(p[a].x) != TileOf(p[b].x) || TileOf(p[a].z) != TileOf(p[b].z);
        };
        std::vector<bool> keep(n);
        for (size_t k = 0; k < n; ++k) {
            // Both stations beside a tile crossing are kept, as well as the two ends. The test for
            // the first and last station comes first because it also stops the lambda from reading
            // outside the array.
            keep[k] = k == 0 || k + 1 == n || crosses(k - 1, k) || crosses(k, k + 1);
        }
        // Spans between kept stations that still have to be checked. The last station is kept, so
        // the final span is closed as well.
        std::vector<std::pair<size_t, size_t>> spans;
        for (size_t a = 0, b = 1; b < n; ++b) {
            if (keep[b]) {
                spans.emplace_back(a, b);
                a = b;
            }
        }
        // Splits each span at the station farthest from its chord until none strays by more than
        // the tolerance. With 0.25 m, a station 0.3 m off is kept and one 0.2 m off is dropped.
        // Each split falls strictly inside its span, so the spans shrink and the loop ends.
        while (!spans.empty()) {
            const auto [i, j] = spans.back();
            spans.pop_back();
            float worst = tolerance;
            size_t at = i;
            for (size_t k = i + 1; k < j; ++k) {
                const float d = DistanceToSegment(p[k], p[i], p[j]);
                if (d > worst) {
                    worst = d;
                    at = k;
                }
            }
            if (at != i) {
                keep[at] = true;
                spans.emplace_back(i, at);
                spans.emplace_back(at, j);
            }
        }
        std::vector<float> out;
        for (size_t k = 0; k < n; ++k) {
            if (keep[k]) {
                out.push_back(all[k]);
            }
        }
        return out;
    }

    // The projection is clamped to the segment, so beyond either end the distance is measured to
    // that end. If a and b coincide, the distance to that point is returned.
    static float DistanceToSegment(const Vec3& q, const Vec3& a, const Vec3& b) {
        const Vec3 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0.0f ? std::clamp(glm::dot(q - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        return glm::length(q - (a + ab * t));
    }

    void AddBandAt(const Path& path, const std::vector<float>& st, const Band& band,
                   MapSurface surface, MapDetail detail, const Color& colour) {
        // Each pair of stations becomes one quad, filed under the tile of its midpoint.
        // Neighbouring quads compute their common edge from the same station and so meet without a
        // gap, even when they end up in different chunks.
        for (size_t k = 0; k + 1 < st.size(); ++k) {
            const auto [p0, r0] = path.At(st[k]);
            const auto [p1, r1] = path.At(st[k + 1]);
            if (!Wants(0.5f * (p0.x + p1.x), 0.5f * (p0.z + p1.z), detail)) {
                continue;
            }
            const Vec3 q[4] = {
                p0 + r0 * band.A0 + Vec3(0, band.Y0, 0), p1 + r1 * band.A0 + Vec3(0, band.Y0, 0),
                p1 + r1 * band.A1 + Vec3(0, band.Y1, 0), p0 + r0 * band.A1 + Vec3(0, band.Y1, 0)};
            // A flat band has its texture run across its width; an upright one has no width, so
            // the height takes that place. Otherwise the texture would be smeared along a single
            // column.
            const float across = band.A0 != band.A1 ? band.A1 - band.A0 : band.Y1 - band.Y0;
            const float u = band.UvScale;
            const Vec2 uv[4] = {{band.A0 * u, st[k] * u},
                                {band.A0 * u, st[k + 1] * u},
                                {(band.A0 + across) * u, st[k + 1] * u},
                                {(band.A0 + across) * u, st[k] * u}};
            Vec3 facing(0, 1, 0);
            if (band.Facing == 2) {
                facing = Vec3(0, -1, 0);
            } else if (band.Facing != 0) {
                facing = r0 * static_cast<float>(band.Facing);
            }
            const Vec3 mid = (p0 + p1) * 0.5f;
            At(mid.x, mid.z, surface, detail).Quad(q, uv, colour, facing);
        }
    }

    /// Height of the street above the ground below its centre at `s`.
    float Clearance(const Path& path, float s) const {
        // Negative where the street lies below the terrain.
        const Vec3 p = path.At(s).first;
        return p.y - mMap.Terrain.HeightAt(p.x, p.z);
    }

    /// Whether anything within `margin` of the line can fall in the filter's tile.
    bool TouchesFilter(const std::vector<Vec3>& line, float margin) const {
        if (mFilter.TileX < 0) {
            return true;
        }
        // The tile's square grown by `margin` on every side. The corner has already moved out by
        // one margin, so the opposite corner needs two.
        const float x0 = -mSize * 0.5f + mTileSize * static_cast<float>(mFilter.TileX) - margin;
        const float z0 = -mSize * 0.5f + mTileSize * static_cast<float>(mFilter.TileZ) - margin;
        const float x1 = x0 + mTileSize + 2.0f * margin;
        const float z1 = z0 + mTileSize + 2.0f * margin;
        for (const Vec3& p : line) {
            if (p.x >= x0 && p.x <= x1 && p.z >= z0 && p.z <= z1) {
                return true;
            }
        }
        return false;
    }

    void StreetMeshes(int index) {
        const RoadGraph::Street& st = mMap.Roads.Streets[static_cast<size_t>(index)];
        // An early way out that saves building the whole path; each piece is still filtered by its
        // own tile later.
        if (!TouchesFilter(st.CentreLine, 20.0f)) {
            return;
        }
        // A street running off the map's edge reaches a little beyond it, so the seam to
        // its continuation on the far side is covered from both sides: across its whole
        // width, which for a street meeting the edge aslant takes more than half a metre.
        std::vector<Vec3> course = st.CentreLine;
        // Extends the end along its last segment, keeping the slope. A street of 8 m half width
        // meeting the edge squarely gains 0.5 m; at 45 degrees it gains 0.5 + 8 = 8.5 m, which is
        // what its outer corner needs to reach the edge.
        auto beyondEdge = [&](const Vec3& end, const Vec3& inside) {
            Vec3 d = end - inside;
            d.y = 0.0f;
            const float len = glm::length(d);
            if (len < 1e-6f) {
                return end;
            }
            d /= len;
            // True when the end lies nearer to an edge of constant x, so that x is the direction
            // leading off the map.
            const bool onX =
                std::abs(std::abs(end.x) - mSize * 0.5f) < std::abs(std::abs(end.z) - mSize * 0.5f);
            // The floor of 0.2 limits the extension for a street running almost parallel to the
            // edge, where the division would otherwise grow without bound.
            const float across = std::max(std::abs(onX ? d.x : d.z), 0.2f);
            const float along = std::sqrt(std::max(0.0f, 1.0f - across * across));
            const float reach =
                0.5f + (StreetHalfWidth(st) + StreetPavementWidth(st)) * along / across;
            return end + (end - inside) * (reach / len);
        };
        if (mMap.Roads.Junctions[static_cast<size_t>(st.From)].OnEdge) {
            course.insert(course.begin(), beyondEdge(course[0], course[1]));
        }
        if (mMap.Roads.Junctions[static_cast<size_t>(st.To)].OnEdge) {
            course.push_back(beyondEdge(course.back(), course[course.size() - 2]));
        }
        const Path path(course);
        // Cuts were measured on the centre line without the extension, yet they still fit: an end
        // on the map's edge has a cut of zero, and the opposite cut is counted back from the
        // path's end.
        const float s0 = mCutFrom[static_cast<size_t>(index)];
        const float s1 = path.Length() - mCutTo[static_cast<size_t>(index)];
        if (s1 - s0 < 0.1f) {
            return;
        }
        const float hw = StreetHalfWidth(st);
        const float pw = StreetPavementWidth(st);
        const Color white = Rgb(0xEEEEE8);

        AddBand(path, s0, s1, {-hw, hw, 0.0f, 0.0f, 0, 0.2f}, MapSurface::Asphalt,
                MapDetail::Always, Color::White());

        // Paint: edge lines, the line between the two directions, and dashes between lanes
        // of one direction.
        const float lanes = static_cast<float>(st.LanesForward + st.LanesBackward);
        const float w = lanes * st.LaneWidth;
        // Adds one line of paint at an offset from the centre. Dashes are 3 m long and start every
        // 9 m, the first 2 m in; one that would not end before s1 is left out. On a stretch from 0
        // to 30 they begin at 2, 11 and 20.
        auto line = [&](float at, float width, bool dashed) {
            const Band band{
                at - width * 0.5f, at + width * 0.5f, kMarkingLift, kMarkingLift, 0, 1.0f};
            if (!dashed) {
                AddBand(path, s0, s1, band, MapSurface::Marking, MapDetail::Near, white);
                return;
            }
            for (float a = s0 + 2.0f; a + 3.0f < s1; a += 9.0f) {
                AddBand(path, a, a + 3.0f, band, MapSurface::Marking, MapDetail::Near, white);
            }
        };
        line(-w * 0.5f + 0.1f, 0.15f, false);
        line(w * 0.5f - 0.1f, 0.15f, false);
        // Backward lanes lie on the left of the centre line and forward lanes on the right. With
        // one backward and two forward lanes of 3.5 m, w is 10.5 and the divider lies at -1.75,
        // with a lane line at +1.75.
        const float divider = -w * 0.5f + static_cast<float>(st.LanesBackward) * st.LaneWidth;
        // A one-way street has no opposing traffic to divide. From four lanes up the divider is a
        // solid double line, below that a dashed single one.
        if (st.LanesForward > 0 && st.LanesBackward > 0) {
            if (st.LanesForward + st.LanesBackward >= 4) {
                line(divider - 0.15f, 0.12f, false);
                line(divider + 0.15f, 0.12f, false);
            } else {
                line(divider, 0.15f, true);
            }
        }
        for (int k = 1; k < st.LanesForward; ++k) {
            line(divider + static_cast<float>(k) * st.LaneWidth, 0.13f, true);
        }
        for (int k = 1; k < st.LanesBackward; ++k) {
            line(divider - static_cast<float>(k) * st.LaneWidth, 0.13f, true);
        }

        // Along the edges: kerb, pavement and the face down to the ground, or for a deck
        // high above the ground its thickness and underside.
        const Color concrete = Rgb(0xB8B5AE);
        // Both sides are mirrored by the sign of `side`. The kerb faces the carriageway, hence the
        // negated direction, while the side face of the deck looks away from the road.
        for (float side : {-1.0f, 1.0f}) {
            const auto facingOut = static_cast<int>(side);
            const float outer = hw + pw;
            if (pw > 0.0f) {
                AddBand(path, s0, s1, {side * hw, side * hw, 0.0f, kKerbHeight, -facingOut, 1.0f},
                        MapSurface::Kerb, MapDetail::Always, concrete);
                AddBand(path, s0, s1,
                        {side < 0 ? -outer : hw, side < 0 ? -hw : outer, kKerbHeight, kKerbHeight,
                         0, 0.5f},
                        MapSurface::Pavement, MapDetail::Always, Color::White());
            }
            // The side face has to begin where the outermost surface ends: at kerb height beside a
            // pavement, at road level without one. Otherwise a slit would stay open along the
            // edge.
            const float top = pw > 0.0f ? kKerbHeight : 0.0f;
            AddBand(path, s0, s1, {side * outer, side * outer, top, -kDeckDepth, facingOut, 0.5f},
                    MapSurface::Concrete, MapDetail::Always, concrete);
        }
        // The underside where the road is high enough to be seen from below, and pillars.
        const float outer = hw + pw;
        float nextPillar = s0 + 12.0f;
        for (float a = s0; a < s1; a += 6.0f) {
            const float b = std::min(a + 6.0f, s1);
            // A 6 m piece is covered when either of its ends is high enough, so the underside
            // reaches slightly into the embankment and does not stop in the open.
            if (Clearance(path, a) > kElevatedClearance ||
                Clearance(path, b) > kElevatedClearance) {
                AddBand(path, a, b, {-outer, outer, -kDeckDepth, -kDeckDepth, 2, 0.25f},
                        MapSurface::Concrete, MapDetail::Always, Scale(concrete, 0.8f));
            }
        }
        // Pillars stand every 32 m, starting 12 m in and keeping 6 m clear of the far end. A
        // stretch from 0 to 100 gets candidates at 12, 44 and 76.
        for (; nextPillar < s1 - 6.0f; nextPillar += 32.0f) {
            const auto [p, r] = path.At(nextPillar);
            if ((!Wants(p.x, p.z, MapDetail::Always) && !Wants(p.x, p.z, MapDetail::Far)) ||
                Clearance(path, nextPillar) < kElevatedClearance + 1.0f) {
                continue;
            }
            const float ground = mMap.Terrain.HeightAt(p.x, p.z);
            // No pillar where the ground lies more than 12 m under the water level, nor where it
            // would stand on a road passing below.
            if (ground < mMap.WaterLevel - 12.0f || NearOtherRoad(p, index)) {
                continue;
            }
            const float yaw = std::atan2(r.x, r.z);
            // The foot goes 1 m into the ground so that a slope does not expose it. The height
            // adds up so that the top ends at p.y - kDeckDepth, exactly on the underside.
            for (const MapDetail detail : {MapDetail::Always, MapDetail::Far}) {
                At(p.x, p.z, MapSurface::Concrete, detail)
                    .Box(Vec3(p.x, ground - 1.0f, p.z),
                         Vec3(std::min(2.0f * outer - 2.0f, 6.0f), p.y - kDeckDepth - ground + 1.0f,
                              1.6f),
                         yaw, concrete, 0.5f);
            }
        }
        if (mFilter.Far) {
            FarStreet(path, s0, s1, hw, pw, concrete);
        }
    }

    /// The street as it is seen from afar: asphalt and pavements flush in one sheet, no
    /// kerbs or paint, and the deck's sides and underside only where it stands clear of the
    /// ground, each on fewer stations.
    void FarStreet(const Path& path, float s0, float s1, float hw, float pw,
                   const Color& concrete) {
        // No kerb here, so pavement and asphalt meet at the same height and the side faces begin
        // at road level instead of on top of a pavement.
        const float outer = hw + pw;
        AddBand(path, s0, s1, {-hw, hw, 0.0f, 0.0f, 0, 0.2f}, MapSurface::Asphalt, MapDetail::Far,
                Color::White());
        if (pw > 0.0f) {
            AddBand(path, s0, s1, {-outer, -hw, 0.0f, 0.0f, 0, 0.5f}, MapSurface::Pavement,
                    MapDetail::Far, Color::White());
            AddBand(path, s0, s1, {hw, outer, 0.0f, 0.0f, 0, 0.5f}, MapSurface::Pavement,
                    MapDetail::Far, Color::White());
        }
        // On or near the ground the sides are a sliver; on an embankment or a deck they show.
        for (const auto& [a, b] : RaisedSpans(path, s0, s1, 0.5f)) {
            for (const float side : {-1.0f, 1.0f}) {
                const auto facingOut = static_cast<int>(side);
                AddBand(path, a, b,
                        {side * outer, side * outer, 0.0f, -kDeckDepth, facingOut, 0.5f},
                        MapSurface::Concrete, MapDetail::Far, concrete);
            }
        }
        for (const auto& [a, b] : RaisedSpans(path, s0, s1, kElevatedClearance)) {
            AddBand(path, a, b, {-outer, outer, -kDeckDepth, -kDeckDepth, 2, 0.25f},
                    MapSurface::Concrete, MapDetail::Far, Scale(concrete, 0.8f));
        }
    }

    /// The stretches from s0 to s1 where the street stands more than `clearance` metres
    /// above the ground, judged every 6 m as the near underside is.
    std::vector<std::pair<float, float>> RaisedSpans(const Path& path, float s0, float s1,
                                                     float clearance) const {
        std::vector<std::pair<float, float>> spans;
        for (float a = s0; a < s1; a += 6.0f) {
            const float b = std::min(a + 6.0f, s1);
            if (Clearance(path, a) <= clearance && Clearance(path, b) <= clearance) {
                continue;
            }
            // A piece starting where the last one ended extends it. Pieces 6..12 and 12..18 thus
            // become one span 6..18, while a gap in between starts a new one.
            if (!spans.empty() && spans.back().second >= a) {
                spans.back().second = b;
            } else {
                spans.emplace_back(a, b);
            }
        }
        return spans;
    }

    /// Whether a pillar at `p` would stand on another street.
    bool NearOtherRoad(const Vec3& p, int self) const {
        for (size_t s = 0; s < mMap.Roads.Streets.size(); ++s) {
            // A street would report itself as an obstacle, since its own line runs right above the
            // pillar.
            if (static_cast<int>(s) == self) {
                continue;
            }
            const RoadGraph::Street& st = mMap.Roads.Streets[s];
            // The other road's full width with pavements, plus 2 m of clearance for the pillar's
            // own thickness.
            const float reach = StreetHalfWidth(st) + StreetPavementWidth(st) + 2.0f;
            const auto& line = st.CentreLine;
            for (size_t k = 0; k + 1 < line.size(); ++k) {
                const Vec2 a(line[k].x, line[k].z);
                const Vec2 b(line[k + 1].x, line[k + 1].z);
                const Vec2 q(p.x, p.z);
                const Vec2 ab = b - a;
                const float len2 = glm::dot(ab, ab);
                const float t =
                    len2 > 0.0f ? std::clamp(glm::dot(q - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
                // Distance is measured on the plan. A road counts when it lies more than 2 m below
                // the deck here; one running alongside at the same height does not prevent the
                // pillar.
                if (glm::length(q - (a + ab * t)) < reach && line[k].y < p.y - 2.0f) {
                    return true;
                }
            }
        }
        return false;
    }

    /// How much a street's line matters where streets meet: the one that goes on through.
    static constexpr int kHighwayRank = 3;
    // Kinds not named here rank as ordinary streets, above ramps. ThroughRoad acts on the highway
    // rank alone, so the lower ranks matter there just in being beaten by it.
    static int Rank(const RoadGraph::Street& st) {
        return st.Kind == "highway"  ? kHighwayRank
               : st.Kind == "avenue" ? 2
               : st.Kind == "ramp"   ? 0
                                     : 1;
    }

    /// The fan is flat between its centre and the streets' ends, so where a street that
    /// falls away steeply (a ramp down from a raised road) leaves at a shallow angle, it
    /// would tilt the road going on through with it. That road keeps its own surface across
    /// the junction, a hair above the fan: a wheel riding it never notices the junction.
    void ThroughRoad(const std::vector<End>& ends, MapDetail detail) {
        const RoadGraph& g = mMap.Roads;
        // Collects the ends of the highest rank in one pass: a higher rank discards what was
        // gathered before. The pointers refer to the caller's vector, which must stay unchanged
        // meanwhile.
        int top = -1;
        std::vector<const End*> through;
        for (const End& e : ends) {
            const int rank = Rank(g.Streets[static_cast<size_t>(e.Street)]);
            if (rank > top) {
                top = rank;
                through.clear();
            }
            if (rank == top) {
                through.push_back(&e);
            }
        }
        // Only a raised road: elsewhere the streets that cross it climb and fall with the
        // fan, and its band's edges would be steps across their lanes.
        if (top < kHighwayRank || through.size() != 2 ||
            glm::dot(EndDirection(*through[0]), EndDirection(*through[1])) >
                std::cos(glm::radians(120.0f))) {
            return;
        }
        for (const End* e : through) {
            const RoadGraph::Street& st = g.Streets[static_cast<size_t>(e->Street)];
            const Path path(st.CentreLine);
            const float cut = e->AtFrom ? mCutFrom[static_cast<size_t>(e->Street)]
                                        : mCutTo[static_cast<size_t>(e->Street)];
            // Covers the part of the street that was cut away: from its start up to the cut, or
            // from the cut to its end. The band therefore takes over exactly where the street's
            // own asphalt stops.
            const float s0 = e->AtFrom ? 0.0f : path.Length() - cut;
            const float hw = StreetHalfWidth(st);
            AddBand(path, s0, s0 + cut, {-hw, hw, kThroughLift, kThroughLift, 0, 0.2f},
                    MapSurface::Asphalt, detail, Color::White());
        }
    }

    void JunctionMeshes(int index) {
        const RoadGraph& g = mMap.Roads;
        const RoadGraph::Junction& junction = g.Junctions[static_cast<size_t>(index)];
        auto ends = mEnds[static_cast<size_t>(index)];
        const bool always = Wants(junction.Position.x, junction.Position.z, MapDetail::Always);
        const bool far = Wants(junction.Position.x, junction.Position.z, MapDetail::Far);
        // Junctions on the map's edge and dead ends have no cut, so their streets already reach
        // all the way and need no surface here.
        if (junction.OnEdge || ends.size() < 2 || (!always && !far)) {
            return;
        }
        // One surface fanned from the centre, where every street's centre line starts, out
        // to where each street's band begins. Between two neighbouring streets its edge runs
        // straight across the corner, except where their own edges bulge out past that line
        // (a curving street, a shallow fork): there it follows them, so that nothing a
        // street's width covers is missing from the junction.
        struct Corner {
            float Angle;
            std::vector<Vec3> Right, Left;  ///< edges from the centre out, looking outward
            Vec3 OutRight;                  ///< sideways where the street leaves, as its band
            float Pw;
        };
        std::vector<Corner> corners;
        for (const End& e : ends) {
            const RoadGraph::Street& st = g.Streets[static_cast<size_t>(e.Street)];
            const Path path(st.CentreLine);
            const float length = path.Length();
            const float cut = e.AtFrom ? mCutFrom[static_cast<size_t>(e.Street)]
                                       : mCutTo[static_cast<size_t>(e.Street)];
            // The band's own stations and sideways vectors, so that the edges meet it exactly.
            std::vector<float> stations =
                e.AtFrom ? path.Stations(0.0f, cut) : path.Stations(length - cut, length);
            // Stations are turned round for a street that ends here, so that both edge lists run
            // from the centre outwards.
            if (!e.AtFrom) {
                std::reverse(stations.begin(), stations.end());
            }
            const float hw = StreetHalfWidth(st);
            const Vec3 d = EndDirection(e);
            Corner c{std::atan2(d.z, d.x), {}, {}, Vec3(0.0f), StreetPavementWidth(st)};
            for (float at : stations) {
                const auto [p, r] = path.At(at);
                // The path's sideways vector points right along the street; seen from the junction
                // a street ending here runs the other way, so left and right swap.
                const Vec3 outward = e.AtFrom ? r : -r;
                c.Right.push_back(p + outward * hw);
                c.Left.push_back(p - outward * hw);
                // Overwritten at each station, so the value left at the end belongs to the cut,
                // where the street's pavement begins.
                c.OutRight = outward;
            }
            corners.push_back(std::move(c));
        }
        std::sort(corners.begin(), corners.end(),
                  [](const Corner& a, const Corner& b) { return a.Angle < b.Angle; });
        const Vec3 centre = junction.Position;
        // Twice the signed area of the triangle a, b, q on the plan. The sign tells the side of
        // the line, and dividing by the length of a-b gives the distance from it.
        auto side = [](const Vec3& a, const Vec3& b, const Vec3& q) {
            return (b.x - a.x) * (q.z - a.z) - (b.z - a.z) * (q.x - a.x);
        };
        // The angle grows from +X toward +Z, so going round by angle each street is met at
        // its right edge (looking out along it) first and its left edge second.
        std::vector<Vec3> ring;
        for (size_t k = 0; k < corners.size(); ++k) {
            const Corner& a = corners[k];
            // The wrap closes the ring from the last street back to the first. With two streets
            // the pair is visited twice, once for each side of the road.
            const Corner& b = corners[(k + 1) % corners.size()];
            ring.push_back(a.Right.back());
            ring.push_back(a.Left.back());
            const Vec3& pa = a.Left.back();
            const Vec3& pb = b.Right.back();
            const float inside = side(pa, pb, centre);
            const Vec2 chord(pb.x - pa.x, pb.z - pa.z);
            const float chordLength = glm::length(chord);
            // Counter-clockwise from the ring so far, short of where the next street leaves:
            // the ring stays in order round the centre, so the fan never folds over itself.
            auto turn = [&](const Vec3& q) {
                const float t = std::atan2(q.z - centre.z, q.x - centre.x);
                const float r = std::atan2(ring.back().z - centre.z, ring.back().x - centre.x);
                // Both angles lie between -pi and pi, so adding two full turns makes the
                // difference positive before the remainder is taken. From 3.0 to -3.0 the result
                // is 0.28, a small step ahead and not a large one back.
                return std::fmod(t - r + 2.0f * glm::two_pi<float>(), glm::two_pi<float>());
            };
            auto bulges = [&](const Vec3& q) {
                if (chordLength < 1e-3f) {
                    return false;
                }
                const float s = side(pa, pb, q);
                const float along = glm::dot(Vec2(q.x - pa.x, q.z - pa.z), chord) / chordLength;
                // Accepts a point on the far side of the chord from the centre, more than 2 cm
                // out, between the chord's ends, and at an angle past the last ring point but
                // short of the next street. If the centre lies on the chord itself, no point
                // qualifies.
                return s * inside < 0.0f && std::abs(s) / chordLength > 0.02f && along > 0.0f &&
                       along < chordLength && turn(q) > 1e-4f && turn(q) < turn(pb) - 1e-4f;
            };
            // The left edge of one street is walked inwards from its cut, then the right edge of
            // the next one outwards, which is the order going round. The cut points themselves are
            // left out, as they are added to the ring directly.
            for (size_t i = a.Left.size() - 1; i-- > 0;) {
                if (bulges(a.Left[i])) {
                    ring.push_back(a.Left[i]);
                }
            }
            for (size_t i = 1; i + 1 < b.Right.size(); ++i) {
                if (bulges(b.Right[i])) {
                    ring.push_back(b.Right[i]);
                }
            }
        }
        const Vec3 up(0, 1, 0);
        // One repeat per 5 m, the same scale as the asphalt of the streets.
        auto uvOf = [](const Vec3& p) { return Vec2(p.x, p.z) * 0.2f; };
        for (const MapDetail detail : {MapDetail::Always, MapDetail::Far}) {
            if (!Wants(centre.x, centre.z, detail)) {
                continue;
            }
            Batch& asphalt = At(centre.x, centre.z, MapSurface::Asphalt, detail);
            // The whole fan goes into the tile of the junction's centre, since its triangles share
            // the hub vertex and indices cannot reach across batches.
            const uint32_t hub = asphalt.Add(centre, up, uvOf(centre), Color::White());
            std::vector<uint32_t> ids;
            for (const Vec3& p : ring) {
                ids.push_back(asphalt.Add(p, up, uvOf(p), Color::White()));
            }
            for (size_t k = 0; k < ids.size(); ++k) {
                // The remainder joins the last ring point to the first. Winding is settled per
                // triangle, so it does not depend on the direction in which the ring runs.
                asphalt.TriFacing(hub, ids[k], ids[(k + 1) % ids.size()], up);
            }
        }
        for (const MapDetail detail : {MapDetail::Always, MapDetail::Far}) {
            if (Wants(centre.x, centre.z, detail)) {
                ThroughRoad(ends, detail);
            }
        }
        const Color concrete = Rgb(0xB8B5AE);
        for (size_t k = 0; k < corners.size(); ++k) {
            const Corner& a = corners[k];
            const Corner& b = corners[(k + 1) % corners.size()];
            // A corner piece needs a pavement on both streets to connect; beside a highway or a
            // ramp there is none.
            if (a.Pw <= 0.0f || b.Pw <= 0.0f) {
                continue;
            }
            const Vec3 lift(0, kKerbHeight, 0);
            const Vec3 pa = a.Left.back();
            // pa and pb are the inner corners at the kerb, qa and qb the outer ones, one pavement
            // width further out. Using each street's own sideways vector at the cut makes the
            // piece join its pavement exactly.
            const Vec3 qa = pa - a.OutRight * a.Pw;
            const Vec3 pb = b.Right.back();
            const Vec3 qb = pb + b.OutRight * b.Pw;
            const Vec2 z2(0.0f);
            if (far) {
                // Flush with the asphalt, as the far streets' pavements are.
                At(centre.x, centre.z, MapSurface::Pavement, MapDetail::Far)
                    .Quad({pa, qa, qb, pb}, {z2, z2, z2, z2}, Color::White(), up);
            }
            if (!always) {
                continue;
            }
            // The factor 2.5 turns the asphalt scale of 0.2 into 0.5 repeats per metre, the scale
            // of the street pavements.
            At(centre.x, centre.z, MapSurface::Pavement, MapDetail::Always)
                .Quad({pa + lift, qa + lift, qb + lift, pb + lift},
                      {uvOf(pa) * 2.5f, uvOf(qa) * 2.5f, uvOf(qb) * 2.5f, uvOf(pb) * 2.5f},
                      Color::White(), up);
            // Flattened, since it serves as the facing of upright quads: the kerb looks towards
            // the junction and the concrete face, with the direction negated, away from it.
            Vec3 toCentre = centre - (pa + pb) * 0.5f;
            toCentre.y = 0.0f;
            At(centre.x, centre.z, MapSurface::Kerb, MapDetail::Always)
                .Quad({pa, pb, pb + lift, pa + lift}, {z2, {1, 0}, {1, 1}, {0, 1}}, concrete,
                      toCentre);
            At(centre.x, centre.z, MapSurface::Concrete, MapDetail::Always)
                .Quad({qa + lift, qb + lift, qb - Vec3(0, kDeckDepth, 0),
                       qa - Vec3(0, kDeckDepth, 0)},
                      {z2, {1, 0}, {1, 1}, {0, 1}}, concrete, -toCentre);
        }
    }

    void Building(const MapBuilding& b) {
        // A building belongs as a whole to the tile of its centre. Centre is two-dimensional, so
        // its y is the world's z.
        if (!Wants(b.Centre.x, b.Centre.y, MapDetail::Near) &&
            !Wants(b.Centre.x, b.Centre.y, MapDetail::Far)) {
            return;
        }
        const float yaw = glm::radians(b.Yaw);
        const Vec3 ax(std::cos(yaw), 0.0f, -std::sin(yaw));
        const Vec3 az(std::sin(yaw), 0.0f, std::cos(yaw));
        const float ground = mMap.Terrain.HeightAt(b.Centre.x, b.Centre.y);
        // Height counts from the ground at the centre, whereas the walls start at Base, so that
        // the foot can differ from the ground level there.
        const float top = ground + b.Height;
        const Vec3 c(b.Centre.x, 0.0f, b.Centre.y);
        const Vec3 hx = ax * (b.Size.x * 0.5f);
        const Vec3 hz = az * (b.Size.y * 0.5f);
        const Vec3 foot[4] = {c - hx - hz, c + hx - hz, c + hx + hz, c - hx + hz};
        const Color wall = Rgb(b.Colour);
        const MapSurface style = b.Style == 1   ? MapSurface::Brick
                                 : b.Style == 2 ? MapSurface::Glass
                                                : MapSurface::Plaster;
        const float shopTop = ground + 4.0f;
        auto y = [](const Vec3& p, float h) { return Vec3(p.x, h, p.z); };
        for (int s = 0; s < 4; ++s) {
            const Vec3& p0 = foot[s];
            const Vec3& p1 = foot[(s + 1) % 4];
            const float len = glm::length(p1 - p0);
            const Vec3 out = glm::normalize(glm::cross(p1 - p0, Vec3(0, 1, 0)));
            // Whole window bays on every face: a repeat of the facade is two bays wide.
            const float bays = std::max(1.0f, std::round(len / 7.0f));
            const float upperFrom = b.Shops ? shopTop : b.Base;
            // Vertical texture positions are measured from the ground in units of 6 m, so storeys
            // stay aligned whatever the wall starts at. A base 1.5 m below ground gives -0.25, and
            // a height of 24 m gives 4.
            const float v0 = (upperFrom - ground) / 6.0f;
            const float v1 = b.Height / 6.0f;
            At(c.x, c.z, style, MapDetail::Near)
                .Quad({y(p0, upperFrom), y(p1, upperFrom), y(p1, top), y(p0, top)},
                      {{0, v0}, {bays, v0}, {bays, v1}, {0, v1}}, wall, out);
            // The shop front fills the wall from Base to 4 m above the ground, where the upper
            // wall begins. Its texture reaches 1 at the top, and a base below ground goes negative
            // instead of squeezing the front.
            if (b.Shops) {
                const float fronts = std::max(1.0f, std::round(len / 8.0f));
                const float vb = (b.Base - ground) / 4.0f;
                At(c.x, c.z, MapSurface::Shop, MapDetail::Near)
                    .Quad({y(p0, b.Base), y(p1, b.Base), y(p1, shopTop), y(p0, shopTop)},
                          {{0, vb}, {fronts, vb}, {fronts, 1.0f}, {0, 1.0f}}, Color::White(), out);
            }
        }
        const Color roof = b.Roof == 1 ? Rgb(0xA4513A) : Rgb(0x77746F);
        // This may be the scrap batch, which later At calls empty. That does no harm here because
        // Quad and Box add their vertices and indices in a single call.
        Batch& roofBatch = At(c.x, c.z, MapSurface::Roof, MapDetail::Near);
        const Vec2 z2(0.0f);
        if (b.Roof == 1) {
            // A pitched roof, its ridge along the longer side.
            const bool alongX = b.Size.x >= b.Size.y;
            // The rise follows the shorter side, which is the one the slopes span: a 10 m by 16 m
            // house gets a ridge 3.5 m above its walls.
            const float rise = 0.35f * std::min(b.Size.x, b.Size.y);
            const Vec3 ridgeHalf = alongX ? hx : hz;
            const Vec3 ridge0 = y(c - ridgeHalf, top + rise);
            const Vec3 ridge1 = y(c + ridgeHalf, top + rise);
            const Vec3 e[4] = {y(foot[0], top), y(foot[1], top), y(foot[2], top), y(foot[3], top)};
            if (alongX) {
                roofBatch.Quad({e[0], e[1], ridge1, ridge0}, {z2, {1, 0}, {1, 1}, {0, 1}}, roof,
                               -az + Vec3(0, 1, 0));
                roofBatch.Quad({e[3], e[2], ridge1, ridge0}, {z2, {1, 0}, {1, 1}, {0, 1}},
                               Scale(roof, 0.85f), az + Vec3(0, 1, 0));
                // The slopes leave a triangle open at each end of the ridge. The gables close them
                // in the wall's colour and style, so they look like part of the facade.
                Gable(e[0], e[3], ridge0, -ax, wall, style, c);
                Gable(e[1], e[2], ridge1, ax, wall, style, c);
            } else {
                roofBatch.Quad({e[0], e[3], ridge1, ridge0}, {z2, {1, 0}, {1, 1}, {0, 1}}, roof,
                               -ax + Vec3(0, 1, 0));
                roofBatch.Quad({e[1], e[2], ridge1, ridge0}, {z2, {1, 0}, {1, 1}, {0, 1}},
                               Scale(roof, 0.85f), ax + Vec3(0, 1, 0));
                Gable(e[0], e[1], ridge0, -az, wall, style, c);
                Gable(e[3], e[2], ridge1, az, wall, style, c);
            }
        } else {
            roofBatch.Quad({y(foot[0], top), y(foot[1], top), y(foot[2], top), y(foot[3], top)},
                           {z2, {1, 0}, {1, 1}, {0, 1}}, roof, Vec3(0, 1, 0));
            // For a 30 m by 30 m building the box measures 10.5 m by 9 m, is 3 m high and sits 3 m
            // off the centre.
            if (b.Height > 18.0f) {
                // A plant room on the roof breaks the flat top against the sky.
                roofBatch.Box(y(c + hx * 0.2f, top), Vec3(b.Size.x * 0.35f, 3.0f, b.Size.y * 0.3f),
                              yaw, Scale(wall, 0.7f));
            }
        }
        // Far away, and for collisions: the plain box.
        At(c.x, c.z, MapSurface::FarBuilding, MapDetail::Far)
            .Box(y(c, b.Base), Vec3(b.Size.x, top - b.Base, b.Size.y), yaw, Scale(wall, 0.75f));
    }

    void Gable(const Vec3& a, const Vec3& b, const Vec3& apex, const Vec3& out, const Color& wall,
               MapSurface style, const Vec3& c) {
        // The texture coordinates are the same for any size of gable, so the image is stretched to
        // fit and does not keep the scale of the walls.
        Batch& batch = At(c.x, c.z, style, MapDetail::Near);
        const uint32_t i0 = batch.Add(a, out, {0.0f, 0.9f}, wall);
        const uint32_t i1 = batch.Add(b, out, {0.5f, 0.9f}, wall);
        const uint32_t i2 = batch.Add(apex, out, {0.25f, 0.98f}, wall);
        batch.TriFacing(i0, i1, i2, out);
    }

    void Tree(const MapTree& t) {
        if (!Wants(t.Position.x, t.Position.z, MapDetail::Near)) {
            return;
        }
        Batch& batch = At(t.Position.x, t.Position.z, MapSurface::Tree, MapDetail::Near);
        const float s = t.Size;
        // Hashing the position gives a tree the same shade in every build, whichever tiles are
        // requested and in whatever order.
        const float pick =
            Hash(static_cast<int>(t.Position.x * 7.0f), static_cast<int>(t.Position.z * 7.0f), 3);
        // Starts 0.3 m below the ground so that a slope leaves no gap. At size 1 the trunk ends at
        // 2.9 m, well inside the crown, which begins at 2.2 m, so its open top stays hidden.
        batch.Cylinder(t.Position - Vec3(0, 0.3f, 0), 0.18f * s, 3.2f * s, 6, Rgb(0x5A4030));
        const Color leaves = Color::Lerp(Rgb(0x2F5A22), Rgb(0x58822E), pick);
        batch.Blob(t.Position + Vec3(0, 4.2f * s, 0), Vec3(2.3f, 2.0f, 2.3f) * s, 4, 7, leaves);
        // A smaller, lighter and slightly shifted second blob. At size 1 it spans 4.3 m to 7.3 m
        // and overlaps the first, which ends at 6.2 m, so the crown reads as one shape.
        batch.Blob(t.Position + Vec3(0.4f * s, 5.8f * s, -0.3f * s), Vec3(1.6f, 1.5f, 1.6f) * s, 4,
                   7, Color::Lerp(leaves, Rgb(0x7AA040), 0.3f));
    }

    void Light(const MapLight& l) {
        if (!Wants(l.Position.x, l.Position.z, MapDetail::Near)) {
            return;
        }
        const float yaw = glm::radians(l.Yaw);
        // Matches the long z axis of a Box turned by the same yaw, which is why the arm and the
        // lamp below line up with it.
        const Vec3 dir(std::sin(yaw), 0.0f, std::cos(yaw));
        const Color metal = Rgb(0x4A4D52);
        At(l.Position.x, l.Position.z, MapSurface::Lamp, MapDetail::Near)
            .Cylinder(l.Position, 0.09f, 7.6f, 6, metal);
        // The arm is 1.8 m long and centred 0.9 m out, so it starts at the pole's axis. The lamp
        // is centred at 1.7 m and covers 1.4 m to 2.0 m, its top at 7.49 m just under the arm.
        At(l.Position.x, l.Position.z, MapSurface::Lamp, MapDetail::Near)
            .Box(l.Position + dir * 0.9f + Vec3(0, 7.5f, 0), Vec3(0.08f, 0.1f, 1.8f), yaw, metal);
        At(l.Position.x, l.Position.z, MapSurface::LampGlow, MapDetail::Near)
            .Box(l.Position + dir * 1.7f + Vec3(0, 7.35f, 0), Vec3(0.3f, 0.14f, 0.6f), yaw,
                 Rgb(0xFFE6B0));
    }

    void Barrier(const MapBarrier& b) {
        const Path path(b.Line);
        const float length = path.Length();
        const Color steel = Rgb(0xA9ADB0);
        const Color concrete = Rgb(0xC2BFB6);
        // A rail has no thickness here, so it is laid twice on the same plane, once facing each
        // side, to be visible from both.
        auto twoSided = [&](float y0, float y1, const Color& c) {
            for (int f : {-1, 1}) {
                AddBand(path, 0.0f, length, {0.0f, 0.0f, y0, y1, f, 0.5f}, MapSurface::Barrier,
                        MapDetail::Always, c);
            }
        };
        switch (b.Kind) {
            case MapBarrier::Type::GuardRail:
                twoSided(0.45f, 0.8f, steel);
                // Posts stand every 4 m, moved 12 cm to the right so that they do not cut through
                // the rail's plane. A 10 m rail gets them at 0, 4 and 8 m.
                for (float s = 0.0f; s < length; s += 4.0f) {
                    const auto [p, r] = path.At(s);
                    At(p.x, p.z, MapSurface::Barrier, MapDetail::Near)
                        .Box(p + r * 0.12f, Vec3(0.1f, 0.75f, 0.1f), 0.0f, Scale(steel, 0.7f));
                }
                break;
            case MapBarrier::Type::Wall:
                // Rails are thinner than a pixel from afar; a wall is not.
                for (const MapDetail detail : {MapDetail::Always, MapDetail::Far}) {
                    for (int f : {-1, 1}) {
                        // The two faces stand 0.2 m to either side of the line, which makes the
                        // wall 0.4 m thick. They begin 0.3 m below the line so that uneven ground
                        // does not open a gap underneath.
                        const float a = 0.2f * static_cast<float>(f);
                        AddBand(path, 0.0f, length, {a, a, -0.3f, 1.1f, f, 0.5f},
                                MapSurface::Barrier, detail, concrete);
                    }
                }
                AddBand(path, 0.0f, length, {-0.2f, 0.2f, 1.1f, 1.1f, 0, 0.5f}, MapSurface::Barrier,
                        MapDetail::Always, concrete);
                break;
            case MapBarrier::Type::Railing:
                // Two horizontal bars; the upper one ends at 1.05 m, the height of the posts,
                // which follow every 2 m on the line itself.
                twoSided(0.95f, 1.05f, steel);
                twoSided(0.5f, 0.56f, steel);
                for (float s = 0.0f; s < length; s += 2.0f) {
                    const auto [p, r] = path.At(s);
                    At(p.x, p.z, MapSurface::Barrier, MapDetail::Near)
                        .Box(p, Vec3(0.06f, 1.05f, 0.06f), 0.0f, steel);
                }
                break;
        }
    }

    void Water(const MapWater& w) {
        const float yaw = glm::radians(w.Yaw);
        const Vec3 ax(std::cos(yaw), 0.0f, -std::sin(yaw));
        const Vec3 az(std::sin(yaw), 0.0f, std::cos(yaw));
        // Centre is the middle of the body of water, so the visible surface lies half its height
        // above it. Just this one sheet is built, and it goes as a whole into the tile of the
        // centre.
        const Vec3 top = w.Centre + Vec3(0, w.Size.y * 0.5f, 0);
        const Vec3 hx = ax * (w.Size.x * 0.5f);
        const Vec3 hz = az * (w.Size.z * 0.5f);
        const Vec3 p[4] = {top - hx - hz, top + hx - hz, top + hx + hz, top - hx + hz};
        // Taken from world positions, so the pattern keeps one repeat per 24 m and continues
        // across sheets that touch, whatever their size or yaw.
        auto uv = [](const Vec3& q) { return Vec2(q.x, q.z) / 24.0f; };
        At(w.Centre.x, w.Centre.z, MapSurface::Water, MapDetail::Always)
            .Quad(p, {uv(p[0]), uv(p[1]), uv(p[2]), uv(p[3])}, Color::White(), Vec3(0, 1, 0));
    }

    const MapData& mMap;
    int mTiles;
    MapMeshFilter mFilter;
    // Takes the pieces the filter rejects, so that callers can draw without testing first. It is
    // never collected into the result.
    Batch mScrap;
    float mSize = 0.0f;
    float mTileSize = 0.0f;
    std::map<Key, Batch> mBatches;
    // The cuts are indexed by street and give metres along its line: mCutFrom from the first point
    // onwards, mCutTo back from the last.
    std::vector<float> mCutFrom, mCutTo, mJunctionRadius;
    // Indexed by junction, with one entry for each street end that meets there.
    std::vector<std::vector<End>> mEnds;
};

}  // namespace

const char* MapSurfaceName(MapSurface surface) {
    // The order has to follow the MapSurface enumeration. The assertion below catches a missing or
    // extra name, but not two that are swapped.
    static constexpr const char* kNames[] = {
        "Grass",    "Paved",    "Sand",    "Asphalt", "Marking",   "Kerb",       "Pavement",
        "Concrete", "Plaster",  "Brick",   "Glass",   "Shop",      "Roof",       "Tree",
        "Lamp",     "LampGlow", "Barrier", "Water",   "FarGround", "FarBuilding"};
    static_assert(std::size(kNames) == static_cast<size_t>(MapSurface::Count));
    const auto i = static_cast<size_t>(surface);
    // A value outside the enumeration, Count included, yields "Unknown" instead of reading past
    // the table.
    return i < std::size(kNames) ? kNames[i] : "Unknown";
}

// Chunks marked Always count towards any level, so the result for Near is Near plus Always.
// Passing Always itself counts just those.
size_t MapMeshes::CountTriangles(MapDetail detail) const {
    size_t n = 0;
    for (const MapChunk& c : Chunks) {
        if (c.Detail == MapDetail::Always || c.Detail == detail) {
            n += c.Mesh->GetTriangleCount();
        }
    }
    return n;
}

// Half the lanes plus a shoulder of 1.5 m on highways and ramps or 0.5 m elsewhere: two lanes of
// 3.5 m on an ordinary street give 4.0 m. Streets and junctions both rely on this value, so a
// different width in one place would open gaps where they meet.
float StreetHalfWidth(const RoadGraph::Street& street) {
    const float lanes = static_cast<float>(street.LanesForward + street.LanesBackward);
    const bool fast = street.Kind == "highway" || street.Kind == "ramp";
    return 0.5f * lanes * street.LaneWidth + (fast ? 1.5f : 0.5f);
}

// Width on each side of the road. Zero means no pavement, and the mesher then leaves out the kerb
// and the corner pieces as well.
float StreetPavementWidth(const RoadGraph::Street& street) {
    if (street.Kind == "highway" || street.Kind == "ramp") {
        return 0.0f;
    }
    return street.Kind == "avenue" ? 4.0f : street.Kind == "bridge" ? 2.0f : 3.0f;
}

MapMeshes BuildMapMeshes(const MapData& map, int tilesPerSide, const MapMeshFilter& filter) {
    // Without samples there is no ground to build on, and a tile count of zero would be divided
    // by, so both cases return an empty result.
    if (map.Terrain.Samples <= 0 || tilesPerSide <= 0) {
        return {};
    }
    return Mesher(map, tilesPerSide, filter).Build();
}

}  // namespace openmoto
