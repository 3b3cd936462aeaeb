/*
 * Turns a graph of streets and junctions into roads made of lane curves, with links from lane to
 * lane and right-of-way flags at crossings. Streets are checked, sorted around their junctions,
 * shortened to leave room there, and laid as side-by-side lanes cut into fitted pieces. Laying a
 * street also records where its lanes start and end, and the junction steps join those recorded
 * ends with connector lanes or, across the map edge, with direct links. Streets therefore have to
 * be laid before junctions. A lane is addressed by its road's index in the network and its own
 * index in that road, so the order of insertion is part of the result.
 */
#include "game/traffic/LaneNetworkBuilder.h"

#include "engine/log/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "game/traffic/LaneGeometry.h"

#include <algorithm>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace openmoto {
namespace {

using engine::Vec2;
using engine::Vec3;
using Desc = LaneNetworkDescription;

constexpr float kFitTolerance = 0.3f;        ///< metres a street lane may stray from its line
constexpr float kStraightTolerance = 0.05f;  ///< metres off the chord that still count as straight
constexpr float kMaxPieceLength = 150.0f;    ///< metres of street per lane curve
// Compared with the angle between the tangents at a piece's two ends, not with the sum of the
// bends between them.
constexpr float kMaxPieceTurnDegrees = 90.0f;
constexpr float kJunctionMargin = 1.0f;   ///< metres between a crossing street's edge and the stop
constexpr float kBendMargin = 0.5f;       ///< metres of connector on a straight continuation
constexpr float kMaxSetbackShare = 0.4f;  ///< of a street's length, at each end
// The exit nearest to straight ahead counts as going straight only when it turns by less than
// this.
constexpr float kStraightOnDegrees = 45.0f;
constexpr float kUTurnDegrees = 150.0f;  ///< sharper turns into another street count as U-turns
constexpr float kMainStreetDegrees = 135.0f;  ///< opposite arms at least this far apart
// Segments per connector path in the conflict test, so a path holds 17 points.
constexpr int kConflictSamples = 16;

float Flat(const Vec3& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// A vertical or zero vector has no level heading, so +Z stands in for it and callers can rely on a
// result of unit length.
Vec3 FlatUnit(const Vec3& v) {
    const float length = Flat(v);
    return length > 1e-6f ? Vec3(v.x / length, 0.0f, v.z / length) : Vec3(0.0f, 0.0f, 1.0f);
}

/// Right of travel along a level heading (left-handed, y up).
Vec3 RightOf(const Vec3& flatHeading) {
    // Heading +Z (0, 0, 1) gives +X (1, 0, 0), and heading +X gives -Z.
    return Vec3(flatHeading.z, 0.0f, -flatHeading.x);
}

float PolylineLength(const std::vector<Vec3>& line) {
    float length = 0.0f;
    for (size_t i = 1; i < line.size(); ++i) {
        length += engine::math::Distance(line[i - 1], line[i]);
    }
    return length;
}

/// The centre line without `fromStart` metres at its start and `fromEnd` at its end.
std::vector<Vec3> Trim(const std::vector<Vec3>& line, float fromStart, float fromEnd) {
    // The result has at least two points, the two cut points, which TangentAt and OffsetLine need.
    // ComputeSetbacks holds each cut to 40 percent of the street, so the start cut stays before
    // the end cut: a 100 m line loses at most 40 m at either end and keeps 20 m.
    const float total = PolylineLength(line);
    const float stop = total - fromEnd;
    auto pointAt = [&](float distance) {
        float walked = 0.0f;
        for (size_t i = 1; i < line.size(); ++i) {
            const float segment = engine::math::Distance(line[i - 1], line[i]);
            // Segments of zero length are passed over, since the interpolation divides by the
            // segment's length.
            if (walked + segment >= distance && segment > 0.0f) {
                return line[i - 1] + (line[i] - line[i - 1]) * ((distance - walked) / segment);
            }
            walked += segment;
        }
        return line.back();
    };
    // Inner points closer than this to a cut are dropped, because a tiny first or last segment
    // would give an unreliable tangent there.
    constexpr float kMinSpacing = 0.05f;
    std::vector<Vec3> trimmed{pointAt(fromStart)};
    float walked = 0.0f;
    for (size_t i = 1; i + 1 < line.size(); ++i) {
        walked += engine::math::Distance(line[i - 1], line[i]);
        if (walked > fromStart + kMinSpacing && walked < stop - kMinSpacing) {
            trimmed.push_back(line[i]);
        }
    }
    trimmed.push_back(pointAt(stop));
    return trimmed;
}

/// Unit 3-D tangent of a polyline at point i: the end segments' directions, the mean of the
/// two neighbouring segments inside, so that neighbouring pieces join without a kink.
Vec3 TangentAt(const std::vector<Vec3>& line, size_t i) {
    if (i == 0) {
        return engine::math::Normalized(line[1] - line[0]);
    }
    if (i + 1 == line.size()) {
        return engine::math::Normalized(line[i] - line[i - 1]);
    }
    const Vec3 mean = engine::math::Normalized(line[i] - line[i - 1]) +
                      engine::math::Normalized(line[i + 1] - line[i]);
    const Vec3 unit = engine::math::Normalized(mean);
    // Where the line doubles straight back, the two directions cancel and the mean has no
    // direction, so the outgoing segment decides.
    return unit == Vec3(0.0f) ? engine::math::Normalized(line[i + 1] - line[i]) : unit;
}

/// The line moved `offset` metres to the right of travel, mitred at the inner points.
std::vector<Vec3> OffsetLine(const std::vector<Vec3>& line, float offset) {
    // The result has one point for each input point, at the same index. LayStreet relies on this
    // to use the centre line's break indices on the offset lanes.
    std::vector<Vec3> moved(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        Vec3 normal;
        if (i == 0 || i + 1 == line.size()) {
            normal = RightOf(FlatUnit(i == 0 ? line[1] - line[0] : line[i] - line[i - 1]));
        } else {
            const Vec3 before = RightOf(FlatUnit(line[i] - line[i - 1]));
            const Vec3 after = RightOf(FlatUnit(line[i + 1] - line[i]));
            // Dividing by the cosine of half the bend stretches the offset at a corner. A 90
            // degree bend gives 1 / 0.707, about 1.41 times the offset; the 0.5 floor caps it at
            // twice the offset, which a bend of 120 degrees reaches.
            const Vec3 mean = FlatUnit(before + after);
            // The mitre keeps the lane parallel to both segments; capped on hairpins.
            normal = mean / std::max(glm::dot(mean, before), 0.5f);
        }
        // The normal is level, so the lane keeps the centre line's height.
        moved[i] = line[i] + normal * offset;
    }
    return moved;
}

/// Metres from the lane's centre line to the right of travel for lane k (0 = kerb) of a
/// direction with `count` lanes. A two-way street's centre line divides its directions; a
/// one-way street's lanes sit either side of it.
float LaneOffset(int k, int count, bool twoWay, float width) {
    if (twoWay) {
        // With two lanes of 3 m in this direction, the kerb lane lies at 4.5 m and the inner one
        // at 1.5 m. The opposite direction uses the reversed line, so its positive offsets fall on
        // the other side of the street.
        return (static_cast<float>(count - k) - 0.5f) * width;
    }
    // Three one-way lanes of 3 m lie at +3, 0 and -3 m, kerb lane first.
    return (static_cast<float>(count - 1) * 0.5f - static_cast<float>(k)) * width;
}

/// One curve through points[first..last] leaving along startTangent and arriving along
/// endTangent: straight when the points are, otherwise a cubic whose handle lengths are fitted
/// to the points by least squares.
struct FittedCurve {
    std::array<Vec3, 4> Points{};
    int ControlPointCount = 0;
    float Error = 0.0f;  ///< metres, the farthest a point lies from the curve
};

FittedCurve FitPiece(const std::vector<Vec3>& line, size_t first, size_t last,
                     const Vec3& startTangent, const Vec3& endTangent) {
    FittedCurve fit;
    const Vec3 p0 = line[first];
    const Vec3 p3 = line[last];
    fit.Points = {p0, Vec3(0.0f), Vec3(0.0f), p3};
    const float chord = engine::math::Distance(p0, p3);
    if (chord < 1e-3f) {
        return fit;
    }
    // Samples: the points and the middle of every segment, by length along the line.
    std::vector<Vec3> samples;
    // Each sample's distance along the line, later divided by the total to serve as its curve
    // parameter.
    std::vector<float> params;
    float walked = 0.0f;
    for (size_t i = first; i <= last; ++i) {
        if (i > first) {
            const float segment = engine::math::Distance(line[i - 1], line[i]);
            samples.push_back((line[i - 1] + line[i]) * 0.5f);
            params.push_back(walked + segment * 0.5f);
            walked += segment;
        }
        samples.push_back(line[i]);
        params.push_back(walked);
    }
    // The length walked is no less than the chord, which is at least 0.001 here, so the division
    // is defined.
    for (float& u : params) {
        u /= walked;
    }
    const Vec3 along = (p3 - p0) / chord;
    float offChord = 0.0f;
    for (const Vec3& sample : samples) {
        const Vec3 rel = sample - p0;
        // Removing the part along the chord leaves the sample's perpendicular distance from the
        // chord's line.
        offChord = std::max(offChord, engine::math::Magnitude(rel - along * glm::dot(rel, along)));
    }
    constexpr float kStraightCos = 0.9998f;  // about 1 degree
    // Points in a row are not enough for a straight piece. The tangents must agree with the chord
    // too, because an inner tangent is averaged with the neighbouring segment, and a straight
    // piece beside a bend would then meet its neighbour at a kink.
    if (offChord <= kStraightTolerance && glm::dot(startTangent, along) > kStraightCos &&
        glm::dot(endTangent, along) > kStraightCos) {
        fit.Error = offChord;
        return fit;
    }

    // Least squares for the handle lengths a and b of p1 = p0 + a·t0, p2 = p3 − b·t1.
    float c11 = 0.0f;
    float c12 = 0.0f;
    float c22 = 0.0f;
    float x1 = 0.0f;
    float x2 = 0.0f;
    // Builds the two normal equations that make the squared distances between samples and curve
    // smallest, with the ends and tangent directions held fixed and only the two handle lengths
    // free.
    for (size_t i = 0; i < samples.size(); ++i) {
        const float u = params[i];
        const float v = 1.0f - u;
        const float b0 = v * v * v;
        const float b1 = 3.0f * v * v * u;
        const float b2 = 3.0f * v * u * u;
        const float b3 = u * u * u;
        const Vec3 a1 = startTangent * b1;
        const Vec3 a2 = -endTangent * b2;
        // The part of the sample the handles must explain. p1 and p2 start from p0 and p3, so
        // their weights are added to those of the end points: at u = 0.5 the four weights are
        // 0.125, 0.375, 0.375 and 0.125, and p0 and p3 count 0.5 each.
        const Vec3 rest = samples[i] - (p0 * (b0 + b1) + p3 * (b2 + b3));
        c11 += glm::dot(a1, a1);
        c12 += glm::dot(a1, a2);
        c22 += glm::dot(a2, a2);
        x1 += glm::dot(rest, a1);
        x2 += glm::dot(rest, a2);
    }
    const float det = c11 * c22 - c12 * c12;
    // These defaults stay in use when the equations have no clear solution or the solution is
    // rejected below.
    float handleA = chord / 3.0f;
    float handleB = chord / 3.0f;
    if (std::abs(det) > 1e-9f) {
        // Cramer's rule for the two unknowns. Both handles are accepted together or not at all:
        // each has to lie between 0.05 and 2 times the chord, so for a 30 m chord between 1.5 and
        // 60 m.
        const float a = (x1 * c22 - x2 * c12) / det;
        const float b = (c11 * x2 - c12 * x1) / det;
        // Degenerate or looping solutions fall back to the usual third of the chord.
        if (std::isfinite(a) && std::isfinite(b) && a > 0.05f * chord && b > 0.05f * chord &&
            a < 2.0f * chord && b < 2.0f * chord) {
            handleA = a;
            handleB = b;
        }
    }
    fit.Points = {p0, p0 + startTangent * handleA, p3 - endTangent * handleB, p3};
    fit.ControlPointCount = 2;
    // The error is measured against the finished curve at its nearest point, not at the assumed
    // parameters, so uneven spacing along the curve does not count as straying.
    fit.Error = lanes::DistanceToCurve(samples, fit.Points, fit.ControlPointCount);
    return fit;
}

// Fills in the values derived from the curve: its length and the travel direction at t = 0, 0.2,
// 0.4, 0.6, 0.8 and 1. Street pieces and junction connectors both come through here, so they are
// measured in the same way. The links and flags are added later by the callers.
Desc::LaneDesc MakeLane(const std::array<Vec3, 4>& points, int controlPointCount) {
    Desc::LaneDesc lane;
    lane.Points = points;
    lane.ControlPointCount = controlPointCount;
    lane.CachedLength = lanes::CurveLength(points, controlPointCount);
    for (int i = 0; i < 6; ++i) {
        const float t = static_cast<float>(i) / 5.0f;
        Vec3 forward = engine::math::Normalized(lanes::CurveVelocity(points, controlPointCount, t));
        // The derivative vanishes where a handle has no length, and the chord then gives the
        // direction. If the ends coincide as well, there is no direction to look along and a fixed
        // rotation is stored.
        if (forward == Vec3(0.0f)) {
            forward = engine::math::Normalized(points[3] - points[0]);
        }
        lane.CachedDir[static_cast<size_t>(i)] = forward == Vec3(0.0f)
                                                     ? engine::MakeQuat(0.0f, 0.0f, 0.0f, 1.0f)
                                                     : engine::math::LookRotation(forward);
    }
    return lane;
}

/// A street's end at a junction.
struct StreetEnd {
    int Street = -1;
    bool AtTo = false;
    Vec3 OutDir{0.0f};  ///< level unit direction leaving the junction along the street
};

/// A lane that starts or ends at a junction, with where and which way.
struct LaneEnd {
    JointLaneData Id{-1, -1};
    Vec3 Point{0.0f};
    Vec3 Heading{0.0f};  ///< unit, direction of travel
    float Width = 0.0f;
};

/// Lanes at one street end, kerb lane first.
struct EndLanes {
    std::vector<LaneEnd> Arriving;
    std::vector<LaneEnd> Leaving;
};

// Chosen by ClassifyJunctions from the number of valid street ends: none, one, two, or three and
// more. Wrap is for map-edge junctions paired with another one.
enum class JunctionKind { Unused, DeadEnd, Bend, Intersection, Wrap };

// Decides which lanes LayIntersection pairs up and how early FlagConnectors considers a connector.
enum class Movement { Straight, Right, Left, UTurn };

/// Kerb lane to kerb lane; the surplus lanes of the wider side merge into or fan out from
/// the innermost lane of the narrower.
std::vector<std::pair<int, int>> ThroughPairs(int in, int out) {
    std::vector<std::pair<int, int>> pairs;
    // Three lanes into one give (0,0), (1,0), (2,0); one into two gives (0,0), (0,1). Both counts
    // must be at least 1, or the clamp yields index -1; callers return or skip first when either
    // side is empty.
    for (int k = 0; k < std::max(in, out); ++k) {
        pairs.emplace_back(std::min(k, in - 1), std::min(k, out - 1));
    }
    return pairs;
}

/// Innermost lane to innermost lane, so the turning curves nest without crossing.
std::vector<std::pair<int, int>> TurnAroundPairs(int in, int out) {
    std::vector<std::pair<int, int>> pairs;
    for (int m = 0; m < std::max(in, out); ++m) {
        // Counts down from the innermost lane: two arriving and one leaving give (1,0) and then
        // (0,0). As in ThroughPairs, neither count may be 0.
        pairs.emplace_back(in - 1 - std::min(m, in - 1), out - 1 - std::min(m, out - 1));
    }
    return pairs;
}

/// A connector's curve from the end of one lane to the start of another.
std::pair<std::array<Vec3, 4>, int> ConnectorCurve(const LaneEnd& from, const LaneEnd& to) {
    const Vec3 p0 = from.Point;
    const Vec3 p3 = to.Point;
    const Vec3 f0 = FlatUnit(from.Heading);
    const Vec3 f3 = FlatUnit(to.Heading);
    const float chord = Flat(p3 - p0);
    // Lane ends that practically coincide need no shape, and the handles below would shrink to
    // nothing.
    if (chord < 0.01f) {
        return {{p0, Vec3(0.0f), Vec3(0.0f), p3}, 0};
    }
    const float rise = p3.y - p0.y;
    // True for headings more than about 154 degrees apart, as at a dead end.
    if (glm::dot(f0, f3) < -0.9f) {
        // Turning round: a half circle across the gap between the two lanes.
        const float handle = chord * 2.0f / 3.0f;
        // Two thirds of the gap is the usual cubic handle for a half circle. For lanes 3 m apart
        // the handles are 2 m, and the middle of the curve lies 0.75 x 2 = 1.5 m ahead, which is
        // the radius.
        return {{p0, p0 + f0 * handle, p3 - f3 * handle, p3}, 2};
    }
    if (engine::math::Angle(f0, f3) >= 20.0f) {
        // A corner: one control point where the two lanes' lines meet, if they meet ahead.
        const float cross = f0.x * f3.z - f0.z * f3.x;
        if (std::abs(cross) > 1e-4f) {
            const Vec3 gap = p3 - p0;
            const float s = (gap.x * f3.z - gap.z * f3.x) / cross;
            const float u = (gap.x * f0.z - gap.z * f0.x) / cross;
            if (s > 0.0f && u > 0.0f && s < 3.0f * chord && u < 3.0f * chord) {
                Vec3 corner = p0 + f0 * s;
                corner.y = p0.y + rise * 0.5f;
                return {{p0, corner, Vec3(0.0f), p3}, 1};
            }
        }
    }
    const float handle = chord / 3.0f;
    Vec3 p1 = p0 + f0 * handle;
    Vec3 p2 = p3 - f3 * handle;
    // Control heights at one and two thirds of the rise make the height change evenly with t. The
    // level headings carry no slope of their own, so the whole climb comes from these two lines.
    p1.y = p0.y + rise / 3.0f;
    p2.y = p0.y + rise * 2.0f / 3.0f;
    return {{p0, p1, p2, p3}, 2};
}

/// A connector of an intersection with what the flag rule needs to know about it.
struct Connector {
    JointLaneData From{-1, -1};
    JointLaneData To{-1, -1};
    Movement Move = Movement::Straight;
    bool OnMainStreet = false;
    // Points along the curve seen from above, as x and z; height plays no part in the conflict
    // test.
    std::vector<Vec2> Path;
    float Clearance = 0.0f;
};

// Shortest distance between segments a-b and c-d in the plane.
float SegmentDistance(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    auto cross = [](Vec2 u, Vec2 v) { return u.x * v.y - u.y * v.x; };
    const float d1 = cross(b - a, c - a);
    const float d2 = cross(b - a, d - a);
    const float d3 = cross(d - c, a - c);
    const float d4 = cross(d - c, b - c);
    // Each segment has its ends on different sides of the other one, so they cross.
    if (((d1 > 0.0f) != (d2 > 0.0f)) && ((d3 > 0.0f) != (d4 > 0.0f))) {
        return 0.0f;
    }
    auto pointToSegment = [](Vec2 p, Vec2 s, Vec2 e) {
        const Vec2 se = e - s;
        const float lengthSq = glm::dot(se, se);
        const float t =
            lengthSq > 0.0f ? engine::math::Clamp01(glm::dot(p - s, se) / lengthSq) : 0.0f;
        return glm::length(p - (s + se * t));
    };
    // Segments that do not cross are closest at an end point of one of them, so four
    // point-to-segment distances are enough.
    return std::min({pointToSegment(a, c, d), pointToSegment(b, c, d), pointToSegment(c, a, b),
                     pointToSegment(d, a, b)});
}

// Tells whether two cars on these connectors could get in each other's way. The test on the shared
// start must come first: connectors from one lane overlap near that start and would otherwise
// count as conflicting by distance.
bool Conflicts(const Connector& a, const Connector& b) {
    if (a.From == b.From) {
        return false;  // they part at the start; a car takes one or the other
    }
    if (a.To == b.To) {
        return true;
    }
    // The smaller clearance decides, so a narrow lane passing a wide one is judged by the narrow
    // lane's measure.
    const float clearance = std::min(a.Clearance, b.Clearance);
    for (size_t i = 1; i < a.Path.size(); ++i) {
        for (size_t j = 1; j < b.Path.size(); ++j) {
            if (SegmentDistance(a.Path[i - 1], a.Path[i], b.Path[j - 1], b.Path[j]) < clearance) {
                return true;
            }
        }
    }
    return false;
}

// Holds the working state of one build. Each step fills per-street or per-junction tables that
// later steps read by index, so the order in Build matters. Streets that fail validation keep
// their index and are skipped, which lets the tables line up with the graph throughout.
class Builder {
public:
    explicit Builder(const RoadGraph& graph) : mGraph(graph) {}

    // Junction kinds are needed for the setbacks, the setbacks for trimming the streets, and the
    // laid streets for the lane ends that the junctions connect. The finished network is moved out
    // at the end, so a Builder serves for one call.
    Desc Build() {
        mNetwork.MapSize = mGraph.MapSize;
        ValidateStreets();
        CollectEnds();
        ClassifyJunctions();
        ComputeSetbacks();
        for (size_t s = 0; s < mGraph.Streets.size(); ++s) {
            if (mValid[s]) {
                LayStreet(static_cast<int>(s));
            }
        }
        // Numbered before any junction is laid, since an intersection's road stores its id when it
        // is created.
        const std::vector<int> intersectionIds = NumberIntersections();
        for (size_t j = 0; j < mGraph.Junctions.size(); ++j) {
            const int junction = static_cast<int>(j);
            switch (mKinds[j]) {
                case JunctionKind::Unused:
                    break;
                case JunctionKind::DeadEnd:
                    LayDeadEnd(junction);
                    break;
                case JunctionKind::Bend:
                    LayBend(junction);
                    break;
                case JunctionKind::Intersection:
                    LayIntersection(junction, intersectionIds[j]);
                    break;
                case JunctionKind::Wrap:
                    LayWrap(junction);
                    break;
            }
        }
        return std::move(mNetwork);
    }

private:
    /// Intersection ids count outward from the middle of the map, nearest first (ties in
    /// junction order), so that the ids of a town's centre stay put while its outskirts
    /// change, and missions can name a central crossing by its id.
    std::vector<int> NumberIntersections() const {
        std::vector<int> order;
        for (size_t j = 0; j < mGraph.Junctions.size(); ++j) {
            if (mKinds[j] == JunctionKind::Intersection) {
                order.push_back(static_cast<int>(j));
            }
        }
        auto distanceSq = [this](int j) {
            const engine::Vec3& p = mGraph.Junctions[static_cast<size_t>(j)].Position;
            return p.x * p.x + p.z * p.z;
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return distanceSq(a) < distanceSq(b); });
        // Junctions of other kinds keep -1.
        std::vector<int> ids(mGraph.Junctions.size(), -1);
        for (size_t k = 0; k < order.size(); ++k) {
            ids[static_cast<size_t>(order[k])] = static_cast<int>(k);
        }
        return ids;
    }

    const RoadGraph::Street& StreetAt(int s) const {
        return mGraph.Streets[static_cast<size_t>(s)];
    }
    // A street owns two neighbouring slots, From first: the To end of street 3 is slot 7.
    // mSetbacks uses the same layout.
    EndLanes& LanesAt(const StreetEnd& end) {
        return mEndLanes[static_cast<size_t>(end.Street) * 2 + (end.AtTo ? 1 : 0)];
    }
    // Works only for roads already in the network. A junction's road is still a local object while
    // its connectors are made, so its lanes cannot be looked up here. The reference must not be
    // kept across an insertion into Roads, which can move the elements.
    Desc::LaneDesc& LaneOf(const JointLaneData& id) {
        return mNetwork.Roads[static_cast<size_t>(id.RoadID)].Lanes[static_cast<size_t>(id.LaneID)];
    }
    // Metres from the centre line to the farther edge. A two-way street is divided at its centre
    // line, so its wider direction counts in full: 2 forward and 1 backward lanes of 3 m give 6 m.
    // Three one-way lanes of 3 m straddle the line and give 4.5 m.
    float HalfWidth(int s) const {
        const auto& street = StreetAt(s);
        const bool twoWay = street.LanesForward > 0 && street.LanesBackward > 0;
        const int widest = twoWay ? std::max(street.LanesForward, street.LanesBackward)
                                  : street.LanesForward + street.LanesBackward;
        return (twoWay ? static_cast<float>(widest) : static_cast<float>(widest) * 0.5f) *
               street.LaneWidth;
    }

    // Marks the streets the later steps may use. The first fault found is the one reported, and
    // the order matters: the number of points is checked before the first and last points are
    // read.
    void ValidateStreets() {
        const int junctions = static_cast<int>(mGraph.Junctions.size());
        mValid.assign(mGraph.Streets.size(), false);
        for (size_t s = 0; s < mGraph.Streets.size(); ++s) {
            const auto& street = mGraph.Streets[s];
            const char* fault = nullptr;
            if (street.From < 0 || street.From >= junctions || street.To < 0 ||
                street.To >= junctions) {
                fault = "names a junction that does not exist";
            } else if (street.CentreLine.size() < 2) {
                fault = "has fewer than two centre-line points";
            } else if (street.LanesForward < 0 || street.LanesBackward < 0 ||
                       street.LanesForward + street.LanesBackward == 0) {
                fault = "has no lanes";
            } else if (!(street.LaneWidth > 0.0f) || !std::isfinite(street.LaneWidth)) {
                // The negated comparison also catches a width that is not a number, for which any
                // ordering test is false.
                fault = "has no lane width";
            } else if (std::any_of(street.CentreLine.begin(), street.CentreLine.end(),
                                   [](const Vec3& p) {
                                       return !std::isfinite(p.x) || !std::isfinite(p.y) ||
                                              !std::isfinite(p.z);
                                   })) {
                fault = "has a centre-line point that is not a number";
            } else if (Flat(street.CentreLine.back() - street.CentreLine.front()) < 1e-3f &&
                       PolylineLength(street.CentreLine) < 1.0f) {
                // Both conditions must hold, so a loop street whose ends meet is accepted when its
                // line is at least a metre long.
                fault = "has no length";
            }
            if (fault != nullptr) {
                engine::log::Warning("Street {} {}; it carries no traffic", s, fault);
            } else {
                mValid[s] = true;
            }
        }
    }

    Vec3 OutDirection(int s, bool atTo) const {
        const auto& line = StreetAt(s).CentreLine;
        // The first point that is not on top of the end gives the street's direction there.
        if (!atTo) {
            for (size_t i = 1; i < line.size(); ++i) {
                if (Flat(line[i] - line[0]) > 1e-3f) {
                    return FlatUnit(line[i] - line[0]);
                }
            }
        } else {
            // The decrement in the condition starts the walk at the last point but one and ends it
            // at index 0.
            for (size_t i = line.size() - 1; i-- > 0;) {
                if (Flat(line[i] - line.back()) > 1e-3f) {
                    return FlatUnit(line[i] - line.back());
                }
            }
        }
        // Reached only when no point lies to the side of the end, as on a vertical line.
        return Vec3(0.0f, 0.0f, 1.0f);
    }

    // Lists the street ends at each junction. A street that returns to the junction it left
    // appears there twice, once for each end, and so counts as two arms.
    void CollectEnds() {
        mEnds.assign(mGraph.Junctions.size(), {});
        for (size_t s = 0; s < mGraph.Streets.size(); ++s) {
            if (!mValid[s]) {
                continue;
            }
            const auto& street = mGraph.Streets[s];
            const int si = static_cast<int>(s);
            mEnds[static_cast<size_t>(street.From)].push_back({si, false, OutDirection(si, false)});
            mEnds[static_cast<size_t>(street.To)].push_back({si, true, OutDirection(si, true)});
        }
        // Clockwise from +Z seen from above, so a junction's arms have a stable order.
        for (auto& ends : mEnds) {
            std::stable_sort(ends.begin(), ends.end(), [](const StreetEnd& a, const StreetEnd& b) {
                // With x first, the angle is 0 along +Z, 90 degrees along +X and -90 along -X, so
                // the sorted list begins just past -Z and runs by way of -X, +Z and +X.
                return std::atan2(a.OutDir.x, a.OutDir.z) < std::atan2(b.OutDir.x, b.OutDir.z);
            });
        }
        // Sized now, two slots per street, and filled by LayStreet.
        mEndLanes.assign(mGraph.Streets.size() * 2, {});
    }

    void ClassifyJunctions() {
        const size_t count = mGraph.Junctions.size();
        mKinds.assign(count, JunctionKind::Unused);
        for (size_t j = 0; j < count; ++j) {
            const auto& junction = mGraph.Junctions[j];
            if (junction.OnEdge) {
                const int partner = junction.Partner;
                if (partner >= 0 && static_cast<size_t>(partner) < count &&
                    static_cast<size_t>(partner) != j &&
                    mGraph.Junctions[static_cast<size_t>(partner)].OnEdge && mEnds[j].size() == 1 &&
                    mEnds[static_cast<size_t>(partner)].size() == 1) {
                    // The checks on size let LayWrap read the first street end on both sides
                    // without testing again.
                    mKinds[j] = JunctionKind::Wrap;
                    continue;
                }
                engine::log::Warning(
                    "Junction {} lies on the map edge without a partner edge junction that "
                    "ends one street; it is laid as an ordinary junction",
                    j);
            }
            // Streets that failed validation are not in the list and do not count as arms.
            const size_t arms = mEnds[j].size();
            mKinds[j] = arms == 0   ? JunctionKind::Unused
                        : arms == 1 ? JunctionKind::DeadEnd
                        : arms == 2 ? JunctionKind::Bend
                                    : JunctionKind::Intersection;
        }
    }

    // Works in two passes: first the room each junction asks of its street ends, then a limit for
    // streets too short to give that much. The limit needs both ends of a street, so it has to
    // wait until the first pass is done. Unused and wrap junctions ask for nothing, and lanes at a
    // wrap junction run right up to the edge.
    void ComputeSetbacks() {
        mSetbacks.assign(mGraph.Streets.size() * 2, 0.0f);
        for (size_t j = 0; j < mGraph.Junctions.size(); ++j) {
            const auto& ends = mEnds[j];
            for (const StreetEnd& end : ends) {
                float setback = 0.0f;
                switch (mKinds[j]) {
                    case JunctionKind::Unused:
                    case JunctionKind::Wrap:
                        break;
                    case JunctionKind::DeadEnd:
                        // The half circle joining the two kerb lanes reaches ahead by half the gap
                        // between them, which is less than the half width, so the turn stays short
                        // of the junction point.
                        setback = HalfWidth(end.Street) + kBendMargin;
                        break;
                    case JunctionKind::Bend: {
                        // Compared by address, because a loop street can supply both ends and its
                        // street number would not tell them apart.
                        const StreetEnd& other = ends[&end == &ends[0] ? 1 : 0];
                        // 0 when the second street goes straight on, since the two outward
                        // directions are then 180 degrees apart. The cap at 150 keeps the tangent
                        // below from growing without limit on a hairpin.
                        const float turn = std::min(
                            180.0f - engine::math::Angle(end.OutDir, other.OutDir), 150.0f);
                        const float widest =
                            std::max(HalfWidth(end.Street), HalfWidth(other.Street));
                        // A 90 degree bend with a half width of 6 m gives 6 x tan(45) + 0.5 = 6.5
                        // m; a straight continuation gives only the 0.5 m margin.
                        setback =
                            widest * std::tan(turn * 0.5f * engine::math::kDeg2Rad) + kBendMargin;
                        break;
                    }
                    case JunctionKind::Intersection:
                        setback = IntersectionSetback(end, ends);
                        break;
                }
                mSetbacks[static_cast<size_t>(end.Street) * 2 + (end.AtTo ? 1 : 0)] = setback;
            }
        }
        for (size_t s = 0; s < mGraph.Streets.size(); ++s) {
            if (!mValid[s]) {
                continue;
            }
            const float length = PolylineLength(mGraph.Streets[s].CentreLine);
            float& atFrom = mSetbacks[s * 2];
            float& atTo = mSetbacks[s * 2 + 1];
            // At 40 percent per end, at least a fifth of the street remains: a 20 m street gives
            // up at most 8 m at each end and keeps 4 m. Trim needs this remainder to be positive.
            const float room = length * kMaxSetbackShare;
            if (atFrom > room || atTo > room) {
                engine::log::Warning(
                    "Street {} is too short for its junctions ({:.1f} m); its lanes start and "
                    "end inside them",
                    s, length);
                atFrom = std::min(atFrom, room);
                atTo = std::min(atTo, room);
            }
        }
    }

    /// Where a street's lanes stop before a crossing: clear of every other arm's edge.
    float IntersectionSetback(const StreetEnd& end, const std::vector<StreetEnd>& ends) const {
        // The street's own half width is the least setback, used when no other arm asks for more.
        float setback = HalfWidth(end.Street);
        for (const StreetEnd& other : ends) {
            // Only this very end is skipped. The other end of a loop street is a separate arm and
            // is measured like the rest.
            if (&other == &end) {
                continue;
            }
            const float angle = engine::math::Angle(end.OutDir, other.OutDir);
            if (angle > kUTurnDegrees) {
                continue;  // the street going on straight opposite leaves no corner here
            }
            const float radians = angle * engine::math::kDeg2Rad;
            // The floor takes effect below 30 degrees, where the edges of two nearly parallel arms
            // would meet very far out.
            const float sine = std::max(std::sin(radians), 0.5f);
            // Distance along this arm to the point where its edge meets the other arm's edge. At
            // 90 degrees it is just the other street's half width: 6 m across a street of half
            // width 3 gives 6 m, and 7 m with the margin.
            const float corner =
                (HalfWidth(other.Street) + HalfWidth(end.Street) * std::cos(radians)) / sine;
            setback = std::max(setback, corner);
        }
        return setback + kJunctionMargin;
    }

    // Lays up to two roads, one per direction that has lanes. The trimmed centre line is offset
    // once for each lane, cut into pieces at break points shared by all the lanes, and fitted
    // piece by piece. The lanes' outer ends are then recorded for the junction steps.
    void LayStreet(int s) {
        const auto& street = StreetAt(s);
        const size_t si = static_cast<size_t>(s);
        const std::vector<Vec3> centre =
            Trim(street.CentreLine, mSetbacks[si * 2], mSetbacks[si * 2 + 1]);
        // Backward lanes are built along their own direction of travel, so the same offset rule
        // puts them on their own right.
        std::vector<Vec3> reversed(centre.rbegin(), centre.rend());
        const bool twoWay = street.LanesForward > 0 && street.LanesBackward > 0;
        std::vector<std::vector<Vec3>> forward;
        std::vector<std::vector<Vec3>> backward;
        for (int k = 0; k < street.LanesForward; ++k) {
            forward.push_back(
                OffsetLine(centre, LaneOffset(k, street.LanesForward, twoWay, street.LaneWidth)));
        }
        for (int k = 0; k < street.LanesBackward; ++k) {
            backward.push_back(OffsetLine(
                reversed, LaneOffset(k, street.LanesBackward, twoWay, street.LaneWidth)));
        }

        // Pieces along the forward centre line; every lane of both directions must fit each.
        const size_t last = centre.size() - 1;
        auto fitsAll = [&](size_t first, size_t end) {
            auto fits = [&](const std::vector<Vec3>& line, size_t a, size_t b) {
                return FitPiece(line, a, b, TangentAt(line, a), TangentAt(line, b)).Error <=
                       kFitTolerance;
            };
            for (const auto& line : forward) {
                if (!fits(line, first, end)) {
                    return false;
                }
            }
            for (const auto& line : backward) {
                // Point i of the centre line is point last - i of the reversed one. With last =
                // 10, the piece from 2 to 5 is 5 to 8 here.
                if (!fits(line, last - end, last - first)) {
                    return false;
                }
            }
            return true;
        };
        // Greedy cutting: each piece is extended point by point until it becomes too long, turns
        // too far or no longer fits some lane, and the next one starts where it stopped.
        std::vector<size_t> breaks{0};
        while (breaks.back() < last) {
            const size_t first = breaks.back();
            // A single segment is accepted untested, even when it is longer than the limit. This
            // makes each round advance by at least one point, so the loop ends.
            size_t best = first + 1;
            float length = engine::math::Distance(centre[first], centre[first + 1]);
            for (size_t end = first + 2; end <= last; ++end) {
                length += engine::math::Distance(centre[end - 1], centre[end]);
                const float turn =
                    engine::math::Angle(TangentAt(centre, first), TangentAt(centre, end));
                if (length > kMaxPieceLength || turn > kMaxPieceTurnDegrees ||
                    !fitsAll(first, end)) {
                    break;
                }
                best = end;
            }
            breaks.push_back(best);
        }

        auto layDirection = [&](const std::vector<std::vector<Vec3>>& lines, bool isForward) {
            if (lines.empty()) {
                return;
            }
            Desc::RoadDesc road;
            road.Name = "Street " + std::to_string(s) + (isForward ? " forward" : " backward");
            // The index the road will have once it is added at the end of this lambda. No other
            // road may be added in between.
            const int roadId = static_cast<int>(mNetwork.Roads.size());
            const int lanes = static_cast<int>(lines.size());
            const size_t pieces = breaks.size() - 1;
            for (size_t p = 0; p < pieces; ++p) {
                // The backward direction runs the pieces in reverse.
                const size_t a = isForward ? breaks[p] : last - breaks[pieces - p];
                // The breaks are mirrored to suit the reversed line. With last = 10 and breaks 0,
                // 4, 10, the backward pieces run from 0 to 6 and from 6 to 10.
                const size_t b = isForward ? breaks[p + 1] : last - breaks[pieces - p - 1];
                for (int k = 0; k < lanes; ++k) {
                    const auto& line = lines[static_cast<size_t>(k)];
                    const FittedCurve fit =
                        FitPiece(line, a, b, TangentAt(line, a), TangentAt(line, b));
                    Desc::LaneDesc lane = MakeLane(fit.Points, fit.ControlPointCount);
                    if (p + 1 < pieces) {
                        // Lanes are stored piece by piece, so lane k of piece p has index p x
                        // lanes + k. With two lanes, lane 1 of the first piece leads to index 3.
                        // The last piece gets its links from the junction steps.
                        lane.JointLanes.emplace_back(roadId, static_cast<int>(p + 1) * lanes + k);
                    }
                    road.Lanes.push_back(std::move(lane));
                }
            }
            // Where the direction's lanes leave one end and arrive at the other.
            EndLanes& start = mEndLanes[si * 2 + (isForward ? 0 : 1)];
            // Forward lanes leave the From end and arrive at the To end; backward lanes do the
            // opposite.
            EndLanes& finish = mEndLanes[si * 2 + (isForward ? 1 : 0)];
            const int lastPiece = static_cast<int>(pieces) - 1;
            for (int k = 0; k < lanes; ++k) {
                const auto& line = lines[static_cast<size_t>(k)];
                start.Leaving.push_back(
                    {{roadId, k}, line.front(), TangentAt(line, 0), street.LaneWidth});
                // Arriving lanes are those of the last piece, so their ids start at lastPiece x
                // lanes. The points are the exact ends of the fitted curves, because FitPiece
                // keeps its end points, and connectors therefore start and finish on the lanes.
                finish.Arriving.push_back({{roadId, lastPiece * lanes + k},
                                           line.back(),
                                           TangentAt(line, line.size() - 1),
                                           street.LaneWidth});
            }
            mNetwork.Roads.push_back(std::move(road));
        };
        layDirection(forward, true);
        layDirection(backward, false);
    }

    /// A connector lane in `road` from one lane's end to another's start, linked both ways.
    JointLaneData Connect(Desc::RoadDesc& road, int roadId, const LaneEnd& from,
                          const LaneEnd& to) {
        const auto [points, controls] = ConnectorCurve(from, to);
        Desc::LaneDesc lane = MakeLane(points, controls);
        lane.JointLanes.push_back(to.Id);
        // Taken before the lane is added, so the current size is the new lane's index.
        const JointLaneData id(roadId, static_cast<int>(road.Lanes.size()));
        road.Lanes.push_back(std::move(lane));
        // The street lane now points into a road that is not in the network yet. The id holds
        // because the caller took roadId from the current number of roads and adds this road
        // before any other.
        LaneOf(from.Id).JointLanes.push_back(id);
        return id;
    }

    /// Adds a road to the network only when it got lanes.
    void Keep(Desc::RoadDesc road) {
        // Without lanes nothing refers to the road's id, so it can be dropped and the next road
        // takes that index.
        if (!road.Lanes.empty()) {
            mNetwork.Roads.push_back(std::move(road));
        }
    }

    // Joins a street's arriving lanes to its own leaving lanes. This needs lanes in both
    // directions; a street that runs one way out of the dead end is a normal source and brings no
    // warning.
    void LayDeadEnd(int j) {
        const StreetEnd& end = mEnds[static_cast<size_t>(j)][0];
        EndLanes& lanes = LanesAt(end);
        if (lanes.Arriving.empty() || lanes.Leaving.empty()) {
            if (!lanes.Arriving.empty()) {
                engine::log::Warning(
                    "Street {} runs one way into the dead end at junction {}; its traffic "
                    "cannot turn round",
                    end.Street, j);
            }
            return;
        }
        Desc::RoadDesc road;
        road.Name = "Junction " + std::to_string(j);
        const int roadId = static_cast<int>(mNetwork.Roads.size());
        const int in = static_cast<int>(lanes.Arriving.size());
        const int out = static_cast<int>(lanes.Leaving.size());
        for (const auto& [k, m] : TurnAroundPairs(in, out)) {
            Connect(road, roadId, lanes.Arriving[static_cast<size_t>(k)],
                    lanes.Leaving[static_cast<size_t>(m)]);
        }
        Keep(std::move(road));
    }

    // Runs the pairing once from each of the two ends to the other. A one-way street fills only
    // one of the directions, and two one-way streets that both lead in or both lead out produce no
    // road at all.
    void LayBend(int j) {
        const auto& ends = mEnds[static_cast<size_t>(j)];
        Desc::RoadDesc road;
        road.Name = "Junction " + std::to_string(j);
        const int roadId = static_cast<int>(mNetwork.Roads.size());
        for (int from = 0; from < 2; ++from) {
            const EndLanes& in = LanesAt(ends[static_cast<size_t>(from)]);
            const EndLanes& out = LanesAt(ends[static_cast<size_t>(1 - from)]);
            if (in.Arriving.empty() || out.Leaving.empty()) {
                continue;
            }
            for (const auto& [k, m] : ThroughPairs(static_cast<int>(in.Arriving.size()),
                                                   static_cast<int>(out.Leaving.size()))) {
                Connect(road, roadId, in.Arriving[static_cast<size_t>(k)],
                        out.Leaving[static_cast<size_t>(m)]);
            }
        }
        Keep(std::move(road));
    }

    // Links lanes across the map edge without a connector curve, so no road is created. It handles
    // only the traffic leaving at this junction; the way back is laid when the partner is itself
    // treated as a wrap junction.
    void LayWrap(int j) {
        const StreetEnd& end = mEnds[static_cast<size_t>(j)][0];
        const int partner = mGraph.Junctions[static_cast<size_t>(j)].Partner;
        const StreetEnd& across = mEnds[static_cast<size_t>(partner)][0];
        const EndLanes& here = LanesAt(end);
        const EndLanes& there = LanesAt(across);
        if (here.Arriving.empty() || there.Leaving.empty()) {
            if (!here.Arriving.empty()) {
                engine::log::Warning(
                    "Street {} leaves the map at junction {}, but no lane comes back in at "
                    "junction {}",
                    end.Street, j, partner);
            }
            return;
        }
        for (const auto& [k, m] : ThroughPairs(static_cast<int>(here.Arriving.size()),
                                               static_cast<int>(there.Leaving.size()))) {
            LaneOf(here.Arriving[static_cast<size_t>(k)].Id)
                .JointLanes.push_back(there.Leaving[static_cast<size_t>(m)].Id);
        }
    }

    /// The two arms that carry the main street through, or none (-1) when no two arms face
    /// each other.
    std::pair<int, int> MainStreet(const std::vector<StreetEnd>& ends) const {
        // Positions in the junction's list of ends, not street numbers.
        std::pair<int, int> best{-1, -1};
        float bestLanes = -1.0f;
        float bestAngle = 0.0f;
        for (size_t a = 0; a < ends.size(); ++a) {
            for (size_t b = a + 1; b < ends.size(); ++b) {
                const float angle = engine::math::Angle(ends[a].OutDir, ends[b].OutDir);
                if (angle < kMainStreetDegrees) {
                    continue;
                }
                const auto& sa = StreetAt(ends[a].Street);
                const auto& sb = StreetAt(ends[b].Street);
                const float lanes = static_cast<float>(sa.LanesForward + sa.LanesBackward +
                                                       sb.LanesForward + sb.LanesBackward);
                // The pair with more lanes in total wins, even when another pair is straighter.
                // Between equal pairs the straighter one wins, and the small margin keeps rounding
                // noise from overturning the earlier choice.
                if (lanes > bestLanes || (lanes == bestLanes && angle > bestAngle + 1e-3f)) {
                    best = {static_cast<int>(a), static_cast<int>(b)};
                    bestLanes = lanes;
                    bestAngle = angle;
                }
            }
        }
        return best;
    }

    // Works in passes. Each arriving arm is first connected to its exits by movement, then its
    // unused lanes are given a turn, and after that leaving lanes nobody reaches are fed. The
    // flags come last, since they depend on the full set of connectors.
    void LayIntersection(int j, int intersectionId) {
        const auto& ends = mEnds[static_cast<size_t>(j)];
        Desc::RoadDesc road;
        road.Name = "Junction " + std::to_string(j);
        road.IntersectionID = intersectionId;
        const int roadId = static_cast<int>(mNetwork.Roads.size());
        const auto [mainA, mainB] = MainStreet(ends);
        std::vector<Connector> connectors;

        // Adds one lane to the road and one entry to the connectors. FlagConnectors relies on the
        // two lists staying in step, so connectors of this road must be made through this lambda.
        auto add = [&](const LaneEnd& from, const LaneEnd& to, Movement move, bool onMain) {
            const JointLaneData id = Connect(road, roadId, from, to);
            Connector connector;
            connector.From = from.Id;
            connector.To = to.Id;
            connector.Move = move;
            connector.OnMainStreet = onMain;
            // Lanes 3 m and 3.5 m wide give 3 x 0.6 = 1.8 m. The limits stop very narrow lanes
            // from hiding a conflict and very wide ones from finding one with distant paths.
            connector.Clearance =
                engine::math::Clamp(std::min(from.Width, to.Width) * 0.6f, 1.0f, 2.5f);
            const auto& lane = road.Lanes[static_cast<size_t>(id.LaneID)];
            for (int i = 0; i <= kConflictSamples; ++i) {
                const Vec3 p = lanes::CurvePoint(lane.Points, lane.ControlPointCount,
                                                 static_cast<float>(i) / kConflictSamples);
                connector.Path.emplace_back(p.x, p.z);
            }
            connectors.push_back(std::move(connector));
        };

        bool hasRamp = false;
        for (const StreetEnd& end : ends) {
            hasRamp = hasRamp || StreetAt(end.Street).Kind == "ramp";
        }
        for (size_t a = 0; a < ends.size(); ++a) {
            const EndLanes& in = LanesAt(ends[a]);
            if (in.Arriving.empty()) {
                continue;
            }
            const int inCount = static_cast<int>(in.Arriving.size());
            // Arriving traffic travels against the arm's outward direction.
            const Vec3 heading = -ends[a].OutDir;
            // Every other arm with lanes leaving, by how sharply it turns (negative: left).
            struct Exit {
                size_t Arm;
                float Turn;
                Movement Move;
            };
            std::vector<Exit> exits;
            for (size_t b = 0; b < ends.size(); ++b) {
                if (b == a || LanesAt(ends[b]).Leaving.empty()) {
                    continue;
                }
                const float turn =
                    engine::math::SignedAngle(heading, ends[b].OutDir, Vec3(0.0f, 1.0f, 0.0f));
                // Turning back into nearly the same direction is not offered at an intersection.
                if (std::abs(turn) > kUTurnDegrees) {
                    continue;
                }
                // Side only for now; one of the exits may become the straight one below.
                exits.push_back({b, turn, turn > 0.0f ? Movement::Right : Movement::Left});
            }
            const auto straightest = std::min_element(
                exits.begin(), exits.end(),
                [](const Exit& x, const Exit& y) { return std::abs(x.Turn) < std::abs(y.Turn); });
            // At most one exit per arm is straight. With exits at 10 and 30 degrees, the first
            // becomes straight and the second stays a right turn although it is below the limit as
            // well.
            if (straightest != exits.end() && std::abs(straightest->Turn) < kStraightOnDegrees) {
                straightest->Move = Movement::Straight;
            }
            std::vector<bool> inUsed(static_cast<size_t>(inCount), false);
            for (const Exit& exit : exits) {
                const EndLanes& out = LanesAt(ends[exit.Arm]);
                const int outCount = static_cast<int>(out.Leaving.size());
                // A movement belongs to the main street when it starts on a main arm and either
                // turns right or ends on a main arm. A left turn into a side street does not
                // qualify. With no main street both indices are -1 and nothing matches.
                const bool onMain =
                    (static_cast<int>(a) == mainA || static_cast<int>(a) == mainB) &&
                    (exit.Move == Movement::Right || static_cast<int>(exit.Arm) == mainA ||
                     static_cast<int>(exit.Arm) == mainB);
                std::vector<std::pair<int, int>> pairs;
                if (exit.Move == Movement::Straight) {
                    pairs = ThroughPairs(inCount, outCount);
                } else if (exit.Move == Movement::Right) {
                    // Right turns go from kerb lane to kerb lane, left turns from innermost to
                    // innermost, so turning cars need not cut across lanes beside them.
                    pairs = {{0, 0}};
                } else {
                    pairs = {{inCount - 1, outCount - 1}};
                }
                for (const auto& [k, m] : pairs) {
                    add(in.Arriving[static_cast<size_t>(k)], out.Leaving[static_cast<size_t>(m)],
                        exit.Move, onMain);
                    inUsed[static_cast<size_t>(k)] = true;
                }
                // Where a ramp joins or leaves, the inner lanes going through also move over
                // toward the kerb: otherwise a car in them could never reach an exit, which
                // only the kerb lane turns into.
                if (exit.Move == Movement::Straight && hasRamp) {
                    for (int k = 1; k < inCount; ++k) {
                        // Three lanes into three add 1 to 0 and 2 to 1 beside the straight pairs.
                        // These are passed as off the main street, so FlagConnectors ranks them
                        // after the main street's own movements.
                        const int m = std::min(k - 1, outCount - 1);
                        add(in.Arriving[static_cast<size_t>(k)],
                            out.Leaving[static_cast<size_t>(m)], exit.Move, false);
                    }
                }
            }
            // Lanes between the turning lanes of an arm with no straight exit turn the way
            // their side of the street turns, so that every lane can be left.
            for (int k = 0; k < inCount && !exits.empty(); ++k) {
                // A straight exit uses all arriving lanes, so lanes are left over only on arms
                // without one.
                if (inUsed[static_cast<size_t>(k)]) {
                    continue;
                }
                // Of four lanes, 0 and 1 count as the right half; of three, only lane 0, and the
                // middle lane goes left.
                const bool rightHalf = k < inCount - 1 - k;
                // If no exit turns to the lane's own side, the first one in arm order is used.
                const Exit* pick = &exits.front();
                for (const Exit& exit : exits) {
                    if ((rightHalf && exit.Move == Movement::Right) ||
                        (!rightHalf && exit.Move == Movement::Left)) {
                        pick = &exit;
                        break;
                    }
                }
                const EndLanes& out = LanesAt(ends[pick->Arm]);
                const int m =
                    pick->Move == Movement::Right ? 0 : static_cast<int>(out.Leaving.size()) - 1;
                add(in.Arriving[static_cast<size_t>(k)], out.Leaving[static_cast<size_t>(m)],
                    pick->Move, false);
            }
        }

        // Leaving lanes nothing turns into (a wide street fed only by turns) are fed from the
        // nearest lane of a movement that already reaches that street.
        for (size_t b = 0; b < ends.size(); ++b) {
            const EndLanes& out = LanesAt(ends[b]);
            for (size_t m = 0; m < out.Leaving.size(); ++m) {
                const JointLaneData target = out.Leaving[m].Id;
                const bool reached =
                    std::any_of(connectors.begin(), connectors.end(),
                                [&](const Connector& c) { return c.To == target; });
                if (reached) {
                    continue;
                }
                const Connector* source = nullptr;
                int bestDistance = std::numeric_limits<int>::max();
                for (const Connector& c : connectors) {
                    // Looks for the connector that enters this street closest to the unfed lane;
                    // the first one found wins a tie. Connectors added for earlier lanes count
                    // too, so if only lane 0 was fed, lane 1 borrows from it and lane 2 then
                    // borrows from lane 1.
                    for (size_t other = 0; other < out.Leaving.size(); ++other) {
                        if (c.To == out.Leaving[other].Id) {
                            const int distance =
                                std::abs(static_cast<int>(other) - static_cast<int>(m));
                            if (distance < bestDistance) {
                                bestDistance = distance;
                                source = &c;
                            }
                        }
                    }
                }
                // No movement enters this street at all, as when its only possible sources would
                // have to turn too sharply.
                if (source == nullptr) {
                    continue;
                }
                // A copy is needed because add grows the connector list, which can move its
                // elements and leave the source pointer dangling.
                const Connector copy = *source;
                const LaneEnd* from = FindArriving(ends, copy.From);
                if (from != nullptr) {
                    add(*from, out.Leaving[m], copy.Move, copy.OnMainStreet);
                }
            }
        }

        FlagConnectors(road, connectors);
        Keep(std::move(road));
    }

    // Finds the full lane end behind an id among this junction's arms. The pointer refers to
    // mEndLanes, which does not change while junctions are laid, so it stays valid when connectors
    // are added.
    const LaneEnd* FindArriving(const std::vector<StreetEnd>& ends, const JointLaneData& id) {
        for (const StreetEnd& end : ends) {
            for (const LaneEnd& lane : LanesAt(end).Arriving) {
                if (lane.Id == id) {
                    return &lane;
                }
            }
        }
        return nullptr;
    }

    /// The flag rule described with BuildLaneNetwork.
    static void FlagConnectors(Desc::RoadDesc& road, const std::vector<Connector>& connectors) {
        const size_t count = connectors.size();
        std::vector<std::vector<bool>> conflict(count, std::vector<bool>(count, false));
        // True until a connector is found to conflict with at least one other.
        std::vector<bool> free(count, true);
        for (size_t a = 0; a < count; ++a) {
            for (size_t b = a + 1; b < count; ++b) {
                if (Conflicts(connectors[a], connectors[b])) {
                    conflict[a][b] = conflict[b][a] = true;
                    free[a] = free[b] = false;
                }
            }
        }
        auto rank = [&](const Connector& c) {
            // Lower ranks choose first: main-street straight 0, right 1, left 2, then the same
            // three movements elsewhere as 3, 4 and 5.
            const int move = c.Move == Movement::Straight ? 0 : c.Move == Movement::Right ? 1 : 2;
            return c.OnMainStreet ? move : 3 + move;
        };
        std::vector<size_t> order(count);
        for (size_t i = 0; i < count; ++i) {
            order[i] = i;
        }
        // Stability leaves connectors of equal rank in the order they were laid, so the outcome is
        // the same on each run.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return rank(connectors[a]) < rank(connectors[b]);
        });
        std::vector<bool> plain(count, false);
        for (size_t i : order) {
            // Connectors without conflicts need no place in this contest, and left turns never get
            // one, even on the main street.
            if (free[i] || connectors[i].Move == Movement::Left ||
                connectors[i].Move == Movement::UTurn) {
                continue;
            }
            bool clashes = false;
            // Only connectors already granted passage can block this one. In rank order this gives
            // a set in which no two members conflict, with the main street served first.
            for (size_t other = 0; other < count; ++other) {
                clashes = clashes || (plain[other] && conflict[i][other]);
            }
            plain[i] = !clashes;
        }
        for (size_t i = 0; i < count; ++i) {
            // Connector i is lane i of the road. There are three outcomes: no conflicts sets the
            // first flag, a conflict without granted passage sets the second, and a connector with
            // granted passage has neither.
            auto& lane = road.Lanes[static_cast<size_t>(i)];
            lane.DontWaitForThisLane = free[i];
            lane.WaitForClearIntersection = !free[i] && !plain[i];
        }
    }

    // Borrowed, so the graph has to outlive the Builder and stay unchanged while Build runs.
    const RoadGraph& mGraph;
    // A road's index in here is the RoadID used in the links.
    Desc mNetwork;
    // Per street; false for streets that failed validation and are not laid.
    std::vector<bool> mValid;
    std::vector<std::vector<StreetEnd>> mEnds;  ///< per junction
    std::vector<JunctionKind> mKinds;           ///< per junction
    std::vector<float> mSetbacks;               ///< per street end: street × 2 + (at To)
    std::vector<EndLanes> mEndLanes;            ///< per street end: street × 2 + (at To)
};

}  // namespace

LaneNetworkDescription BuildLaneNetwork(const RoadGraph& graph) {
    // The Builder lives only for this expression, so no state carries over from one build to the
    // next.
    return Builder(graph).Build();
}

}  // namespace openmoto
