/*
 * Turns a map description into a finished map of terrain, streets, buildings, street furniture,
 * trees, water and a start place. A layout function first draws a plan: road lines in metres plus
 * functions for natural ground, density and parks. The builder then cuts the roads at their
 * crossings into junctions and streets, gives them heights, presses the ground to fit them, and
 * fills the land left over. Its steps share one growing map, one raster of taken ground and one
 * stream of random numbers, so their order is part of the result. The map is centred on the origin
 * and wraps at its edges, and a Vec2 on the ground holds x in x and z in y.
 */
#include "tools/mapgen/MapGenerator.h"

#include "engine/log/Log.h"
#include "game/maps/MapMesher.h"
#include "game/traffic/LaneNetworkBuilder.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>

namespace openmoto::mapgen {
namespace {

using engine::Vec2;
using engine::Vec3;

// One full turn. The layouts use sines with a whole number of turns across the map, such as kTau *
// 3 * x / size, so that both sides of the wrapped edge get the same value.
constexpr float kTau = glm::two_pi<float>();

/// Repeatable numbers; the standard distributions differ between libraries, so ours are
/// made here.
class Random {
public:
    // Adding 1 gives seed 0 a state of 1. A state of 0 would stay 0 through every shift and xor in
    // Next, and all numbers would then be the same.
    explicit Random(uint64_t seed) : mState(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // A xorshift step, returning bits 16 to 47 of the new state. Each call moves the one shared
    // stream on, so a draw added or removed anywhere changes everything placed after it.
    uint32_t Next() {
        mState ^= mState << 13;
        mState ^= mState >> 7;
        mState ^= mState << 17;
        return static_cast<uint32_t>(mState >> 16);
    }
    // Keeps 24 bits, as many as a float holds exactly, so the result runs from 0 up to but not
    // including 1.
    float Unit() { return static_cast<float>(Next() & 0xFFFFFF) / static_cast<float>(0x1000000); }
    float Range(float a, float b) { return a + (b - a) * Unit(); }
    // Both ends are included: Int(2, 5) takes the remainder by 4 and adds 0 to 3. b must not be
    // below a, since b = a - 1 would divide by zero.
    int Int(int a, int b) {
        return a + static_cast<int>(Next() % static_cast<uint32_t>(b - a + 1));
    }

private:
    uint64_t mState;
};

// Eases from 0 to 1 with no slope at either end; 0.25 gives 0.15625 and 0.5 gives 0.5. Callers
// pass unbounded distances and rely on the clamp to get exactly 0 or 1 outside the band.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

/// A road as the plan draws it, before it is cut into streets at its crossings.
struct PlanRoad {
    // Neighbouring points are about 5 to 8 m apart in the layouts here. SplitBridges and Profile
    // count in points rather than metres, so a different spacing changes the length of bridge
    // banks and of height averages.
    std::vector<Vec2> Points;  ///< dense, metres
    std::string Kind = "street";
    // Forward means along the order of Points. A one-way ramp has one lane forward and none
    // backward, so the order of its points is its direction of travel.
    int LanesForward = 1;
    int LanesBackward = 1;
    float LaneWidth = 3.5f;
    // The last point joins the first without being repeated, so a closed road has as many segments
    // as points and an open one has one fewer.
    bool Closed = false;
    /// Raised above the ground and crossing nothing at grade except its own ramps.
    bool Elevated = false;
    /// Only joins roads it ends on (ramps).
    bool JoinsAtEndsOnly = false;
    /// A railing along this side (+1 right, -1 left), for a promenade by the sea.
    int RailingSide = 0;
    /// An opening in the railing between these x (metres): the way onto a quay.
    float RailingGapFromX = 0.0f;
    // With both ends left at 0 there is no gap, because Barriers asks for an x strictly between
    // them.
    float RailingGapToX = 0.0f;
    /// Buildings and lights line it.
    bool Built = true;
};

struct Zone {
    /// 0 (none) .. 1 (dense centre): how built-up the ground is.
    std::function<float(float x, float z)> Density;
    // A park is left unpaved in BaseTerrain, gets no buildings whatever its density, and has the
    // highest chance of trees.
    std::function<bool(float x, float z)> Park;
};

// What a layout hands to Builder. Its functions are called long after the layout function has
// returned, so they must capture their values by copy and not by reference.
struct Plan {
    std::vector<PlanRoad> Roads;
    std::function<float(float x, float z)> Ground;  ///< the land before roads, metres
    std::vector<MapWater> Water;
    Zone Zones;
    Vec2 SpawnNear{0.0f};
    Vec2 SpawnHeading{1.0f, 0.0f};
    /// Building style and colour choices.
    bool Town = true;
};

// Walks the line and drops a point every `step` metres of its length. The input must hold at least
// one point.
std::vector<Vec2> Resample(const std::vector<Vec2>& in, float step, bool closed) {
    std::vector<Vec2> pts = in;
    if (closed) {
        pts.push_back(in.front());
    }
    std::vector<Vec2> out{pts.front()};
    // Distance walked since the last point dropped, carried over corners. With a step of 6 and two
    // segments of 10 m, the first gives a point at 6 and carries 4, so the second gives points 2
    // and 8 m in, which is 12 and 18 m along.
    float carry = 0.0f;
    for (size_t i = 1; i < pts.size(); ++i) {
        const Vec2 a = pts[i - 1];
        const Vec2 b = pts[i];
        const float len = glm::length(b - a);
        float s = step - carry;
        while (s < len) {
            out.push_back(a + (b - a) * (s / len));
            s += step;
        }
        carry = len - (s - step);
    }
    // The line has to end exactly on its last point, since roads are joined by their ends. A
    // remainder over 0.3 of a step gets a point of its own; a shorter one moves the last point
    // instead. With a step of 6 and 13 m of line, the point at 12 moves to 13.
    if (glm::length(out.back() - pts.back()) > step * 0.3f) {
        out.push_back(pts.back());
    } else {
        out.back() = pts.back();
    }
    if (closed) {
        // The end of a closed line is its start again, and closed roads are stored without that
        // repeat.
        out.pop_back();
    }
    return out;
}

/// A smooth curve through the waypoints (Catmull-Rom), `step` metres apart.
std::vector<Vec2> Spline(const std::vector<Vec2>& w, float step) {
    std::vector<Vec2> dense;
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        // The first and last waypoints stand in for the neighbours they lack, so the curve still
        // begins and ends on them.
        const Vec2 p0 = w[i == 0 ? 0 : i - 1];
        const Vec2 p1 = w[i];
        const Vec2 p2 = w[i + 1];
        const Vec2 p3 = w[std::min(i + 2, w.size() - 1)];
        // Each span is sampled from t = 0 and stops short of 1, because the next span starts at
        // that same waypoint. The final waypoint is added after the loop.
        for (int k = 0; k < 24; ++k) {
            const float t = static_cast<float>(k) / 24.0f;
            const float t2 = t * t;
            const float t3 = t2 * t;
            dense.push_back(0.5f * (2.0f * p1 + (-p0 + p2) * t +
                                    (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                                    (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3));
        }
    }
    dense.push_back(w.back());
    return Resample(dense, step, false);
}

std::vector<Vec2> Line(Vec2 a, Vec2 b, float step) {
    return Resample({a, b}, step, false);
}

/// Distance between two values of a coordinate that wraps with `size`.
float WrapDelta(float d, float size) {
    // Gives the shorter way round, with its sign. With a size of 2000, a difference of 1900
    // becomes -100.
    return d - size * std::round(d / size);
}

// ---------------------------------------------------------------------------------------
// Layouts

Plan CoastalTown(float size) {
    // The coast, streets and hill road stand at fixed metres, while the sea boxes and the roads
    // that cross the map follow `size`. Changing the size therefore moves the edges but not the
    // town.
    Plan plan;
    const float half = size * 0.5f;
    // How far the shore is pushed inland at x: 130 m at the middle, 65 m at x = 140 or -140, and
    // nothing from 280 m outwards.
    auto harbour = [](float x) { return 130.0f * Smooth(1.0f - std::abs(x) / 280.0f); };
    // The shoreline's z, between -638 and -582. Three and seven whole waves fit the width, so the
    // coast meets itself across the edge.
    auto southCoast = [size](float x) {
        return -610.0f + 18.0f * std::sin(kTau * 3.0f * x / size) +
               10.0f * std::cos(kTau * 7.0f * x / size);
    };
    plan.Ground = [=](float x, float z) {
        // Land: a low town rising gently to the north, a ridge of hills behind it, and the
        // sea on both coasts (they are one sea across the wrapped edge).
        const float wave = std::cos(kTau * x / size);
        // 2.6 m at the shore, rising 1.2 m for each 100 m north of z = -560. The top street at z =
        // 220 thus lies near 12 m.
        float land = 2.6f + 0.012f * std::max(0.0f, z + 560.0f);
        // Half a sine from z = 230 to z = 850, highest at 540. It is squared below so that the
        // hills start and end without a kink in the slope.
        const float ridge =
            std::sin(glm::pi<float>() * std::clamp((z - 230.0f) / 620.0f, 0.0f, 1.0f));
        land += (58.0f + 14.0f * wave + 9.0f * std::sin(kTau * 4.0f * x / size)) * ridge * ridge;
        const float coastS = southCoast(x);
        // 0 from 25 m inland of the coast, 1 from 25 m out to sea. The larger of the two sea
        // weights blends the land down to a seabed at -9 m.
        const float seaS = Smooth((coastS + 25.0f - z) / 50.0f);
        const float seaN = Smooth((z - 860.0f) / 40.0f);
        float h = land * (1.0f - std::max(seaS, seaN)) - 9.0f * std::max(seaS, seaN);
        // The harbour basin, cut square into the shore with quays.
        const float inX = Smooth((250.0f - std::abs(x)) / 6.0f);
        // The 6 m fall makes a steep quay wall. The basin stops at coast + harbour - 40 while the
        // seaside road runs at coast + harbour + 45, which leaves 85 m of quay between them.
        const float inZ = Smooth((coastS + harbour(x) - 40.0f - z) / 6.0f);
        // The last factor ends the basin 60 m out from the coast, where the seabed is already at
        // -9 m and mixing towards -7 would raise it.
        h = glm::mix(h, -7.0f, inX * inZ * (z > coastS - 60.0f ? 1.0f : 0.0f));
        return h;
    };
    // The sea across the wrapped north-south edge, and the harbour.
    plan.Water.push_back({Vec3(0.0f, -6.0f, -half + 195.0f), Vec3(size, 12.0f, 390.0f), 0.0f});
    // The last 140 m before the north edge. As in the other boxes, a centre at -6 with a height of
    // 12 puts the surface at 0, the water level that Builder sets.
    plan.Water.push_back({Vec3(0.0f, -6.0f, half - 70.0f), Vec3(size, 12.0f, 140.0f), 0.0f});
    plan.Water.push_back({Vec3(0.0f, -6.0f, -560.0f), Vec3(500.0f, 12.0f, 130.0f), 0.0f});

    // The seaside road runs the whole width along the shore, round the harbour.
    PlanRoad seaside;
    // The 0.1 lets the last step at `half` through. The road has to end on the edge itself, as
    // Graph pairs ends across the map only when they lie within 0.01 m of it.
    for (float x = -half; x <= half + 0.1f; x += 5.0f) {
        seaside.Points.emplace_back(x, southCoast(x) + 45.0f + harbour(x));
    }
    seaside.LaneWidth = 3.5f;
    seaside.RailingSide = 1;  // going east the sea is on the right
    // Open onto the harbour's quay, whose edge drops into the basin: the one place in town
    // where a rider can go into the water.
    seaside.RailingGapFromX = -40.0f;
    seaside.RailingGapToX = 40.0f;
    plan.Roads.push_back(seaside);
    // The same formula as the road's points, so that the north-south streets can start on the
    // seaside road and be joined to it there.
    auto seasideZ = [=](float x) { return southCoast(x) + 45.0f + harbour(x); };

    // The top row at z = 220 also ends the north-south streets and carries both ends of the hill
    // road. Each row runs from edge to edge at one z, so its two ends meet across the wrap.
    const float streetsZ[] = {-380.0f, -260.0f, -140.0f, -20.0f, 100.0f, 220.0f};
    for (float z : streetsZ) {
        PlanRoad r;
        r.Points = Line({-half, z}, {half, z}, 6.0f);
        plan.Roads.push_back(r);
    }
    // Ten streets from x = -900 to 900, 200 m apart. The fifth step gives x = 100, which is also
    // the centre of the density below.
    for (int k = 0; k < 10; ++k) {
        const float x = -900.0f + 200.0f * static_cast<float>(k);
        PlanRoad r;
        r.Points = Line({x, seasideZ(x)}, {x, 220.0f}, 6.0f);
        if (k == 5) {
            r.Kind = "avenue";  // the high street, up from the harbour
        }
        plan.Roads.push_back(r);
    }
    // The hill road: up from the top street in bends, over the ridge and back down.
    PlanRoad hill;
    // The first and last waypoints lie on the top street at x = -300 and x = 500, where
    // north-south streets arrive too, so the hill road carries on from them.
    hill.Points = Spline({{-300.0f, 220.0f},
                          {-330.0f, 300.0f},
                          {-480.0f, 360.0f},
                          {-250.0f, 430.0f},
                          {-430.0f, 520.0f},
                          {-180.0f, 590.0f},
                          {60.0f, 640.0f},
                          {300.0f, 590.0f},
                          {180.0f, 500.0f},
                          {430.0f, 430.0f},
                          {330.0f, 330.0f},
                          {500.0f, 290.0f},
                          {500.0f, 220.0f}},
                         6.0f);
    hill.Built = false;
    plan.Roads.push_back(hill);

    plan.Zones.Density = [=](float x, float z) {
        if (z > 235.0f || z < seasideZ(x) - 5.0f) {
            return 0.0f;
        }
        // z counts one and a half times, so the town thins out faster inland than along the shore.
        // At x = 750, z = -380 the distance is 650 and the density 0.5.
        const float d = glm::length(Vec2(x - 100.0f, (z + 380.0f) * 1.5f));
        // The floor of 0.15 stays above the 0.05 at which Buildings leaves the ground empty, so
        // the outskirts keep some houses.
        return std::clamp(1.0f - d / 1300.0f, 0.15f, 1.0f);
    };
    plan.Zones.Park = [](float x, float z) {
        // Each park fills one block between neighbouring streets.
        return (x > -500.0f && x < -300.0f && z > -140.0f && z < -20.0f) ||
               (x > 500.0f && x < 700.0f && z > 100.0f && z < 220.0f);
    };
    plan.SpawnNear = {-420.0f, seasideZ(-420.0f)};
    plan.SpawnHeading = {1.0f, 0.0f};
    plan.Town = true;
    return plan;
}

Plan HillyCity(float size) {
    Plan plan;
    const float half = size * 0.5f;
    // With a size of 4496 a cell is 562 m and the avenues fall at 281, 843, 1405 and 1967 m either
    // side of the middle. The fixed numbers below, such as the 843 of the centre and the ramps,
    // line up with the avenues at that size.
    const float cellSize = size / 8.0f;  // between avenues
    // The river's middle x at a given z, from 994 to 1254. Whole waves along z make it meet itself
    // across the north-south edge.
    auto river = [size](float z) {
        return 1124.0f + 95.0f * std::sin(kTau * z / size) +
               35.0f * std::sin(kTau * 3.0f * z / size + 0.7f);
    };
    // At.y holds the z of the top. The added height falls smoothly to nothing at Radius.
    struct Hill {
        Vec2 At;
        float Height, Radius;
    };
    // In the middle of cells between avenues, clear of the ring, the river and the highway.
    const Hill hills[] = {{{-1686.0f, 1686.0f}, 62.0f, 255.0f},
                          {{1686.0f, -1124.0f}, 55.0f, 250.0f},
                          {{1686.0f, 1686.0f}, 45.0f, 240.0f}};
    plan.Ground = [=](float x, float z) {
        const float u = kTau * x / size;
        const float v = kTau * z / size;
        // Gentle swells between 0 and 48 m. All terms have whole waves in x and z, so the ground
        // has no step at the wrapped edges.
        float h = 24.0f + 14.0f * std::cos(u) * std::cos(v) +
                  7.0f * std::sin(2.0f * u + 1.0f) * std::sin(2.0f * v) +
                  3.0f * std::cos(3.0f * u + 2.0f * v);
        // The centre is levelled a little, as cities are.
        const float r = glm::length(Vec2(x, z));
        // Pulls the ground six tenths of the way to 26 m within 500 m of the middle, fading out by
        // 1400 m. A swell of 40 m at the centre comes down to 31.6.
        h = glm::mix(h, 26.0f, 0.6f * (1.0f - Smooth((r - 500.0f) / 900.0f)));
        for (const Hill& hill : hills) {
            const Vec2 d(WrapDelta(x - hill.At.x, size), WrapDelta(z - hill.At.y, size));
            const float t = 1.0f - std::min(glm::length(d) / hill.Radius, 1.0f);
            h += hill.Height * Smooth(t);
        }
        // The river's valley and its channel.
        const float dr = std::abs(WrapDelta(x - river(z), size));
        // Flat valley floor at 2.5 m out to 40 m from the river's middle, back to natural ground
        // at 150 m. The distance is measured along x, not square to the river.
        const float valley = 1.0f - Smooth((dr - 40.0f) / 110.0f);
        h = glm::mix(h, 2.5f, valley);
        // The bed is full depth within 28 m and gone by 36 m. It must be mixed in after the
        // valley, which would otherwise fill it up to 2.5 m again.
        const float channel = 1.0f - Smooth((dr - 28.0f) / 8.0f);
        h = glm::mix(h, -5.0f, channel);
        return h;
    };
    // The river in straight reaches, each a box of water turned along it.
    for (float z = -half; z < half - 0.1f; z += 80.0f) {
        const Vec2 a(river(z), z);
        const Vec2 b(river(z + 80.0f), z + 80.0f);
        const Vec2 d = b - a;
        // Yaw is the angle from +z towards +x, in degrees, as for the other yaws made here. A
        // reach that runs 10 m sideways over its 80 m turns by about 7 degrees.
        const float yaw = glm::degrees(std::atan2(d.x, d.y));
        // The extra 2 m of length makes neighbouring boxes overlap where the river bends.
        plan.Water.push_back({Vec3((a.x + b.x) * 0.5f, -6.0f, (a.y + b.y) * 0.5f),
                              Vec3(64.0f, 12.0f, glm::length(d) + 2.0f), yaw});
    }

    auto avenue = [&](Vec2 a, Vec2 b) {
        PlanRoad r;
        r.Points = Line(a, b, 6.0f);
        r.Kind = "avenue";
        r.LanesForward = 2;
        r.LanesBackward = 2;
        return r;
    };
    for (int k = 0; k < 8; ++k) {
        // Half a cell in from the edge, then one cell apart, so that the spacing stays even across
        // the wrap.
        const float c = -half + cellSize * 0.5f + cellSize * static_cast<float>(k);
        plan.Roads.push_back(avenue({c, -half}, {c, half}));
        plan.Roads.push_back(avenue({-half, c}, {half, c}));
    }
    // The centre: streets between the avenues.
    const float centre[] = {-702.5f, -562.0f, -421.5f, -140.5f, 0.0f,
                            140.5f,  421.5f,  562.0f,  702.5f};
    for (float c : centre) {
        PlanRoad a;
        a.Points = Line({c, -843.0f}, {c, 843.0f}, 6.0f);
        plan.Roads.push_back(a);
        PlanRoad b;
        b.Points = Line({-843.0f, c}, {843.0f, c}, 6.0f);
        plan.Roads.push_back(b);
    }
    // The ring road round the centre.
    PlanRoad ring;
    // Starts at +x and turns towards +z, with a radius between 1250 and 1330 m. Points half a
    // degree apart lie about 11 m from each other, and the resampling below brings them to 6 m.
    for (int k = 0; k < 720; ++k) {
        const float a = kTau * static_cast<float>(k) / 720.0f;
        const float r = 1290.0f + 40.0f * std::sin(3.0f * a);
        ring.Points.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    ring.Points = Resample(ring.Points, 6.0f, true);
    ring.Closed = true;
    ring.Kind = "avenue";
    ring.LanesForward = 2;
    ring.LanesBackward = 2;
    plan.Roads.push_back(ring);

    // The highway: long curves across the whole width, raised over everything it passes.
    auto highwayZ = [size](float x) {
        // One and two whole waves give the same z at both edges, so the highway's two ends can be
        // paired as one place.
        return -1686.0f + 190.0f * std::sin(kTau * x / size) +
               70.0f * std::sin(kTau * 2.0f * x / size + 1.0f);
    };
    PlanRoad highway;
    for (float x = -half; x <= half + 0.1f; x += 4.0f) {
        highway.Points.emplace_back(x, highwayZ(x));
    }
    highway.Points = Resample(highway.Points, 8.0f, false);
    // Sets the end to the edge itself, whatever x the loop stopped at, so that Graph recognises it
    // as an edge junction.
    highway.Points.back() = {half, highwayZ(half)};
    highway.Kind = "highway";
    highway.LanesForward = 2;
    highway.LanesBackward = 2;
    highway.LaneWidth = 3.75f;
    // Graph then cuts no crossings into the highway. Only the ends of ramps join it.
    highway.Elevated = true;
    highway.Built = false;
    plan.Roads.push_back(highway);

    // Ramps at two avenues: off the highway before the avenue, on after it, each way.
    auto highwayPoint = [&](float x) { return Vec2(x, highwayZ(x)); };
    auto highwayDir = [&](float x) {
        // The direction over a 2 m chord, close enough to the curve's tangent for a ramp to leave
        // along it.
        return glm::normalize(highwayPoint(x + 1.0f) - highwayPoint(x - 1.0f));
    };
    // A cubic Bezier curve. Its inner control points lie 110 m along the wanted directions, so the
    // ramp leaves along `fromDir` and arrives along `toDir`.
    auto ramp = [&](Vec2 from, Vec2 fromDir, Vec2 to, Vec2 toDir) {
        PlanRoad r;
        std::vector<Vec2> pts;
        const Vec2 c1 = from + fromDir * 110.0f;
        const Vec2 c2 = to - toDir * 110.0f;
        for (int k = 0; k <= 80; ++k) {
            const float t = static_cast<float>(k) / 80.0f;
            const float s = 1.0f - t;
            pts.push_back(s * s * s * from + 3.0f * s * s * t * c1 + 3.0f * s * t * t * c2 +
                          t * t * t * to);
        }
        r.Points = Resample(pts, 6.0f, false);
        r.Kind = "ramp";
        r.LanesForward = 1;
        r.LanesBackward = 0;
        r.LaneWidth = 4.0f;
        // Lets the ramp join the highway by its end, and keeps ramps from being cut where they
        // cross one another.
        r.JoinsAtEndsOnly = true;
        r.Built = false;
        return r;
    };
    for (float ax : {-843.0f, 843.0f}) {
        const float hz = highwayZ(ax);
        const Vec2 north(0.0f, 1.0f);
        const Vec2 east(1.0f, 0.0f);
        // Eastbound traffic keeps to the south side (its right). The ramps meet the avenue
        // square on, as a crossing: run in along it, a ramp would lie over the avenue's
        // lanes while it climbs away from them.
        const Vec2 offE = highwayPoint(ax - 260.0f);
        const Vec2 onE = highwayPoint(ax + 260.0f);
        // North is +z. The eastbound exit leaves 260 m before the avenue, turned about 24 degrees
        // to the south, and reaches the avenue 170 m south of the highway.
        plan.Roads.push_back(ramp(offE, glm::normalize(highwayDir(ax - 260.0f) - north * 0.45f),
                                  {ax, hz - 170.0f}, east));
        // Starts at the very point where the exit ended, so both ramps and the avenue share one
        // junction, and climbs back to the highway 260 m beyond the avenue.
        plan.Roads.push_back(ramp({ax, hz - 170.0f}, east, onE,
                                  glm::normalize(highwayDir(ax + 260.0f) + north * 0.45f)));
        const Vec2 offW = highwayPoint(ax + 260.0f);
        const Vec2 onW = highwayPoint(ax - 260.0f);
        // The westbound pair is the same figure turned round: it leaves on the east side of the
        // avenue and meets it 170 m to the north.
        plan.Roads.push_back(ramp(offW, glm::normalize(-highwayDir(ax + 260.0f) + north * 0.45f),
                                  {ax, hz + 170.0f}, -east));
        plan.Roads.push_back(ramp({ax, hz + 170.0f}, -east, onW,
                                  glm::normalize(-highwayDir(ax - 260.0f) - north * 0.45f)));
    }
    // Winding roads over the hills, from one avenue to the next.
    auto hillRoad = [&](const Hill& hill, float fromAngle) {
        // The waypoints sweep 288 degrees round the hill while the radius shrinks and grows again.
        // They start and end half a cell from the top, which is where the surrounding avenues run.
        std::vector<Vec2> w;
        const Vec2 c = hill.At;
        const float r0 = cellSize * 0.5f;
        const float a0 = fromAngle;
        w.push_back(c + r0 * Vec2(std::cos(a0), std::sin(a0)));
        for (int k = 1; k <= 9; ++k) {
            const float t = static_cast<float>(k) / 10.0f;
            const float a = a0 + t * glm::pi<float>() * 1.6f;
            // In to the top and out again, with bends.
            const float r =
                r0 * (0.25f + 0.75f * std::abs(1.0f - 2.0f * t)) + 35.0f * std::sin(t * 19.0f);
            // The sine term pushes the waypoints in and out by up to 35 m to make the bends. With
            // a cell of 562, the middle one at t = 0.5 lies about 68 m from the top.
            w.push_back(c + r * Vec2(std::cos(a), std::sin(a)));
        }
        const float a1 = a0 + glm::pi<float>() * 1.6f;
        Vec2 end = c + r0 * Vec2(std::cos(a1), std::sin(a1));
        // Finish on the nearest avenue line.
        const float ex = std::round((end.x - (-half + r0)) / cellSize) * cellSize + (-half + r0);
        // `-half + r0` is the first avenue, so this rounds the offset from it to whole cells. With
        // a size of 4496, a z of 1700 is 6.5 cells on, rounds to 7 and gives 1967.
        const float ez = std::round((end.y - (-half + r0)) / cellSize) * cellSize + (-half + r0);
        // Shifts the end along whichever axis needs the smaller move. It then lies on an avenue,
        // within the 1.5 m at which Graph joins a road's end.
        end = std::abs(end.x - ex) < std::abs(end.y - ez) ? Vec2(ex, end.y) : Vec2(end.x, ez);
        w.push_back(end);
        Vec2 start = w.front();
        const float sx = std::round((start.x - (-half + r0)) / cellSize) * cellSize + (-half + r0);
        const float sz = std::round((start.y - (-half + r0)) / cellSize) * cellSize + (-half + r0);
        w.front() =
            std::abs(start.x - sx) < std::abs(start.y - sz) ? Vec2(sx, start.y) : Vec2(start.x, sz);
        PlanRoad r;
        r.Points = Spline(w, 6.0f);
        r.Built = false;
        return r;
    };
    plan.Roads.push_back(hillRoad(hills[0], 0.0f));
    plan.Roads.push_back(hillRoad(hills[1], glm::half_pi<float>()));
    plan.Roads.push_back(hillRoad(hills[2], glm::pi<float>()));

    plan.Zones.Density = [=](float x, float z) {
        const float r = glm::length(Vec2(x, z));
        for (const Hill& hill : hills) {
            const Vec2 d(WrapDelta(x - hill.At.x, size), WrapDelta(z - hill.At.y, size));
            // No buildings on a hill or in the 20 m round its foot. Zero density also makes Trees
            // plant it as open hillside.
            if (glm::length(d) < hill.Radius + 20.0f) {
                return 0.0f;
            }
        }
        if (std::abs(WrapDelta(x - river(z), size)) < 70.0f) {
            return 0.0f;
        }
        // Falls evenly from 1 at the middle to 0.5 at 1300 m. The floor of 0.12 still allows
        // scattered buildings in the outer parts.
        return std::clamp(1.0f - r / 2600.0f, 0.12f, 1.0f);
    };
    plan.Zones.Park = [=](float x, float z) {
        const Vec2 parks[] = {{-281.0f + 140.5f, 281.0f + 140.5f},
                              {-1124.0f, -562.0f},
                              {562.0f, 1124.0f},
                              {1686.0f, 562.0f}};
        for (const Vec2& p : parks) {
            if (std::abs(x - p.x) < 130.0f && std::abs(z - p.y) < 130.0f) {
                return true;
            }
        }
        // The banks count as park to 110 m, further than the 70 m without density, so buildings
        // stay back while the ground is planted.
        return std::abs(WrapDelta(x - river(z), size)) < 110.0f;
    };
    plan.SpawnNear = {281.0f, -60.0f};
    plan.SpawnHeading = {0.0f, 1.0f};
    plan.Town = false;
    return plan;
}

// ---------------------------------------------------------------------------------------
// From plan to street graph

struct Cut {
    // Metres along the road from its first point to where the junction cuts it.
    float Arc;
    int Junction;
};

struct Hit {
    int Road;
    float Arc;
    Vec2 Point;
    int OtherRoad;
    float OtherArc;
};

// A closed road gets one entry more than it has points, holding the full length back to the start.
// A square with 10 m sides gives 0, 10, 20, 30, 40. Segment i can then always read entries i and i
// + 1.
std::vector<float> ArcLengths(const std::vector<Vec2>& pts, bool closed) {
    std::vector<float> arc(pts.size() + (closed ? 1 : 0), 0.0f);
    for (size_t i = 1; i < arc.size(); ++i) {
        arc[i] = arc[i - 1] + glm::length(pts[i % pts.size()] - pts[i - 1]);
    }
    return arc;
}

// Solves a + t(b - a) = c + u(d - c). For (0,0)-(10,0) and (5,-5)-(5,5) both t and u are 0.5.
// Parallel segments count as no hit and leave t and u untouched.
bool SegmentHit(Vec2 a, Vec2 b, Vec2 c, Vec2 d, float& t, float& u) {
    const Vec2 r = b - a;
    const Vec2 s = d - c;
    const float den = r.x * s.y - r.y * s.x;
    if (std::abs(den) < 1e-6f) {
        return false;
    }
    const Vec2 q = c - a;
    t = (q.x * s.y - q.y * s.x) / den;
    u = (q.x * r.y - q.y * r.x) / den;
    // The far end of each segment is left out, so a crossing exactly on a point shared by two
    // segments is found once. The last point of an open road is thus not covered here; Graph
    // handles road ends in a separate pass.
    return t >= 0.0f && t < 1.0f && u >= 0.0f && u < 1.0f;
}

/// Where a point lies on a road: the nearest point within `reach`, as an arc length.
std::optional<std::pair<float, Vec2>> Project(const PlanRoad& road, const std::vector<float>& arc,
                                              Vec2 p, float reach) {
    const size_t n = road.Points.size();
    const size_t segments = road.Closed ? n : n - 1;
    // Starting from `reach` with a strict comparison means that a road at that distance or further
    // gives no result.
    float best = reach;
    std::optional<std::pair<float, Vec2>> out;
    for (size_t i = 0; i < segments; ++i) {
        const Vec2 a = road.Points[i];
        const Vec2 b = road.Points[(i + 1) % n];
        const Vec2 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        const Vec2 q = a + ab * t;
        const float d = glm::length(p - q);
        if (d < best) {
            best = d;
            out = std::make_pair(arc[i] + t * (arc[i + 1] - arc[i]), q);
        }
    }
    return out;
}

// Carries out the plan step by step. It keeps a reference to the description, which must outlive
// it, and gives its map away at the end, so one Builder makes one map.
class Builder {
public:
    Builder(const MapDescription& desc, Plan plan)
        : mDesc(desc), mPlan(std::move(plan)), mRandom(desc.Seed) {
        mHalf = desc.Size * 0.5f;
        mMap.MapId = desc.Id;
        mMap.Name = desc.Name;
        mMap.Seed = desc.Seed;
        mMap.WaterLevel = 0.0f;
        mMap.Roads.MapSize = desc.Size;
    }

    // The order matters. Bridges and heights read the natural ground, so BaseTerrain comes first;
    // Carve needs finished street heights; Buildings and Trees stand on the carved ground and read
    // the raster made by Occupancy. Buildings also draws from the random stream before Trees, so
    // swapping them changes both.
    MapData Run() {
        BaseTerrain();
        Graph();
        SplitBridges();
        Heights();
        Carve();
        Occupancy();
        Buildings();
        Lights();
        Barriers();
        Trees();
        mMap.Water = mPlan.Water;
        Spawn();
        return std::move(mMap);
    }

private:
    // ---- terrain
    void BaseTerrain() {
        MapTerrain& t = mMap.Terrain;
        // The count is rounded and the cell worked out again from it, so the samples span the map
        // exactly. There is no sample on the far edge, because it is the first one again after the
        // wrap.
        t.Samples = static_cast<int>(std::round(mDesc.Size / mDesc.Cell));
        t.Cell = mDesc.Size / static_cast<float>(t.Samples);
        const size_t n = static_cast<size_t>(t.Samples) * static_cast<size_t>(t.Samples);
        t.Heights.resize(n);
        t.Kinds.assign(n, GroundKind::Grass);
        for (int j = 0; j < t.Samples; ++j) {
            for (int i = 0; i < t.Samples; ++i) {
                const float x = -mHalf + static_cast<float>(i) * t.Cell;
                const float z = -mHalf + static_cast<float>(j) * t.Cell;
                const float h = mPlan.Ground(x, z);
                // Rows follow z and x runs fastest. Carve uses the same index.
                const size_t k = static_cast<size_t>(j) * static_cast<size_t>(t.Samples) +
                                 static_cast<size_t>(i);
                t.Heights[k] = h;
                // Beach lies between -3 m and 1.6 m. It is tested before density, so a shore stays
                // sand even in the dense centre.
                if (h < 1.6f && h > -3.0f) {
                    t.Kinds[k] = GroundKind::Sand;
                } else if (mPlan.Zones.Density(x, z) > 0.45f && !mPlan.Zones.Park(x, z)) {
                    t.Kinds[k] = GroundKind::Paved;
                }
            }
        }
        // A copy of the ground before any road touches it. Later steps ask how high a road stands
        // over natural land, which the carved terrain could no longer tell them.
        mBase = t;
    }

    float BaseAt(float x, float z) const { return mBase.HeightAt(x, z); }

    // ---- graph
    void Graph() {
        const auto& roads = mPlan.Roads;
        std::vector<std::vector<float>> arcs;
        for (const PlanRoad& r : roads) {
            arcs.push_back(ArcLengths(r.Points, r.Closed));
        }
        // One list of cuts for each plan road, at the same index.
        std::vector<std::vector<Cut>> cuts(roads.size());
        std::vector<Vec2> junctionPoints;
        // Points less than 4 m apart become one junction, placed where the first of them was.
        // Three roads that cross almost at one spot therefore share a junction instead of having
        // tiny streets between them.
        auto junctionAt = [&](Vec2 p) {
            for (size_t k = 0; k < junctionPoints.size(); ++k) {
                if (glm::length(junctionPoints[k] - p) < 4.0f) {
                    return static_cast<int>(k);
                }
            }
            junctionPoints.push_back(p);
            return static_cast<int>(junctionPoints.size() - 1);
        };
        // Crossings between roads that meet at grade.
        for (size_t a = 0; a < roads.size(); ++a) {
            for (size_t b = a + 1; b < roads.size(); ++b) {
                const PlanRoad& ra = roads[a];
                const PlanRoad& rb = roads[b];
                // A ramp meets the streets it crosses at grade in a junction of their own, so
                // that it never runs through one; only the highway it serves passes over.
                if (ra.Elevated || rb.Elevated || (ra.JoinsAtEndsOnly && rb.JoinsAtEndsOnly)) {
                    continue;
                }
                const size_t na = ra.Closed ? ra.Points.size() : ra.Points.size() - 1;
                const size_t nb = rb.Closed ? rb.Points.size() : rb.Points.size() - 1;
                for (size_t i = 0; i < na; ++i) {
                    const Vec2 p0 = ra.Points[i];
                    const Vec2 p1 = ra.Points[(i + 1) % ra.Points.size()];
                    for (size_t k = 0; k < nb; ++k) {
                        const Vec2 q0 = rb.Points[k];
                        const Vec2 q1 = rb.Points[(k + 1) % rb.Points.size()];
                        // A quick test of bounding boxes, with 1 m to spare, before the exact one.
                        // Nearly all segment pairs stop here.
                        if (std::max(p0.x, p1.x) < std::min(q0.x, q1.x) - 1.0f ||
                            std::min(p0.x, p1.x) > std::max(q0.x, q1.x) + 1.0f ||
                            std::max(p0.y, p1.y) < std::min(q0.y, q1.y) - 1.0f ||
                            std::min(p0.y, p1.y) > std::max(q0.y, q1.y) + 1.0f) {
                            continue;
                        }
                        float t = 0.0f;
                        float u = 0.0f;
                        if (SegmentHit(p0, p1, q0, q1, t, u)) {
                            const Vec2 p = p0 + (p1 - p0) * t;
                            const int j = junctionAt(p);
                            // Both roads record the same junction, each at its own distance along,
                            // and this is what links their streets into one graph.
                            cuts[a].push_back({arcs[a][i] + t * (arcs[a][i + 1] - arcs[a][i]), j});
                            cuts[b].push_back({arcs[b][k] + u * (arcs[b][k + 1] - arcs[b][k]), j});
                        }
                    }
                }
            }
        }
        // Ends that lie on another road join it there (a street ending on a cross street, a
        // ramp on the highway); other ends are dead ends or cross the map's edge.
        for (size_t a = 0; a < roads.size(); ++a) {
            const PlanRoad& r = roads[a];
            if (r.Closed) {
                continue;
            }
            for (int end = 0; end < 2; ++end) {
                const Vec2 p = end == 0 ? r.Points.front() : r.Points.back();
                const float arcHere = end == 0 ? 0.0f : arcs[a].back();
                bool joined = false;
                for (size_t b = 0; b < roads.size() && !joined; ++b) {
                    // Only a ramp may end on the raised highway; a street that ends beneath it
                    // must not be joined to the deck.
                    if (b == a || (roads[b].Elevated && !r.JoinsAtEndsOnly)) {
                        continue;
                    }
                    // The end may already have been found as a crossing. junctionAt then returns
                    // the same junction, and the repeated cut is removed further down.
                    if (auto on = Project(roads[b], arcs[b], p, 1.5f)) {
                        const int j = junctionAt(on->second);
                        cuts[a].push_back({arcHere, j});
                        cuts[b].push_back({on->first, j});
                        joined = true;
                    }
                }
                if (!joined) {
                    // A free end gets a junction too, so each open road has a cut at both ends and
                    // its streets cover all of it.
                    cuts[a].push_back({arcHere, junctionAt(p)});
                }
            }
        }
        for (const Vec2& p : junctionPoints) {
            // Heights are not known yet. Junctions stay at 0 until Heights sets them from the
            // roads.
            RoadGraph::Junction j;
            j.Position = Vec3(p.x, 0.0f, p.y);
            mMap.Roads.Junctions.push_back(j);
        }
        // Junctions on the edge and their partners across it.
        auto& js = mMap.Roads.Junctions;
        for (size_t i = 0; i < js.size(); ++i) {
            const Vec2 p(js[i].Position.x, js[i].Position.z);
            const bool onX = std::abs(std::abs(p.x) - mHalf) < 0.01f;
            const bool onZ = std::abs(std::abs(p.y) - mHalf) < 0.01f;
            if (!onX && !onZ) {
                continue;
            }
            // The partner is the mirror point: with a size of 2000, (1000, -380) looks for (-1000,
            // -380). Near a corner the x edge wins.
            const Vec2 other = onX ? Vec2(-p.x, p.y) : Vec2(p.x, -p.y);
            for (size_t k = 0; k < js.size(); ++k) {
                if (k != i &&
                    glm::length(Vec2(js[k].Position.x, js[k].Position.z) - other) < 0.05f) {
                    js[i].OnEdge = true;
                    js[i].Partner = static_cast<int>(k);
                }
            }
        }
        // Cut every road into streets between consecutive junctions along it.
        for (size_t a = 0; a < roads.size(); ++a) {
            auto& c = cuts[a];
            // Streets are made from neighbouring cuts, so these must be in order along the road.
            std::sort(c.begin(), c.end(), [](const Cut& x, const Cut& y) { return x.Arc < y.Arc; });
            // Removes a junction recorded twice at nearly the same place. The same junction much
            // further along is kept, as a road may come back to it.
            c.erase(std::unique(c.begin(), c.end(),
                                [](const Cut& x, const Cut& y) {
                                    return x.Junction == y.Junction &&
                                           std::abs(x.Arc - y.Arc) < 5.0f;
                                }),
                    c.end());
            const PlanRoad& r = roads[a];
            // A closed road has one more piece than an open one with the same cuts, from the last
            // cut round to the first. Without any cuts it gives no streets.
            const size_t pieces = r.Closed ? c.size() : c.size() - 1;
            for (size_t k = 0; k < pieces; ++k) {
                const Cut& from = c[k];
                const Cut& to = c[(k + 1) % c.size()];
                float endArc = to.Arc;
                if (r.Closed && k + 1 == c.size()) {
                    // Carries the last piece past the start. On a ring of 8000 m with cuts at 100
                    // and 7900, it runs from 7900 to 8100.
                    endArc += arcs[a].back();
                }
                if (endArc - from.Arc < 1.0f || from.Junction == to.Junction) {
                    continue;
                }
                StreetPiece piece;
                piece.Road = static_cast<int>(a);
                piece.From = from.Junction;
                piece.To = to.Junction;
                // The piece begins at the junction and not at the road's own point, so all streets
                // of a junction meet in exactly one place.
                piece.Points.push_back(junctionPoints[static_cast<size_t>(from.Junction)]);
                const auto& arc = arcs[a];
                const size_t n = r.Points.size();
                // Goes through the road twice, the second time with the full length added, so that
                // a piece running past the start of a closed road finds its points there.
                for (size_t i = 0; i < arc.size() * 2; ++i) {
                    const float s = arc[i % arc.size()] + (i >= arc.size() ? arc.back() : 0.0f);
                    // Points within 1 m of either cut are dropped, as the junctions already stand
                    // there.
                    if (s > from.Arc + 1.0f && s < endArc - 1.0f) {
                        piece.Points.push_back(r.Points[i % arc.size() % n]);
                    }
                }
                piece.Points.push_back(junctionPoints[static_cast<size_t>(to.Junction)]);
                mPieces.push_back(std::move(piece));
            }
        }
    }

    // A stretch of one plan road between two junctions. Its points run in the road's own
    // direction, from From to To, and its first and last are the junctions themselves.
    struct StreetPiece {
        int Road = 0;
        int From = 0;
        int To = 0;
        std::vector<Vec2> Points;
        std::string Kind;  ///< empty: the road's own
    };

    // Half a metre above the water already counts, so low, wet banks become part of the bridge as
    // well. The natural ground is read, since the terrain has no roads in it yet.
    bool OverWater(Vec2 p) const { return BaseAt(p.x, p.y) < mMap.WaterLevel + 0.5f; }

    /// Streets that cross water get their own piece over it, a bridge between two banks.
    void SplitBridges() {
        std::vector<StreetPiece> out;
        auto& js = mMap.Roads.Junctions;
        for (StreetPiece& piece : mPieces) {
            const PlanRoad& r = mPlan.Roads[static_cast<size_t>(piece.Road)];
            if (r.Elevated || r.Kind == "ramp") {
                out.push_back(std::move(piece));
                continue;
            }
            // First and last point over water.
            int first = -1;
            int last = -1;
            for (size_t i = 0; i < piece.Points.size(); ++i) {
                // Only the outermost wet points matter. A dry island between them ends up under
                // the same bridge.
                if (OverWater(piece.Points[i])) {
                    first = first < 0 ? static_cast<int>(i) : first;
                    last = static_cast<int>(i);
                }
            }
            const int margin = 5;  // points, about 30 m of bank on each side
            // When the water lies too close to an end, the piece stays whole. Otherwise both
            // remaining streets keep at least two points. With 40 points and water at 15 to 20,
            // the bridge takes 10 to 25.
            if (first < 0 || first - margin < 1 ||
                last + margin > static_cast<int>(piece.Points.size()) - 2) {
                out.push_back(std::move(piece));
                continue;
            }
            const int a = first - margin;
            const int b = last + margin;
            // New junctions are added at the end, so the indices held by the other pieces stay
            // valid.
            auto newJunction = [&](Vec2 p) {
                RoadGraph::Junction j;
                j.Position = Vec3(p.x, 0.0f, p.y);
                js.push_back(j);
                return static_cast<int>(js.size() - 1);
            };
            const int ja = newJunction(piece.Points[static_cast<size_t>(a)]);
            const int jb = newJunction(piece.Points[static_cast<size_t>(b)]);
            // Neighbouring parts share the point at the cut, which leaves no gap in the road.
            StreetPiece before{piece.Road,
                               piece.From,
                               ja,
                               {piece.Points.begin(), piece.Points.begin() + a + 1},
                               {}};
            StreetPiece bridge{piece.Road,
                               ja,
                               jb,
                               {piece.Points.begin() + a, piece.Points.begin() + b + 1},
                               "bridge"};
            StreetPiece after{
                piece.Road, jb, piece.To, {piece.Points.begin() + b, piece.Points.end()}, {}};
            out.push_back(std::move(before));
            out.push_back(std::move(bridge));
            out.push_back(std::move(after));
        }
        mPieces = std::move(out);
    }

    // ---- heights
    /// The height a road's own course would take at each point, before its ends are fitted
    /// to their junctions.
    std::vector<float> Profile(const StreetPiece& piece, const PlanRoad& road) const {
        // The averages reach past the piece's ends onto the road beyond, so that two pieces
        // meeting at a junction agree on its height; cut off at the ends, each would average
        // only its own side, and a raised deck could differ by metres on either side of a
        // ramp's junction.
        const int pad = road.Elevated ? 12 + 3 * 8 : 4;
        // The padding is as far as the averaging can reach: 12 points in the first average and 8
        // in each of three smoothing passes, 36 in all for a raised road, and 4 for the others.
        const std::vector<Vec2> pts = WithRoadBeyond(piece, road, pad);
        std::vector<float> ground(pts.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            ground[i] = BaseAt(pts[i].x, pts[i].y);
        }
        std::vector<float> h(pts.size());
        const int window = road.Elevated ? 12 : 4;
        for (size_t i = 0; i < pts.size(); ++i) {
            float sum = 0.0f;
            float peak = -1e9f;
            int count = 0;
            for (int k = -window; k <= window; ++k) {
                const int m =
                    std::clamp(static_cast<int>(i) + k, 0, static_cast<int>(pts.size()) - 1);
                sum += ground[static_cast<size_t>(m)];
                peak = std::max(peak, ground[static_cast<size_t>(m)]);
                ++count;
            }
            // A deck stands 8.5 m above the mean ground, or above 2 m below the highest point
            // nearby if that is more. With a mean of 20 and a peak of 26 it takes 24 + 8.5 = 32.5.
            // Other roads follow the mean alone.
            h[i] = road.Elevated ? std::max(sum / static_cast<float>(count), peak - 2.0f) + 8.5f
                                 : sum / static_cast<float>(count);
            // Keeps a road at least 1.6 m above the water where the ground dips.
            h[i] = std::max(h[i], mMap.WaterLevel + 1.6f);
        }
        if (road.Elevated) {
            // The deck follows the high ground in long, gentle grades, never its steps.
            for (int pass = 0; pass < 3; ++pass) {
                std::vector<float> smooth(h.size());
                for (size_t i = 0; i < h.size(); ++i) {
                    float sum = 0.0f;
                    int count = 0;
                    for (int k = -8; k <= 8; ++k) {
                        const int m =
                            std::clamp(static_cast<int>(i) + k, 0, static_cast<int>(h.size()) - 1);
                        sum += h[static_cast<size_t>(m)];
                        ++count;
                    }
                    // A pass may lower a point by at most 1 m, so a crest loses no more than 3 m
                    // of its clearance in the three passes, while dips are filled freely.
                    smooth[i] = std::max(sum / static_cast<float>(count), h[i] - 1.0f);
                }
                h = std::move(smooth);
            }
        }
        return {h.begin() + pad, h.end() - pad};
    }

    /// The piece's points with `pad` of its road's points before and after it: round a closed
    /// road, across the map's edge for a road that runs from edge to edge, else the road's
    /// end point repeated.
    std::vector<Vec2> WithRoadBeyond(const StreetPiece& piece, const PlanRoad& road,
                                     int pad) const {
        const auto& r = road.Points;
        const auto n = static_cast<int>(r.size());
        const Vec2 span = r.back() - r.front();
        // A road runs from edge to edge when its ends lie a map's width apart. Its two ends are
        // then the same place, and the road can be followed across the wrap.
        const bool acrossEdge = !road.Closed && (std::abs(std::abs(span.x) - 2.0f * mHalf) < 0.5f ||
                                                 std::abs(std::abs(span.y) - 2.0f * mHalf) < 0.5f);
        auto at = [&](int i) {
            if (road.Closed) {
                return r[static_cast<size_t>(((i % n) + n) % n)];
            }
            if (acrossEdge && i < 0) {
                // Point -1 is the one before the last, because the last point and point 0 are the
                // same place. Taking off the span moves it just outside the near edge, so
                // distances and heights run on.
                return r[static_cast<size_t>(std::max(0, i + n - 1))] - span;
            }
            if (acrossEdge && i >= n) {
                return r[static_cast<size_t>(std::min(n - 1, i - n + 1))] + span;
            }
            return r[static_cast<size_t>(std::clamp(i, 0, n - 1))];
        };
        auto nearest = [&](Vec2 p) {
            int best = 0;
            for (int i = 1; i < n; ++i) {
                if (glm::length(r[static_cast<size_t>(i)] - p) <
                    glm::length(r[static_cast<size_t>(best)] - p)) {
                    best = i;
                }
            }
            return best;
        };
        const Vec2 first = piece.Points.front();
        const Vec2 last = piece.Points.back();
        // The road's points strictly outside the piece: the nearest may lie on either side.
        int before = nearest(first);
        // The road's direction at the nearest point. If that point lies level with the piece's
        // start or ahead of it, it belongs to the piece, and the one before is used.
        const Vec2 ahead = at(before + 1) - at(before - 1);
        if (glm::dot(at(before) - first, ahead) >= 0.0f) {
            --before;
        }
        int after = nearest(last);
        const Vec2 onward = at(after + 1) - at(after - 1);
        if (glm::dot(at(after) - last, onward) <= 0.0f) {
            ++after;
        }
        std::vector<Vec2> out;
        // Added from the furthest back to the nearest, so that the whole line stays in travel
        // order for the averages.
        for (int k = pad - 1; k >= 0; --k) {
            out.push_back(at(before - k));
        }
        out.insert(out.end(), piece.Points.begin(), piece.Points.end());
        for (int k = 0; k < pad; ++k) {
            out.push_back(at(after + k));
        }
        return out;
    }

    void Heights() {
        auto& js = mMap.Roads.Junctions;
        // A junction takes the height of the most important road through it.
        std::vector<int> rank(js.size(), -1);
        std::vector<float> height(js.size(), 0.0f);
        // The highway ranks first, then avenues, then other streets, and ramps last, so a ramp
        // bends to the roads it joins and does not shift them.
        auto importance = [](const PlanRoad& r) {
            return r.Elevated ? 3 : r.Kind == "ramp" ? 0 : r.Kind == "avenue" ? 2 : 1;
        };
        std::vector<std::vector<float>> profiles;
        for (const StreetPiece& piece : mPieces) {
            const PlanRoad& road = mPlan.Roads[static_cast<size_t>(piece.Road)];
            profiles.push_back(Profile(piece, road));
            const int imp = importance(road);
            for (int end = 0; end < 2; ++end) {
                const auto j = static_cast<size_t>(end == 0 ? piece.From : piece.To);
                const float h = end == 0 ? profiles.back().front() : profiles.back().back();
                // Among equals the first piece keeps its say, which makes the result depend on the
                // order of the plan's roads.
                if (imp > rank[j]) {
                    rank[j] = imp;
                    height[j] = h;
                }
            }
        }
        // A pair is visited from both sides. The second visit averages two equal numbers and
        // changes nothing.
        for (size_t j = 0; j < js.size(); ++j) {
            if (js[j].OnEdge && js[j].Partner >= 0) {
                // Both sides of the edge are one place.
                const auto p = static_cast<size_t>(js[j].Partner);
                const float h = 0.5f * (height[j] + height[p]);
                height[j] = h;
                height[p] = h;
            }
        }
        for (size_t j = 0; j < js.size(); ++j) {
            js[j].Position.y = height[j];
        }
        for (size_t s = 0; s < mPieces.size(); ++s) {
            const StreetPiece& piece = mPieces[s];
            const PlanRoad& road = mPlan.Roads[static_cast<size_t>(piece.Road)];
            std::vector<float> h = profiles[s];
            const auto& pts = piece.Points;
            std::vector<float> arc(pts.size(), 0.0f);
            for (size_t i = 1; i < pts.size(); ++i) {
                arc[i] = arc[i - 1] + glm::length(pts[i] - pts[i - 1]);
            }
            const float length = arc.back();
            const float h0 = height[static_cast<size_t>(piece.From)];
            const float h1 = height[static_cast<size_t>(piece.To)];
            const bool bridge = piece.Kind == "bridge";
            const bool ramp = road.Kind == "ramp";
            for (size_t i = 0; i < pts.size(); ++i) {
                // Share of the way along the piece. Smooth makes a ramp level where it leaves and
                // arrives; a bridge rises 2.5 m above its straight line at t = 0.5 and by nothing
                // at the banks.
                const float t = length > 0.0f ? arc[i] / length : 0.0f;
                if (ramp || bridge) {
                    // A ramp climbs evenly from one end to the other; a bridge spans
                    // straight from bank to bank with a gentle arch.
                    h[i] = glm::mix(h0, h1, ramp ? Smooth(t) : t) +
                           (bridge ? 2.5f * std::sin(glm::pi<float>() * t) : 0.0f);
                    continue;
                }
                // The difference at each end fades out over 40 m. If the profile starts at 10 m
                // and the junction is at 12, the road is raised by 2 m there, by 1 m after 20 m,
                // and not at all after 40.
                const float fade = 40.0f;
                const float w0 = 1.0f - Smooth(arc[i] / fade);
                const float w1 = 1.0f - Smooth((length - arc[i]) / fade);
                h[i] += (h0 - profiles[s].front()) * w0 + (h1 - profiles[s].back()) * w1;
            }
            // On a piece shorter than 40 m both corrections act at both ends, so the ends are set
            // outright.
            h.front() = h0;
            h.back() = h1;
            RoadGraph::Street st;
            st.From = piece.From;
            st.To = piece.To;
            st.Kind = piece.Kind.empty() ? road.Kind : piece.Kind;
            st.LanesForward = road.LanesForward;
            st.LanesBackward = road.LanesBackward;
            st.LaneWidth = road.LaneWidth;
            for (size_t i = 0; i < pts.size(); ++i) {
                st.CentreLine.emplace_back(pts[i].x, h[i], pts[i].y);
            }
            st.CentreLine.front() = js[static_cast<size_t>(piece.From)].Position;
            st.CentreLine.back() = js[static_cast<size_t>(piece.To)].Position;
            mMap.Roads.Streets.push_back(std::move(st));
            // Runs parallel to Streets: entry s tells which plan road street s came from. Both
            // lists must grow together, as Buildings and Barriers look the road up by that index.
            mStreetRoad.push_back(piece.Road);
        }
    }

    // ---- carving the ground to the roads
    void Carve() {
        MapTerrain& t = mMap.Terrain;
        const size_t n = t.Heights.size();
        // How strongly each sample is pulled to which road height (one record per sample;
        // three parallel vectors trip a false GCC 12 warning in optimised builds).
        struct Pull {
            float Weight = 0.0f;
            float Target = 0.0f;
            bool Under = false;
        };
        std::vector<Pull> pulls(n);
        // Records how a strip along a-b pulls on the samples around it, without changing the
        // ground yet. Within `core` the pull is full and at `reach` it is gone.
        auto visit = [&](Vec3 a, Vec3 b, float core, float reach, bool lowerOnly) {
            const float minX = std::min(a.x, b.x) - reach;
            const float maxX = std::max(a.x, b.x) + reach;
            const float minZ = std::min(a.z, b.z) - reach;
            const float maxZ = std::max(a.z, b.z) + reach;
            const int i0 = static_cast<int>(std::floor((minX + mHalf) / t.Cell));
            const int i1 = static_cast<int>(std::ceil((maxX + mHalf) / t.Cell));
            const int j0 = static_cast<int>(std::floor((minZ + mHalf) / t.Cell));
            const int j1 = static_cast<int>(std::ceil((maxZ + mHalf) / t.Cell));
            const Vec2 pa(a.x, a.z);
            const Vec2 ab = Vec2(b.x, b.z) - pa;
            const float len2 = glm::dot(ab, ab);
            for (int j = j0; j <= j1; ++j) {
                for (int i = i0; i <= i1; ++i) {
                    const Vec2 p(-mHalf + static_cast<float>(i) * t.Cell,
                                 -mHalf + static_cast<float>(j) * t.Cell);
                    const float u =
                        len2 > 0.0f ? std::clamp(glm::dot(p - pa, ab) / len2, 0.0f, 1.0f) : 0.0f;
                    const float d = glm::length(p - (pa + ab * u));
                    if (d > reach) {
                        continue;
                    }
                    // Indices may run off the grid on either side. Wrapping them carries a road's
                    // cutting across the edge; with 500 samples, -1 becomes 499.
                    const int wi = ((i % t.Samples) + t.Samples) % t.Samples;
                    const int wj = ((j % t.Samples) + t.Samples) % t.Samples;
                    const size_t k = static_cast<size_t>(wj) * static_cast<size_t>(t.Samples) +
                                     static_cast<size_t>(wi);
                    // The ground is aimed 12 cm below the road, so it does not show through the
                    // surface.
                    const float road = glm::mix(a.y, b.y, u) - 0.12f;
                    // Under a deck, ground already lower than the deck is left alone, while ground
                    // that would stand above it is still cut.
                    if (lowerOnly && mBase.Heights[k] < road) {
                        continue;
                    }
                    const float w = d <= core ? 1.0f : 1.0f - Smooth((d - core) / (reach - core));
                    // The stronger pull wins. Where two roads both pull fully, the lower one
                    // counts, so that the ground of a higher road does not bury it.
                    if (w > pulls[k].Weight || (w == 1.0f && road < pulls[k].Target)) {
                        pulls[k].Weight = w;
                        pulls[k].Target = road;
                    }
                    if (d <= core) {
                        pulls[k].Under = true;
                    }
                }
            }
        };
        const auto& streets = mMap.Roads.Streets;
        for (const RoadGraph::Street& st : streets) {
            // The full pull covers the lanes, the pavements and 1 m more on each side.
            const float core = StreetHalfWidth(st) + StreetPavementWidth(st) + 1.0f;
            const bool raised = st.Kind == "highway" || st.Kind == "bridge";
            for (size_t i = 0; i + 1 < st.CentreLine.size(); ++i) {
                const Vec3 a = st.CentreLine[i];
                const Vec3 b = st.CentreLine[i + 1];
                // Ground far below a deck stays where it is; ground above any road is cut.
                const bool high = raised || a.y - BaseAt(a.x, a.z) > 3.0f;
                // An ordinary road blends into the land over 14 m. A high stretch uses only 2 m
                // and just cuts, so no bank is raised beneath it. This is decided for each
                // segment, so a ramp gets banks at its low end and none higher up.
                visit(a, b, core, core + (high ? 2.0f : 14.0f), high);
            }
        }
        for (const RoadGraph::Junction& j : mMap.Roads.Junctions) {
            // Junctions up on the highway leave the ground below alone.
            if (j.Position.y - BaseAt(j.Position.x, j.Position.z) < 3.0f) {
                // A level disc for the junction, 22 m at full pull and blended out by 34 m. Both
                // ends are the same point, which the strip code takes as a segment without length.
                visit(j.Position, j.Position, 22.0f, 34.0f, false);
            }
        }
        // Applied once all pulls are known. Changing heights road by road would let overlapping
        // strips work on ground that was already moved.
        for (size_t k = 0; k < n; ++k) {
            if (pulls[k].Weight > 0.0f) {
                t.Heights[k] = glm::mix(t.Heights[k], pulls[k].Target, pulls[k].Weight);
            }
            if (pulls[k].Under && t.Kinds[k] == GroundKind::Sand) {
                t.Kinds[k] = GroundKind::Grass;
            }
        }
    }

    // ---- what stands where: a raster of taken ground, 2 m cells
    void Occupancy() {
        // A finer grid than the terrain's own data needs no link to: it is always 2 m, wraps like
        // the map, and holds 0 for free ground and 1 for taken.
        mGrid = static_cast<int>(mDesc.Size / 2.0f);
        mTaken.assign(static_cast<size_t>(mGrid) * static_cast<size_t>(mGrid), 0);
        for (const RoadGraph::Street& st : mMap.Roads.Streets) {
            const float reach = StreetHalfWidth(st) + StreetPavementWidth(st) + 1.0f;
            for (size_t i = 0; i + 1 < st.CentreLine.size(); ++i) {
                const Vec3 a = st.CentreLine[i];
                const Vec3 b = st.CentreLine[i + 1];
                const float len = glm::length(Vec2(b.x - a.x, b.z - a.z));
                // Discs a metre apart merge into one strip as wide as the street with its
                // pavements and 1 m to spare.
                for (float s = 0.0f; s <= len; s += 1.0f) {
                    const Vec3 p = glm::mix(a, b, len > 0.0f ? s / len : 0.0f);
                    MarkDisc(Vec2(p.x, p.z), reach);
                }
            }
        }
        for (const RoadGraph::Junction& j : mMap.Roads.Junctions) {
            MarkDisc(Vec2(j.Position.x, j.Position.z), 20.0f);
        }
    }

    size_t CellIndex(int i, int j) const {
        // The remainder is taken twice because in C++ it is negative for a negative index.
        i = ((i % mGrid) + mGrid) % mGrid;
        j = ((j % mGrid) + mGrid) % mGrid;
        return static_cast<size_t>(j) * static_cast<size_t>(mGrid) + static_cast<size_t>(i);
    }
    // Rounds down also for negative values, and may give a cell off the grid. With a size of 2000,
    // -1001 gives -1, which CellIndex wraps to 999.
    int CellOf(float v) const { return static_cast<int>(std::floor((v + mHalf) / 2.0f)); }

    void MarkDisc(Vec2 p, float r) {
        for (int j = CellOf(p.y - r); j <= CellOf(p.y + r); ++j) {
            for (int i = CellOf(p.x - r); i <= CellOf(p.x + r); ++i) {
                const Vec2 c(-mHalf + (static_cast<float>(i) + 0.5f) * 2.0f,
                             -mHalf + (static_cast<float>(j) + 0.5f) * 2.0f);
                // The extra metre is half a cell, so cells that the disc only partly covers are
                // taken too.
                if (glm::length(c - p) <= r + 1.0f) {
                    mTaken[CellIndex(i, j)] = 1;
                }
            }
        }
    }

    /// Calls `f` for each cell under a turned rectangle; stops early when f returns false.
    template <class F>
    bool ForFootprint(Vec2 centre, Vec2 ax, Vec2 az, Vec2 half, F&& f) const {
        // Half the diagonal, which bounds the rectangle at any angle. Both axes must have length
        // 1, as the distances along them are compared in metres.
        const float r = glm::length(half);
        for (int j = CellOf(centre.y - r); j <= CellOf(centre.y + r); ++j) {
            for (int i = CellOf(centre.x - r); i <= CellOf(centre.x + r); ++i) {
                const Vec2 c(-mHalf + (static_cast<float>(i) + 0.5f) * 2.0f,
                             -mHalf + (static_cast<float>(j) + 0.5f) * 2.0f);
                const Vec2 d = c - centre;
                if (std::abs(glm::dot(d, ax)) <= half.x + 1.0f &&
                    std::abs(glm::dot(d, az)) <= half.y + 1.0f) {
                    if (!f(CellIndex(i, j))) {
                        return false;
                    }
                }
            }
        }
        return true;
    }

    // ---- buildings along the streets
    void Buildings() {
        static constexpr uint32_t kTownColours[] = {0xF2EEE4, 0xEADFC8, 0xE8C99A, 0xD9A77E,
                                                    0xC9D6DF, 0xE9D3D0, 0xF4E7B8, 0xD8E2C8};
        static constexpr uint32_t kCityColours[] = {0xCFCAC0, 0xB8B2A8, 0xA9A39A, 0xD8D2C4,
                                                    0xBFC6CC, 0x9EA4A8, 0xC7B9A5, 0xB49A84};
        const auto& streets = mMap.Roads.Streets;
        for (size_t s = 0; s < streets.size(); ++s) {
            const RoadGraph::Street& st = streets[s];
            const PlanRoad& road = mPlan.Roads[static_cast<size_t>(mStreetRoad[s])];
            if (!road.Built || st.Kind == "bridge") {
                continue;
            }
            const float setback = StreetHalfWidth(st) + StreetPavementWidth(st) + 1.5f;
            const auto& line = st.CentreLine;
            std::vector<float> arc(line.size(), 0.0f);
            for (size_t i = 1; i < line.size(); ++i) {
                arc[i] = arc[i - 1] +
                         glm::length(Vec2(line[i].x - line[i - 1].x, line[i].z - line[i - 1].z));
            }
            for (float side : {-1.0f, 1.0f}) {
                // Keeps 12 m or more clear of the street's start, with a random shift so that the
                // two sides do not line up.
                float at = 12.0f + mRandom.Range(0.0f, 6.0f);
                while (at < arc.back() - 12.0f) {
                    // Finds the segment that holds the distance. With arcs 0, 6, 12 and `at` = 7,
                    // the first larger one is entry 2, so the place is a sixth of the way from
                    // point 1 to point 2.
                    const size_t i = static_cast<size_t>(
                        std::upper_bound(arc.begin(), arc.end(), at) - arc.begin());
                    const size_t k = std::clamp<size_t>(i, 1, line.size() - 1);
                    const float t = (at - arc[k - 1]) / std::max(arc[k] - arc[k - 1], 1e-3f);
                    const Vec3 p = glm::mix(line[k - 1], line[k], t);
                    Vec2 dir =
                        glm::normalize(Vec2(line[k].x - line[k - 1].x, line[k].z - line[k - 1].z));
                    // Right of the travel direction: heading east (1, 0) gives (0, -1), which is
                    // south.
                    const Vec2 right(dir.y, -dir.x);
                    const float density = mPlan.Zones.Density(p.x, p.z);
                    // Width and depth are drawn before the plot is tested, so skipped plots use up
                    // random numbers as well. City plots grow with density, from widths of 14 to
                    // 44 m at density 1 to barely 23 m at 0.12.
                    float width = mPlan.Town ? mRandom.Range(8.0f, 16.0f)
                                             : mRandom.Range(14.0f, 20.0f + 24.0f * density);
                    const float depth = mPlan.Town ? mRandom.Range(9.0f, 15.0f)
                                                   : mRandom.Range(14.0f, 18.0f + 16.0f * density);
                    if (density <= 0.05f || mPlan.Zones.Park(p.x, p.z)) {
                        at += 10.0f;
                        continue;
                    }
                    // Sparse ground leaves gaps between houses.
                    if (mRandom.Unit() > 0.35f + 0.75f * density) {
                        // The chance to build is 0.35 plus three quarters of the density: about 46
                        // in 100 at 0.15 and certain from 0.87 up. An empty plot is as wide as the
                        // house would have been.
                        at += width;
                        continue;
                    }
                    // The plot begins at the current distance and stretches forward, hence half
                    // the width along the street. Half the depth puts the front wall on the
                    // setback line.
                    const Vec2 centre = Vec2(p.x, p.z) + right * side * (setback + depth * 0.5f) +
                                        dir * (width * 0.5f);
                    if (!TryBuilding(centre, dir, Vec2(width, depth), density, side,
                                     mPlan.Town ? kTownColours[mRandom.Int(0, 7)]
                                                : kCityColours[mRandom.Int(0, 7)],
                                     road.Kind == "avenue" || road.RailingSide != 0)) {
                        // No room here, so it moves on by 4 m and tries again with a newly drawn
                        // size.
                        at += 4.0f;
                        continue;
                    }
                    at += width +
                          (mPlan.Town ? mRandom.Range(0.0f, 3.0f) : mRandom.Range(1.0f, 6.0f));
                }
            }
        }
    }

    bool TryBuilding(Vec2 centre, Vec2 dir, Vec2 size, float density, float side, uint32_t colour,
                     bool mainStreet) {
        if (std::abs(centre.x) > mHalf - 30.0f || std::abs(centre.y) > mHalf - 30.0f) {
            return false;  // kept off the wrapped edge, where it would be cut in two
        }
        const Vec2 ax = dir;
        const Vec2 az(dir.y * side, -dir.x * side);  // away from the street
        const Vec2 half = size * 0.5f;
        // Which way the second axis points does not matter here, because the footprint test uses
        // absolute distances.
        bool free = ForFootprint(centre, ax, Vec2(dir.y, -dir.x), half,
                                 [&](size_t k) { return mTaken[k] == 0; });
        if (!free) {
            return false;
        }
        // Not on steep or wet ground.
        float lo = 1e9f;
        float hi = -1e9f;
        // The four corners stand for the whole plot: more than 6 m between the highest and the
        // lowest, or a corner less than 1 m above the water, rules it out.
        for (float u : {-1.0f, 1.0f}) {
            for (float v : {-1.0f, 1.0f}) {
                const Vec2 c = centre + ax * (u * half.x) + az * (v * half.y);
                const float h = mMap.Terrain.HeightAt(c.x, c.y);
                lo = std::min(lo, h);
                hi = std::max(hi, h);
            }
        }
        if (hi - lo > 6.0f || lo < mMap.WaterLevel + 1.0f) {
            return false;
        }
        // Marks 1 m more on each side than was tested, so a later building or tree cannot stand
        // right against the wall.
        ForFootprint(centre, ax, Vec2(dir.y, -dir.x), half + Vec2(1.0f), [&](size_t k) {
            mTaken[k] = 1;
            return true;
        });
        MapBuilding b;
        b.Centre = centre;
        // The footprint's depth (local z) points away from the street.
        b.Yaw = glm::degrees(std::atan2(az.x, az.y));
        b.Size = size;
        // The foundation goes 1 m below the lowest corner, and below the ground at the centre if
        // that is lower, so that no gap shows under the walls on a slope.
        b.Base = lo - 1.0f;
        const float ground = mMap.Terrain.HeightAt(centre.x, centre.y);
        b.Base = std::min(b.Base, ground - 1.0f);
        if (mPlan.Town) {
            // Two floors at the edge of town and up to five at density 1. Two floors make a height
            // of 7 m.
            const int floors = mRandom.Int(2, 2 + static_cast<int>(3.0f * density));
            b.Height = 3.0f * static_cast<float>(floors) + 1.0f;
            b.Roof = floors <= 3 && mRandom.Unit() < 0.7f ? 1 : 0;
            b.Style = mRandom.Unit() < 0.8f ? 0 : 1;
        } else {
            // Squaring the density keeps tall buildings near the middle. At density 1 there can be
            // 39 floors, at 0.5 no more than 12. The extra draw inside the upper limit makes high
            // counts rare.
            const float tall = density * density;
            const int floors = mRandom.Int(3, 4 + static_cast<int>(36.0f * tall * mRandom.Unit()));
            b.Height = 3.0f * static_cast<float>(floors) + 2.0f;
            b.Style =
                floors > 12 ? (mRandom.Unit() < 0.7f ? 2 : 0) : (mRandom.Unit() < 0.5f ? 1 : 0);
            b.Roof = floors <= 4 && density < 0.3f && mRandom.Unit() < 0.5f ? 1 : 0;
        }
        b.Colour = colour;
        // On a main street the answer is known without a draw, as the test stops at its first
        // part. Changing this order would shift the random stream for all that follows.
        b.Shops = mainStreet || (density > 0.5f && mRandom.Unit() < 0.6f);
        mMap.Buildings.push_back(b);
        return true;
    }

    // ---- street lights, barriers, trees
    template <class F>
    void Walk(const RoadGraph::Street& st, float from, float step, F&& f) {
        // Calls f every `step` metres along the street, leaving out `from` metres at each end. A
        // street no longer than twice `from` gets no call at all. Lengths include the slope,
        // unlike those in Buildings.
        const auto& line = st.CentreLine;
        std::vector<float> arc(line.size(), 0.0f);
        for (size_t i = 1; i < line.size(); ++i) {
            arc[i] = arc[i - 1] + glm::length(line[i] - line[i - 1]);
        }
        for (float at = from; at < arc.back() - from; at += step) {
            const size_t i =
                static_cast<size_t>(std::upper_bound(arc.begin(), arc.end(), at) - arc.begin());
            const size_t k = std::clamp<size_t>(i, 1, line.size() - 1);
            const float t = (at - arc[k - 1]) / std::max(arc[k] - arc[k - 1], 1e-3f);
            Vec3 d = line[k] - line[k - 1];
            // Flattened, so that offsets to the side stay level on a hill.
            d.y = 0.0f;
            d = glm::normalize(d);
            f(glm::mix(line[k - 1], line[k], t), d);
        }
    }

    void Lights() {
        const auto& streets = mMap.Roads.Streets;
        for (size_t s = 0; s < streets.size(); ++s) {
            const RoadGraph::Street& st = streets[s];
            const float pw = StreetPavementWidth(st);
            if (pw <= 0.0f) {
                continue;
            }
            const float offset = StreetHalfWidth(st) + 0.6f;
            int k = 0;
            Walk(st, 30.0f, 34.0f, [&](const Vec3& p, const Vec3& d) {
                // Sides alternate, so with 34 m between lights each side has one every 68 m.
                const float side = (k++ % 2 == 0) ? 1.0f : -1.0f;
                const Vec3 right(d.z, 0.0f, -d.x);
                MapLight l;
                l.Position = p + right * (side * offset) + Vec3(0, 0.14f, 0);
                // The light is turned to face back over the road.
                const Vec3 in = -right * side;
                l.Yaw = glm::degrees(std::atan2(in.x, in.z));
                mMap.Lights.push_back(l);
            });
        }
    }

    void Barriers() {
        const auto& streets = mMap.Roads.Streets;
        for (size_t s = 0; s < streets.size(); ++s) {
            const RoadGraph::Street& st = streets[s];
            const PlanRoad& road = mPlan.Roads[static_cast<size_t>(mStreetRoad[s])];
            const bool fast = st.Kind == "highway" || st.Kind == "ramp";
            const bool bridge = st.Kind == "bridge";
            if (!fast && !bridge && road.RailingSide == 0) {
                continue;
            }
            // On the highway and its ramps the barrier stands just inside the road's edge;
            // elsewhere it follows the outer edge of the pavement.
            const float offset = fast ? StreetHalfWidth(st) - 0.3f
                                      : StreetHalfWidth(st) + StreetPavementWidth(st) - 0.15f;
            for (float side : {-1.0f, 1.0f}) {
                if (!fast && !bridge && side != static_cast<float>(road.RailingSide)) {
                    continue;
                }
                MapBarrier b;
                b.Kind = fast ? (st.Kind == "highway" ? MapBarrier::Type::Wall
                                                      : MapBarrier::Type::GuardRail)
                              : MapBarrier::Type::Railing;
                const float lift = fast ? 0.0f : 0.14f;
                // Ends the current run and stores it if it has at least two points, as one point
                // makes no line. The kind is kept for the next run.
                const auto flush = [&] {
                    if (b.Line.size() >= 2) {
                        mMap.Barriers.push_back(b);
                    }
                    b.Line.clear();
                };
                // Clear of the junctions at both ends, so that ramps can merge.
                Walk(st, fast ? 50.0f : 22.0f, 4.0f, [&](const Vec3& p, const Vec3& d) {
                    const Vec3 right(d.z, 0.0f, -d.x);
                    const Vec3 at = p + right * (side * offset) + Vec3(0, lift, 0);
                    // Reaching the gap closes the run on one side. Points beyond it start a new
                    // one, so the railing becomes two separate barriers.
                    if (at.x > road.RailingGapFromX && at.x < road.RailingGapToX) {
                        flush();
                        return;
                    }
                    b.Line.push_back(at);
                });
                // The last run has no gap after it to close it.
                flush();
            }
        }
    }

    void Trees() {
        const MapTerrain& t = mMap.Terrain;
        const int wanted = mPlan.Town ? 2600 : 5200;
        int planted = 0;
        // Gives up after twelve tries for each wanted tree, so a map with little free ground still
        // finishes, with fewer trees.
        for (int tries = 0; tries < wanted * 12 && planted < wanted; ++tries) {
            const float x = mRandom.Range(-mHalf + 4.0f, mHalf - 4.0f);
            const float z = mRandom.Range(-mHalf + 4.0f, mHalf - 4.0f);
            const float h = t.HeightAt(x, z);
            if (h < mMap.WaterLevel + 2.0f) {
                continue;
            }
            const bool park = mPlan.Zones.Park(x, z);
            const float density = mPlan.Zones.Density(x, z);
            // Parks and open hillsides are wooded; built-up ground has the odd tree.
            const float chance = park ? 0.9f : density <= 0.05f ? 0.45f : 0.04f;
            // The draw comes before the look at the raster, so a spot turned down by chance costs
            // no search.
            if (mRandom.Unit() > chance) {
                continue;
            }
            bool free = true;
            ForFootprint(Vec2(x, z), Vec2(1, 0), Vec2(0, 1), Vec2(2.0f), [&](size_t k) {
                free = free && mTaken[k] == 0;
                return free;
            });
            if (!free) {
                continue;
            }
            // Marks the tree's own ground, so later trees keep their distance.
            MarkDisc(Vec2(x, z), 2.0f);
            mMap.Trees.push_back({Vec3(x, h, z), mRandom.Range(0.75f, 1.3f)});
            ++planted;
        }
    }

    // ---- the free-ride start
    void Spawn() {
        const auto& streets = mMap.Roads.Streets;
        float best = 1e9f;
        MapSpawn spawn;
        for (const RoadGraph::Street& st : streets) {
            if (st.Kind == "highway" || st.Kind == "ramp" || st.Kind == "bridge") {
                continue;
            }
            for (size_t i = 1; i + 1 < st.CentreLine.size(); ++i) {
                const Vec3 p = st.CentreLine[i];
                Vec3 d = st.CentreLine[i + 1] - st.CentreLine[i - 1];
                d.y = 0.0f;
                d = glm::normalize(d);
                const Vec2 flat(d.x, d.z);
                // The cosine between the street and the wanted heading: above 0.9 is within about
                // 26 degrees, below -0.9 is as close to the opposite way.
                const float along = glm::dot(flat, mPlan.SpawnHeading);
                const float dist = glm::length(Vec2(p.x, p.z) - mPlan.SpawnNear);
                // Near the wanted place, heading the wanted way, well clear of junctions.
                const float score = dist + (along > 0.9f ? 0.0f : along < -0.9f ? 5.0f : 1e6f);
                // A street running the opposite way costs 5 m, since a rider can start in its
                // other lane; one at an angle costs a million and is taken only if nothing better
                // exists. At least eight points must lie on each side, which is close to 50 m at
                // the usual spacing.
                if (score < best && i > 8 && i + 8 < st.CentreLine.size()) {
                    best = score;
                    const Vec3 right(d.z, 0.0f, -d.x);
                    // When the street's points run against the wanted heading, both the side and
                    // the direction are turned round. The start is then still to the right of the
                    // way the rider faces, half a lane from the centre line.
                    const float lane = along > 0.0f ? 1.0f : -1.0f;
                    spawn.Position = p + right * (lane * 0.5f * st.LaneWidth);
                    const Vec3 heading = d * lane;
                    spawn.Yaw = glm::degrees(std::atan2(heading.x, heading.z));
                }
            }
        }
        // One start is added in any case. If no street qualifies, it is the default one.
        mMap.Spawns.push_back(spawn);
    }

    const MapDescription& mDesc;
    Plan mPlan;
    Random mRandom;
    float mHalf = 0.0f;
    MapData mMap;
    // The natural ground, set once in BaseTerrain.
    MapTerrain mBase;
    std::vector<StreetPiece> mPieces;
    std::vector<int> mStreetRoad;
    int mGrid = 0;
    std::vector<uint8_t> mTaken;
};

}  // namespace

// Reads and checks a description. Each failure is logged with the path and returns nothing, so a
// caller gets either a complete description or none.
std::optional<MapDescription> MapDescription::Load(const std::filesystem::path& path) {
    std::ifstream file(path);
    if (!file) {
        engine::log::Error("Map description {} cannot be opened", path.string());
        return std::nullopt;
    }
    // With exceptions turned off, a syntax error gives a discarded value, which is tested next.
    const nlohmann::json json = nlohmann::json::parse(file, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        engine::log::Error("Map description {} is not a JSON object", path.string());
        return std::nullopt;
    }
    MapDescription d;
    // `at` throws for a missing field and `get` for one of the wrong type; both end in the same
    // handler.
    try {
        d.Id = json.at("id").get<int>();
        d.Name = json.at("name").get<std::string>();
        d.Layout = json.at("layout").get<std::string>();
        d.Seed = json.at("seed").get<uint32_t>();
        d.Size = json.at("size").get<float>();
        d.Cell = json.at("cell").get<float>();
        d.File = json.at("file").get<std::string>();
    } catch (const nlohmann::json::exception& e) {
        engine::log::Error("Map description {} lacks a field: {}", path.string(), e.what());
        return std::nullopt;
    }
    // A whole number of cells must fit the map to within 1 cm, as the terrain wraps. Cells of 4 m
    // fit a size of 2000; cells of 3 m give 667 x 3 = 2001 and are refused.
    if ((d.Layout != "coastal-town" && d.Layout != "hilly-city") || d.Size < 200.0f ||
        d.Cell <= 0.0f || std::abs(std::round(d.Size / d.Cell) * d.Cell - d.Size) > 0.01f) {
        engine::log::Error(
            "Map description {} has an unknown layout or a cell that does not divide the size",
            path.string());
        return std::nullopt;
    }
    return d;
}

// Any layout name other than coastal-town builds the hilly city; Load lets no third name through.
MapData Generate(const MapDescription& description) {
    Plan plan = description.Layout == "coastal-town" ? CoastalTown(description.Size)
                                                     : HillyCity(description.Size);
    // The description is only referred to, which is fine here because the builder is gone by the
    // end of this statement.
    MapData map = Builder(description, std::move(plan)).Run();
    // Traffic's lanes come from the same street plan as the road meshes, so they always agree.
    map.Lanes = BuildLaneNetwork(map.Roads);
    return map;
}

}  // namespace openmoto::mapgen
