// openmoto-mapview: draws a map file as a picture, for checking what the generator made.
//
//   openmoto-mapview content/maps/map1.omap --out map1.png [--pixels 2048]
//                    [--centre X Z --span METRES]
//
// Ground shaded by height, water, building footprints, streets by width and kind, the lanes
// with arrows along their direction (blue on streets; across intersections green where they
// flow freely, orange where they wait for a clear intersection, white otherwise),
// intersections with their ids in red, other junctions grey, edge junctions blue, the spawn
// points as magenta arrows. `--centre` and `--span` draw a square part of the map instead.

#include "engine/render/Image.h"
#include "game/maps/MapFile.h"
#include "game/maps/MapMesher.h"
#include "game/traffic/LaneGeometry.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <glm/geometric.hpp>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using engine::Color;
using engine::Vec2;
using engine::render::Image;

// Digits 0-9, 3 × 5 pixels, one row per 3 bits from the top.
constexpr std::array<std::array<uint8_t, 5>, 10> kDigits = {{{7, 5, 5, 5, 7},
                                                             {2, 6, 2, 2, 7},
                                                             {7, 1, 7, 4, 7},
                                                             {7, 1, 7, 1, 7},
                                                             {5, 5, 7, 1, 1},
                                                             {7, 4, 7, 1, 7},
                                                             {7, 4, 7, 5, 7},
                                                             {7, 1, 1, 1, 1},
                                                             {7, 5, 7, 5, 7},
                                                             {7, 5, 7, 1, 7}}};

// Ties a square picture to a square of the world: `ToPixel` and `ToWorld` convert between metres
// and pixels, while the drawing methods take pixel positions and pixel sizes. Callers therefore
// convert first and multiply lengths by `Scale()`. Nothing is blended, so whatever is drawn later
// covers what was there.
class Canvas {
public:
    // `span` is the edge of the drawn square in metres and must not be zero, as the scale divides
    // by it: 2048 pixels over 1024 m give 2 pixels per metre.
    Canvas(int pixels, float span, Vec2 centre)
        : image(pixels, pixels, Color::Black()),
          mScale(static_cast<float>(pixels) / span),
          mHalf(span * 0.5f),
          mCentre(centre) {}

    // World Z goes into the second component, flipped because pixel rows count downwards. With
    // 2000 pixels, a span of 1000 m and the centre at 0, 0, the point (100, 200) lands on ((100 +
    // 500) × 2, (500 - 200) × 2) = (1200, 600).
    Vec2 ToPixel(float x, float z) const {
        // North (+Z) at the top.
        return {(x - mCentre.x + mHalf) * mScale, (mHalf - z + mCentre.y) * mScale};
    }
    // Exact inverse of `ToPixel`, so a change to one needs the same change in the other. The
    // result's `y` is world Z.
    Vec2 ToWorld(float px, float py) const {
        return {px / mScale - mHalf + mCentre.x, mHalf + mCentre.y - py / mScale};
    }
    // Tests the distance from the unrounded centre to each whole pixel position in the bounding
    // box, so `c` and `r` may be fractions of a pixel.
    void Disc(Vec2 c, float r, const Color& colour) {
        for (int y = static_cast<int>(c.y - r); y <= static_cast<int>(c.y + r); ++y) {
            for (int x = static_cast<int>(c.x - r); x <= static_cast<int>(c.x + r); ++x) {
                if (glm::length(Vec2(static_cast<float>(x), static_cast<float>(y)) - c) <= r) {
                    image.SetPixel(x, y, colour);
                }
            }
        }
    }
    // Stamps discs about half a pixel apart, which leaves no gaps and gives round ends that fill
    // the bends between joined pieces. A length of 10 pixels takes 20 steps, so 21 discs; the
    // minimum of one step keeps the division valid when both ends coincide.
    void Segment(Vec2 a, Vec2 b, float width, const Color& colour) {
        const float len = glm::length(b - a);
        const int steps = std::max(1, static_cast<int>(len * 2.0f));
        for (int i = 0; i <= steps; ++i) {
            Disc(glm::mix(a, b, static_cast<float>(i) / static_cast<float>(steps)), width * 0.5f,
                 colour);
        }
    }
    // `at` is the top left corner of the first digit. `value` must not be negative: a minus sign
    // has no entry in `kDigits`, and its index would fall outside the table.
    void Number(Vec2 at, int value, const Color& colour, int scale) {
        const std::string text = std::to_string(value);
        int x = static_cast<int>(at.x);
        for (char ch : text) {
            const auto& rows = kDigits[static_cast<size_t>(ch - '0')];
            for (int r = 0; r < 5; ++r) {
                for (int c = 0; c < 3; ++c) {
                    // The highest of the three bits is the left column, so a row of 6 (binary 110)
                    // fills the left and middle pixels.
                    if ((rows[static_cast<size_t>(r)] >> (2 - c) & 1) != 0) {
                        for (int dy = 0; dy < scale; ++dy) {
                            for (int dx = 0; dx < scale; ++dx) {
                                image.SetPixel(x + c * scale + dx,
                                               static_cast<int>(at.y) + r * scale + dy, colour);
                            }
                        }
                    }
                }
            }
            // Three columns of digit and one blank: at scale 2 the next digit starts 8 pixels on.
            x += 4 * scale;
        }
    }
    float Scale() const { return mScale; }

    Image image;

private:
    float mScale;
    float mHalf;
    Vec2 mCentre;
};

}  // namespace

// The layers are painted back to front, and the order of the loops is all that decides what stays
// visible: ground, buildings, streets, lanes, junctions, ids, spawn points.
int main(int argc, char** argv) {
    CLI::App app("Draws a map file: streets, junctions with ids, water and spawn points");
    std::string mapPath;
    std::string outPath;
    int pixels = 2048;
    app.add_option("MAP", mapPath, "the map file (.omap)")->required();
    app.add_option("--out", outPath, "the PNG to write")->required();
    app.add_option("--pixels", pixels, "width and height of the picture")
        ->check(CLI::Range(256, 8192));
    std::vector<float> centre;
    float span = 0.0f;
    app.add_option("--centre", centre, "middle of the part to draw, X Z metres")->expected(2);
    app.add_option("--span", span, "edge of the part to draw, metres (default: the whole map)")
        ->check(CLI::PositiveNumber);
    // Returns from `main` by itself on a bad option or `--help`, so the values below have passed
    // their checks.
    CLI11_PARSE(app, argc, argv);

    const auto map = openmoto::MapFile::Load(mapPath);
    if (!map) {
        return 1;
    }
    const float size = map->Size();
    // The two options work separately: `--span` alone draws around the world's origin, and
    // `--centre` alone moves a window as large as the whole map.
    Canvas canvas(pixels, span > 0.0f ? span : size,
                  centre.size() == 2 ? Vec2(centre[0], centre[1]) : Vec2(0.0f));
    for (int y = 0; y < pixels; ++y) {
        for (int x = 0; x < pixels; ++x) {
            // Half a pixel is added to sample the ground at the pixel's middle instead of its
            // corner.
            const Vec2 w =
                canvas.ToWorld(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            const float wx = w.x;
            const float wz = w.y;
            const float h = map->Terrain.HeightAt(wx, wz);
            const float hx = map->Terrain.HeightAt(wx + 4.0f, wz);
            // Compares the height with that 4 m further along +X: ground falling that way is
            // lighter, rising ground darker. A fall of 1 m gives 0.85 + 0.08 = 0.93, and the
            // limits are reached at about 4.4 m either way.
            const float shade = std::clamp(0.85f + (h - hx) * 0.08f, 0.5f, 1.2f);
            Color c;
            if (h < map->WaterLevel) {
                // The darkest blue is reached 10 m below the surface; deeper water looks the same.
                const float depth = std::clamp((map->WaterLevel - h) / 10.0f, 0.0f, 1.0f);
                c = Color::Lerp(Color::FromHex(0x6FA8C8), Color::FromHex(0x1F4F7A), depth);
            } else {
                // Heights from 90 m up share the last colour, and those below zero the first.
                const float t = std::clamp(h / 90.0f, 0.0f, 1.0f);
                c = Color::Lerp(Color::FromHex(0x7FA05A), Color::FromHex(0xC8B98A), t);
                c = Color(c.r * shade, c.g * shade, c.b * shade, 1.0f);
            }
            canvas.image.SetPixel(x, y, c);
        }
    }
    for (const openmoto::MapBuilding& b : map->Buildings) {
        const float yaw = glm::radians(b.Yaw);
        // The footprint's own axes in world X and Z. `Size.x` runs along `ax` and `Size.y` along
        // `az`; at a yaw of 90 degrees `ax` is (0, -1), so the width lies along Z.
        const Vec2 ax(std::cos(yaw), -std::sin(yaw));
        const Vec2 az(std::sin(yaw), std::cos(yaw));
        // Taller buildings are darker: 30 m gives 0.75, and from 135 m on the shade stays at 0.4.
        const float shade = std::clamp(0.85f - b.Height / 300.0f, 0.4f, 0.85f);
        // Steps of half a pixel leave no holes in a turned footprint. A side of 20 m at 2 pixels
        // per metre covers 40 pixels, so `u` moves by 0.0125. The lower bound of 1 keeps the step
        // finite for sides smaller than a pixel.
        for (float u = -0.5f; u <= 0.5f; u += 0.5f / std::max(1.0f, b.Size.x * canvas.Scale())) {
            for (float v = -0.5f; v <= 0.5f;
                 v += 0.5f / std::max(1.0f, b.Size.y * canvas.Scale())) {
                const Vec2 p = b.Centre + ax * (u * b.Size.x) + az * (v * b.Size.y);
                const Vec2 px = canvas.ToPixel(p.x, p.y);
                canvas.image.SetPixel(static_cast<int>(px.x), static_cast<int>(px.y),
                                      Color(shade, shade, shade * 0.95f));
            }
        }
    }
    const float minWidth = 1.5f;
    for (const openmoto::RoadGraph::Street& st : map->Roads.Streets) {
        // In pixels from here on; the minimum keeps streets visible when the whole map is drawn
        // small.
        const float width =
            std::max(minWidth, 2.0f * openmoto::StreetHalfWidth(st) * canvas.Scale());
        const Color colour = st.Kind == "highway"  ? Color::FromHex(0xF0B030)
                             : st.Kind == "ramp"   ? Color::FromHex(0xE09030)
                             : st.Kind == "bridge" ? Color::FromHex(0xC05050)
                             : st.Kind == "avenue" ? Color::FromHex(0xFFFFFF)
                                                   : Color::FromHex(0xE6E6E6);
        // The dark outline, half a pixel on either side, is laid along the whole street before the
        // fill. In a single loop, the outline of each piece would cut across the end of the piece
        // before it.
        for (size_t i = 0; i + 1 < st.CentreLine.size(); ++i) {
            const auto& a = st.CentreLine[i];
            const auto& b = st.CentreLine[i + 1];
            canvas.Segment(canvas.ToPixel(a.x, a.z), canvas.ToPixel(b.x, b.z), width + 1.0f,
                           Color::FromHex(0x404040));
        }
        for (size_t i = 0; i + 1 < st.CentreLine.size(); ++i) {
            const auto& a = st.CentreLine[i];
            const auto& b = st.CentreLine[i + 1];
            canvas.Segment(canvas.ToPixel(a.x, a.z), canvas.ToPixel(b.x, b.z), width, colour);
        }
    }
    const openmoto::LaneNetworkDescription& lanes = map->Lanes;
    const float laneWidth = std::max(1.0f, 0.5f * canvas.Scale());
    const float arrow = std::max(3.0f, 2.5f * canvas.Scale());
    for (const auto& road : lanes.Roads) {
        for (const auto& lane : road.Lanes) {
            // The order of the tests matters: a connector with both flags set is drawn green.
            const Color colour = road.IntersectionID < 0         ? Color::FromHex(0x2050D0)
                                 : lane.DontWaitForThisLane      ? Color::FromHex(0x20A040)
                                 : lane.WaitForClearIntersection ? Color::FromHex(0xF08020)
                                                                 : Color::FromHex(0xFFFFFF);
            constexpr int kPieces = 8;
            Vec2 previous;
            for (int i = 0; i <= kPieces; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(kPieces);
                const auto p = openmoto::lanes::CurvePoint(lane.Points, lane.ControlPointCount, t);
                const Vec2 px = canvas.ToPixel(p.x, p.z);
                if (i > 0) {
                    canvas.Segment(previous, px, laneWidth, colour);
                }
                previous = px;
            }
            // An arrow head two thirds along, pointing the way traffic goes.
            const auto at = openmoto::lanes::CurvePoint(lane.Points, lane.ControlPointCount, 0.66f);
            const auto ahead =
                openmoto::lanes::CurveVelocity(lane.Points, lane.ControlPointCount, 0.66f);
            const Vec2 tip = canvas.ToPixel(at.x, at.z);
            // Z is negated because pixel rows grow downwards, while north is at the top.
            Vec2 d(ahead.x, -ahead.z);
            // Without a direction there is nothing to normalise, so the lane keeps its line but
            // gets no head.
            if (glm::length(d) < 1e-4f) {
                continue;
            }
            d = glm::normalize(d);
            const Vec2 side(-d.y, d.x);
            // Each barb runs back from the tip and outwards: with `arrow` at 10 it ends 10 pixels
            // behind and 6 to the side.
            canvas.Segment(tip, tip - d * arrow + side * arrow * 0.6f, laneWidth, colour);
            canvas.Segment(tip, tip - d * arrow - side * arrow * 0.6f, laneWidth, colour);
        }
    }
    // Counts street ends per junction, so a street that returns to its own junction counts twice
    // there. `From` and `To` must be valid indices into `Junctions`.
    std::vector<int> degree(map->Roads.Junctions.size(), 0);
    for (const auto& st : map->Roads.Streets) {
        ++degree[static_cast<size_t>(st.From)];
        ++degree[static_cast<size_t>(st.To)];
    }
    // Markers and digits grow with the picture, not with the zoom: 2048 pixels give 2, anything
    // under 2048 gives 1.
    const int digitScale = std::max(1, pixels / 1024);
    for (size_t j = 0; j < map->Roads.Junctions.size(); ++j) {
        const auto& junction = map->Roads.Junctions[j];
        const Vec2 p = canvas.ToPixel(junction.Position.x, junction.Position.z);
        // The edge test comes first, so an edge junction is blue however many streets meet there.
        const Color colour = junction.OnEdge  ? Color::FromHex(0x2060FF)
                             : degree[j] >= 3 ? Color::FromHex(0xD02020)
                                              : Color::FromHex(0x606060);
        canvas.Disc(p, 2.0f * static_cast<float>(digitScale), colour);
    }
    // Intersection ids, by the middle of their connectors' starts.
    for (const auto& road : lanes.Roads) {
        // A road without lanes has no starts to average; its id would otherwise be printed at the
        // world's origin.
        if (road.IntersectionID < 0 || road.Lanes.empty()) {
            continue;
        }
        engine::Vec3 middle(0.0f);
        for (const auto& lane : road.Lanes) {
            middle += lane.Points[0] / static_cast<float>(road.Lanes.size());
        }
        const Vec2 p = canvas.ToPixel(middle.x, middle.z);
        canvas.Number(p + Vec2(3.0f * static_cast<float>(digitScale), 2.0f), road.IntersectionID,
                      Color::FromHex(0xA00000), digitScale);
    }
    for (const openmoto::MapSpawn& s : map->Spawns) {
        const Vec2 p = canvas.ToPixel(s.Position.x, s.Position.z);
        const float yaw = glm::radians(s.Yaw);
        // Yaw 0 faces +Z, which is up in the picture, and 90 degrees faces +X, to the right.
        const Vec2 d(std::sin(yaw), -std::cos(yaw));
        canvas.Disc(p, 5.0f * static_cast<float>(digitScale), Color::FromHex(0xFF00FF));
        canvas.Segment(p, p + d * 16.0f * static_cast<float>(digitScale),
                       3.0f * static_cast<float>(digitScale), Color::FromHex(0xFF00FF));
    }
    return engine::render::WritePng(outPath, canvas.image) ? 0 : 1;
}
