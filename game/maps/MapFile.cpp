/*
 * Converts a MapData to bytes and back, and moves those bytes to and from disk. Encode fills one
 * Writer per section, joins them into a payload and puts a header with its size and checksum in
 * front. Decode checks that header before it parses anything, gives each section a Reader bounded
 * to its own bytes, and ends with CheckConsistency, which compares the sections with each other.
 * The bytes carry no field names, so the order of writes in Encode and WriteLanes must match the
 * order of reads in ReadSection and its helpers. Load and Save add file access and logging.
 */
#include "game/maps/MapFile.h"

#include "engine/log/Log.h"

#include <algorithm>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

namespace openmoto {
namespace {

// The first letter goes into the lowest byte, so Writer::U32 stores the letters in reading order:
// "INFO" becomes the bytes I, N, F, O. The array length of 5 is four letters and the terminator,
// so a name of another length does not compile.
constexpr uint32_t Tag(const char (&name)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[3])) << 24;
}

constexpr uint32_t kInfo = Tag("INFO");
constexpr uint32_t kTerrain = Tag("TERR");
constexpr uint32_t kRoads = Tag("ROAD");
constexpr uint32_t kBuildings = Tag("BLDG");
constexpr uint32_t kTrees = Tag("TREE");
constexpr uint32_t kLights = Tag("LAMP");
constexpr uint32_t kBarriers = Tag("BARR");
constexpr uint32_t kWater = Tag("WATR");
constexpr uint32_t kSpawns = Tag("SPWN");
constexpr uint32_t kLanes = Tag("LANE");

// Magic (8), version, section count, payload bytes, payload checksum.
constexpr size_t kHeaderSize = 24;
// Far more than any map needs, so that a damaged count cannot ask for gigabytes.
constexpr uint32_t kMaxCount = 1u << 24;

class Writer {
public:
    void U8(uint8_t v) { mBytes.push_back(v); }
    // Shifting instead of copying memory gives the same bytes on any machine: 0x01020304 is stored
    // as 04 03 02 01.
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            mBytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void I16(int16_t v) {
        const auto u = static_cast<uint16_t>(v);
        mBytes.push_back(static_cast<uint8_t>(u));
        mBytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    // The bit pattern is stored, not a rounded text form, so a finite value comes back exactly as
    // it was.
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void V2(const engine::Vec2& v) {
        F32(v.x);
        F32(v.y);
    }
    void V3(const engine::Vec3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    // The length in bytes comes first and no terminator follows; Reader::Str depends on that
    // count.
    void Str(const std::string& s) {
        U32(static_cast<uint32_t>(s.size()));
        mBytes.insert(mBytes.end(), s.begin(), s.end());
    }
    void Line(const std::vector<engine::Vec3>& line) {
        U32(static_cast<uint32_t>(line.size()));
        for (const engine::Vec3& p : line) {
            V3(p);
        }
    }
    // A mutable reference, so that WriteSection can append whole blocks and Encode can move the
    // finished buffer out.
    std::vector<uint8_t>& Bytes() { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

/// Reads little-endian values; after the first read past the end every read gives zero and
/// `Ok` stays false, so a decoder checks once per section instead of after every field.
class Reader {
public:
    // Only a view is kept, so the bytes must outlive the Reader and every span that Take returns.
    explicit Reader(std::span<const uint8_t> bytes) : mBytes(bytes) {}

    bool Ok() const { return mOk; }
    bool AtEnd() const { return mPos == mBytes.size(); }
    size_t Position() const { return mPos; }
    // There is no bounds check here: the caller must already know that `n` bytes remain, as Decode
    // does by reading the length through Count(1).
    void Skip(size_t n) { mPos += n; }
    /// The next `n` bytes as they are; empty (and not Ok) when fewer remain.
    std::span<const uint8_t> Take(size_t n) {
        if (!Need(n)) {
            return {};
        }
        const std::span<const uint8_t> out = mBytes.subspan(mPos, n);
        mPos += n;
        return out;
    }
    // For values that were read in full but are out of range. Nothing sets the flag back to true,
    // so a decoder may carry on and check Ok later.
    void Fail() { mOk = false; }

    uint8_t U8() {
        if (!Need(1)) {
            return 0;
        }
        return mBytes[mPos++];
    }
    uint32_t U32() {
        if (!Need(4)) {
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<uint32_t>(mBytes[mPos++]) << (8 * i);
        }
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int16_t I16() {
        if (!Need(2)) {
            return 0;
        }
        // The bytes are joined as an unsigned value first and the last cast restores the sign: FF
        // FF becomes 0xFFFF and then -1.
        const auto u = static_cast<uint16_t>(mBytes[mPos] | mBytes[mPos + 1] << 8);
        mPos += 2;
        return static_cast<int16_t>(u);
    }
    float F32() {
        const float v = std::bit_cast<float>(U32());
        // NaN is refused here because it would pass later range tests: `Cell <= 0.0f`, for one, is
        // false for NaN. After a failed U32 the bits are zero, which is a finite 0.
        if (!std::isfinite(v)) {
            mOk = false;
            return 0.0f;
        }
        return v;
    }
    engine::Vec2 V2() {
        const float x = F32();
        return {x, F32()};
    }
    engine::Vec3 V3() {
        const float x = F32();
        const float y = F32();
        return {x, y, F32()};
    }
    /// A count of items of at least `itemBytes` each that the remaining bytes can hold.
    uint32_t Count(size_t itemBytes) {
        const uint32_t n = U32();
        // The count is tested before anyone allocates by it: with 100 bytes left and 28 per item,
        // 3 passes and 4 fails. mPos stays within the buffer, so the subtraction cannot wrap.
        // After an earlier failure U32 gives 0, and so does this.
        if (n > kMaxCount || static_cast<size_t>(n) * itemBytes > mBytes.size() - mPos) {
            mOk = false;
            return 0;
        }
        return n;
    }
    std::string Str() {
        const uint32_t n = Count(1);
        if (!mOk) {
            return {};
        }
        // Count(1) has already established that `n` bytes remain, so they are copied without
        // another check.
        std::string s(reinterpret_cast<const char*>(mBytes.data() + mPos), n);
        mPos += n;
        return s;
    }
    std::vector<engine::Vec3> Line() {
        // A point takes 12 bytes, three floats of 4. On a bad count the vector is empty and the
        // loop does not run.
        std::vector<engine::Vec3> line(Count(12));
        for (engine::Vec3& p : line) {
            p = V3();
        }
        return line;
    }

private:
    bool Need(size_t n) {
        // Comparing with what is left, rather than testing mPos + n against the size, cannot
        // overflow for a huge `n`.
        if (!mOk || mBytes.size() - mPos < n) {
            mOk = false;
            return false;
        }
        return true;
    }

    std::span<const uint8_t> mBytes;
    size_t mPos = 0;
    bool mOk = true;
};

// Layout of a section: tag, body length in bytes, body. The length is what lets Decode bound the
// body's Reader. `count` must rise once per section, because it ends up in the header and drives
// Decode's loop.
void WriteSection(Writer& out, uint32_t tag, Writer& section, uint32_t& count) {
    out.U32(tag);
    out.U32(static_cast<uint32_t>(section.Bytes().size()));
    out.Bytes().insert(out.Bytes().end(), section.Bytes().begin(), section.Bytes().end());
    ++count;
}

int16_t Centimetres(float metres) {
    // Heights keep whole centimetres in 16 bits: 12.346 m becomes 1235 and reads back as 12.35.
    // Anything beyond 327.67 m either way is held at that limit; the clamp comes before the cast
    // because converting an out-of-range float to an integer is undefined.
    const float cm = std::round(metres * 100.0f);
    return static_cast<int16_t>(std::clamp(cm, -32767.0f, 32767.0f));
}

bool ReadTerrain(Reader& in, MapTerrain& terrain) {
    terrain.Samples = in.I32();
    terrain.Cell = in.F32();
    // The upper limit keeps n at 4096 · 4096 = 16,777,216 or less, so the sizes computed from it
    // stay small enough to multiply. A terrain needs at least two samples per side.
    if (!in.Ok() || terrain.Samples <= 1 || terrain.Samples > 4096 || terrain.Cell <= 0.0f) {
        return false;
    }
    const size_t n = static_cast<size_t>(terrain.Samples) * static_cast<size_t>(terrain.Samples);
    // The bulk of the file: read straight from the bytes once they are known to be there.
    const std::span<const uint8_t> bytes = in.Take(3 * n);
    if (!in.Ok()) {
        return false;
    }
    terrain.Heights.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const auto u = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        // Undoes Centimetres: the stored 1235 becomes 12.35 m.
        terrain.Heights[i] = static_cast<float>(static_cast<int16_t>(u)) / 100.0f;
    }
    terrain.Kinds.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // The kinds follow all the heights: with 2 samples per side n is 4, so heights fill bytes
        // 0 to 7 and kinds bytes 8 to 11.
        const uint8_t k = bytes[2 * n + i];
        if (k >= static_cast<uint8_t>(GroundKind::Count)) {
            return false;
        }
        terrain.Kinds[i] = static_cast<GroundKind>(k);
    }
    return true;
}

bool ReadRoads(Reader& in, RoadGraph& roads) {
    roads.MapSize = in.F32();
    // A junction is stored in 17 bytes: position 12, edge flag 1, partner 4.
    roads.Junctions.resize(in.Count(17));
    for (RoadGraph::Junction& j : roads.Junctions) {
        j.Position = in.V3();
        j.OnEdge = in.U8() != 0;
        j.Partner = in.I32();
    }
    // The smallest street is 28 bytes: four integers (16), the width (4), and the counts of an
    // empty name and an empty centre line (4 each).
    roads.Streets.resize(in.Count(28));
    for (RoadGraph::Street& s : roads.Streets) {
        s.From = in.I32();
        s.To = in.I32();
        s.LanesForward = in.I32();
        s.LanesBackward = in.I32();
        s.LaneWidth = in.F32();
        s.Kind = in.Str();
        s.CentreLine = in.Line();
    }
    // One check is enough, since reads after a failure only give zeros and empty lists; the caller
    // drops the map when this is false.
    return in.Ok();
}

// Sizes of the smallest record of each kind, so that a damaged count is caught before it
// allocates: a road (name, intersection, lane count), a lane, a joint.
constexpr size_t kRoadBytes = 12;
// Four points, the control point count, six rotations, the length, the flags and the joint count:
// 48 + 1 + 96 + 4 + 1 + 4 = 154 bytes for a lane without joints. It has to change together with
// WriteLanes and ReadLanes.
constexpr size_t kLaneBytes = 4 * 12 + 1 + 6 * 16 + 4 + 1 + 4;
constexpr size_t kJointBytes = 8;
// The two flags are separate bits of one byte, so 3 (both set) is the largest value ReadLanes
// accepts.
constexpr uint8_t kWaitForClearIntersection = 1;
constexpr uint8_t kDontWaitForThisLane = 2;

void WriteLanes(Writer& s, const LaneNetworkDescription& network) {
    s.F32(network.MapSize);
    s.U32(static_cast<uint32_t>(network.Roads.size()));
    for (const auto& road : network.Roads) {
        s.Str(road.Name);
        s.I32(road.IntersectionID);
        s.U32(static_cast<uint32_t>(road.Lanes.size()));
        for (const auto& lane : road.Lanes) {
            for (const engine::Vec3& p : lane.Points) {
                s.V3(p);
            }
            // One byte is enough, as ReadLanes refuses a count above 2.
            s.U8(static_cast<uint8_t>(lane.ControlPointCount));
            for (const engine::Quat& q : lane.CachedDir) {
                s.F32(q.x);
                s.F32(q.y);
                s.F32(q.z);
                s.F32(q.w);
            }
            s.F32(lane.CachedLength);
            s.U8(static_cast<uint8_t>(
                (lane.WaitForClearIntersection ? kWaitForClearIntersection : 0) |
                (lane.DontWaitForThisLane ? kDontWaitForThisLane : 0)));
            s.U32(static_cast<uint32_t>(lane.JointLanes.size()));
            for (const JointLaneData& joint : lane.JointLanes) {
                s.I32(joint.RoadID);
                s.I32(joint.LaneID);
            }
        }
    }
}

// Joints are read as stored: one naming a lane that is not there is the lane check's to
// find, which costs the map its traffic rather than the whole map.
bool ReadLanes(Reader& in, LaneNetworkDescription& network) {
    network.MapSize = in.F32();
    network.Roads.resize(in.Count(kRoadBytes));
    for (auto& road : network.Roads) {
        road.Name = in.Str();
        road.IntersectionID = in.I32();
        road.Lanes.resize(in.Count(kLaneBytes));
        for (auto& lane : road.Lanes) {
            for (engine::Vec3& p : lane.Points) {
                p = in.V3();
            }
            const uint8_t controls = in.U8();
            for (engine::Quat& q : lane.CachedDir) {
                // The order in which function arguments are evaluated is not fixed, so x, y and z
                // are read into locals first and only the last read stays inside the call.
                const float x = in.F32();
                const float y = in.F32();
                const float z = in.F32();
                q = engine::MakeQuat(x, y, z, in.F32());
            }
            lane.CachedLength = in.F32();
            const uint8_t flags = in.U8();
            // These values fit their types but not the format: more than 2 control points, unknown
            // flag bits, or an intersection below -1. Fail only marks the reader; the Ok check at
            // the end of this lane then returns false.
            if (controls > 2 || flags > (kWaitForClearIntersection | kDontWaitForThisLane) ||
                road.IntersectionID < -1) {
                in.Fail();
            }
            lane.ControlPointCount = controls;
            lane.WaitForClearIntersection = (flags & kWaitForClearIntersection) != 0;
            lane.DontWaitForThisLane = (flags & kDontWaitForThisLane) != 0;
            const uint32_t joints = in.Count(kJointBytes);
            lane.JointLanes.reserve(joints);
            for (uint32_t j = 0; j < joints; ++j) {
                // Read before the call for the same reason as the rotation: the road must be taken
                // from the bytes before the lane.
                const int32_t roadId = in.I32();
                lane.JointLanes.emplace_back(roadId, in.I32());
            }
            // Checked per lane, so damaged data stops the work here instead of running through all
            // the remaining lanes on zeros.
            if (!in.Ok()) {
                return false;
            }
        }
    }
    return in.Ok();
}

// Fills the part of the map that belongs to `tag`. The number given to Count is the smallest
// stored size of one record, so a new field means changing Encode, the reads here and that number
// together.
bool ReadSection(uint32_t tag, Reader& in, MapData& map) {
    if (tag == kInfo) {
        map.MapId = in.I32();
        map.Seed = in.U32();
        map.WaterLevel = in.F32();
        map.Name = in.Str();
    } else if (tag == kTerrain) {
        return ReadTerrain(in, map.Terrain);
    } else if (tag == kRoads) {
        return ReadRoads(in, map.Roads);
    } else if (tag == kBuildings) {
        // 35 bytes: centre 8, yaw 4, size 8, base 4, height 4, colour 4, and one each for style,
        // roof and shops.
        map.Buildings.resize(in.Count(35));
        for (MapBuilding& b : map.Buildings) {
            b.Centre = in.V2();
            b.Yaw = in.F32();
            b.Size = in.V2();
            b.Base = in.F32();
            b.Height = in.F32();
            b.Colour = in.U32();
            b.Style = in.U8();
            b.Roof = in.U8();
            b.Shops = in.U8() != 0;
        }
    } else if (tag == kTrees) {
        map.Trees.resize(in.Count(16));
        for (MapTree& t : map.Trees) {
            t.Position = in.V3();
            t.Size = in.F32();
        }
    } else if (tag == kLights) {
        map.Lights.resize(in.Count(16));
        for (MapLight& l : map.Lights) {
            l.Position = in.V3();
            l.Yaw = in.F32();
        }
    } else if (tag == kBarriers) {
        // The smallest barrier is 5 bytes, a kind and the count of an empty line. Lines of fewer
        // than two points get through here and are refused by CheckConsistency.
        map.Barriers.resize(in.Count(5));
        for (MapBarrier& b : map.Barriers) {
            const uint8_t kind = in.U8();
            // Railing is the last kind, so a new one added after it must replace it in this test.
            if (kind > static_cast<uint8_t>(MapBarrier::Type::Railing)) {
                in.Fail();
            }
            b.Kind = static_cast<MapBarrier::Type>(kind);
            b.Line = in.Line();
        }
    } else if (tag == kWater) {
        // Two vectors of 12 bytes and a yaw of 4.
        map.Water.resize(in.Count(28));
        for (MapWater& w : map.Water) {
            w.Centre = in.V3();
            w.Size = in.V3();
            w.Yaw = in.F32();
        }
    } else if (tag == kSpawns) {
        map.Spawns.resize(in.Count(16));
        for (MapSpawn& s : map.Spawns) {
            s.Position = in.V3();
            s.Yaw = in.F32();
        }
    } else if (tag == kLanes) {
        return ReadLanes(in, map.Lanes);
    }
    // Sections of later minor additions are skipped: the version says what must be there.
    return in.Ok();
}

/// The checks a decoded map must pass before anything uses its indices.
std::string CheckConsistency(const MapData& map) {
    // The result is the first problem found, or an empty string when the map passes.
    const RoadGraph& roads = map.Roads;
    if (!(roads.MapSize > 0.0f)) {
        return "the map has no size";
    }
    const float terrainSize = map.Terrain.Cell * static_cast<float>(map.Terrain.Samples);
    // Cell times Samples is a rounded float product, so a difference of up to a centimetre is
    // accepted.
    if (std::abs(terrainSize - roads.MapSize) > 0.01f) {
        return "the terrain does not cover the map";
    }
    const auto junctions = static_cast<int>(roads.Junctions.size());
    for (const RoadGraph::Junction& j : roads.Junctions) {
        // -1 stands for no partner and is allowed only away from the edge; a junction on the edge
        // must name one.
        if (j.Partner < -1 || j.Partner >= junctions || (j.OnEdge && j.Partner < 0)) {
            return "a junction names a partner that does not exist";
        }
    }
    for (const RoadGraph::Street& s : roads.Streets) {
        // Unlike a partner, both ends are required, so -1 is refused too.
        if (s.From < 0 || s.From >= junctions || s.To < 0 || s.To >= junctions) {
            return "a street names a junction that does not exist";
        }
        // One direction may have zero lanes, as on a one-way street, but not both.
        if (s.CentreLine.size() < 2 || s.LanesForward < 0 || s.LanesBackward < 0 ||
            s.LanesForward + s.LanesBackward == 0 || !(s.LaneWidth > 0.0f)) {
            return "a street has no centre line or no lanes";
        }
    }
    for (const MapBarrier& b : map.Barriers) {
        if (b.Line.size() < 2) {
            return "a barrier has fewer than two points";
        }
    }
    if (map.Spawns.empty()) {
        return "the map has no spawn point";
    }
    return {};
}

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes) {
    // The table holds the effect of eight single-bit steps for each byte value. It is built on the
    // first call and shared by later ones.
    static const std::array<uint32_t, 256> kTable = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                // This is the bit-reversed form of the polynomial, so bits leave at the low end
                // and the shift goes right.
                c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            table[i] = c;
        }
        return table;
    }();
    // Starting from all ones makes leading zero bytes count; with the inversion at the end, empty
    // input gives 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        crc = kTable[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> MapFile::Encode(const MapData& map) {
    Writer payload;
    // Raised by WriteSection. The total is known only after the last section, which is why the
    // header is written after the payload.
    uint32_t sections = 0;
    {
        Writer s;
        s.I32(map.MapId);
        s.U32(map.Seed);
        s.F32(map.WaterLevel);
        s.Str(map.Name);
        WriteSection(payload, kInfo, s, sections);
    }
    {
        Writer s;
        s.I32(map.Terrain.Samples);
        s.F32(map.Terrain.Cell);
        // Neither list gets a count of its own: ReadTerrain derives both lengths from Samples, so
        // Heights and Kinds must each hold exactly Samples · Samples values.
        for (float h : map.Terrain.Heights) {
            s.I16(Centimetres(h));
        }
        for (GroundKind k : map.Terrain.Kinds) {
            s.U8(static_cast<uint8_t>(k));
        }
        WriteSection(payload, kTerrain, s, sections);
    }
    {
        Writer s;
        s.F32(map.Roads.MapSize);
        s.U32(static_cast<uint32_t>(map.Roads.Junctions.size()));
        for (const RoadGraph::Junction& j : map.Roads.Junctions) {
            s.V3(j.Position);
            s.U8(j.OnEdge ? 1 : 0);
            s.I32(j.Partner);
        }
        s.U32(static_cast<uint32_t>(map.Roads.Streets.size()));
        for (const RoadGraph::Street& st : map.Roads.Streets) {
            s.I32(st.From);
            s.I32(st.To);
            s.I32(st.LanesForward);
            s.I32(st.LanesBackward);
            s.F32(st.LaneWidth);
            s.Str(st.Kind);
            s.Line(st.CentreLine);
        }
        WriteSection(payload, kRoads, s, sections);
    }
    {
        Writer s;
        s.U32(static_cast<uint32_t>(map.Buildings.size()));
        for (const MapBuilding& b : map.Buildings) {
            s.V2(b.Centre);
            s.F32(b.Yaw);
            s.V2(b.Size);
            s.F32(b.Base);
            s.F32(b.Height);
            s.U32(b.Colour);
            s.U8(b.Style);
            s.U8(b.Roof);
            s.U8(b.Shops ? 1 : 0);
        }
        WriteSection(payload, kBuildings, s, sections);
    }
    {
        Writer s;
        s.U32(static_cast<uint32_t>(map.Trees.size()));
        for (const MapTree& t : map.Trees) {
            s.V3(t.Position);
            s.F32(t.Size);
        }
        WriteSection(payload, kTrees, s, sections);
    }
    {
        Writer s;
        s.U32(static_cast<uint32_t>(map.Lights.size()));
        for (const MapLight& l : map.Lights) {
            s.V3(l.Position);
            s.F32(l.Yaw);
        }
        WriteSection(payload, kLights, s, sections);
    }
    {
        Writer s;
        s.U32(static_cast<uint32_t>(map.Barriers.size()));
        for (const MapBarrier& b : map.Barriers) {
            s.U8(static_cast<uint8_t>(b.Kind));
            s.Line(b.Line);
        }
        WriteSection(payload, kBarriers, s, sections);
    }
    {
        Writer s;
        s.U32(static_cast<uint32_t>(map.Water.size()));
        for (const MapWater& w : map.Water) {
            s.V3(w.Centre);
            s.V3(w.Size);
            s.F32(w.Yaw);
        }
        WriteSection(payload, kWater, s, sections);
    }
    {
        Writer s;
        s.U32(static_cast<uint32_t>(map.Spawns.size()));
        for (const MapSpawn& sp : map.Spawns) {
            s.V3(sp.Position);
            s.F32(sp.Yaw);
        }
        WriteSection(payload, kSpawns, s, sections);
    }
    {
        Writer s;
        WriteLanes(s, map.Lanes);
        WriteSection(payload, kLanes, s, sections);
    }

    // The 8 magic bytes and four 4-byte numbers make up the 24 bytes of kHeaderSize. The checksum
    // covers the payload only, not the header.
    Writer out;
    for (uint8_t b : kMagic) {
        out.U8(b);
    }
    out.U32(kVersion);
    out.U32(sections);
    out.U32(static_cast<uint32_t>(payload.Bytes().size()));
    out.U32(Crc32(payload.Bytes()));
    out.Bytes().insert(out.Bytes().end(), payload.Bytes().begin(), payload.Bytes().end());
    // Bytes() returns a reference into `out`, so without the move the whole file would be copied.
    return std::move(out.Bytes());
}

std::optional<MapData> MapFile::Decode(std::span<const uint8_t> bytes, std::string* error) {
    // Lets every check below end in a single return; `error` may be null when the caller does not
    // want the reason.
    auto fail = [&](std::string reason) -> std::optional<MapData> {
        if (error != nullptr) {
            *error = std::move(reason);
        }
        return std::nullopt;
    };
    // The size is tested first so that memcmp does not read past a short input.
    if (bytes.size() < sizeof(kMagic) || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
        return fail("not a map file");
    }
    if (bytes.size() < kHeaderSize) {
        return fail("truncated header");
    }
    // Exactly 16 bytes, enough for the four numbers, so these reads cannot fail.
    Reader header(bytes.subspan(sizeof(kMagic), kHeaderSize - sizeof(kMagic)));
    const uint32_t version = header.U32();
    const uint32_t sections = header.U32();
    const uint32_t payloadSize = header.U32();
    const uint32_t checksum = header.U32();
    // Only the exact version is accepted, older ones included. The test comes before those on size
    // and checksum, so a file of another version is reported as such.
    if (version != kVersion) {
        return fail("format version " + std::to_string(version) + ", this game reads version " +
                    std::to_string(kVersion));
    }
    const std::span<const uint8_t> payload = bytes.subspan(kHeaderSize);
    // Checked before the checksum, so that a cut-off file is reported with its byte counts and not
    // merely as damaged.
    if (payload.size() != payloadSize) {
        return fail("truncated: " + std::to_string(payload.size()) + " of " +
                    std::to_string(payloadSize) + " bytes");
    }
    if (Crc32(payload) != checksum) {
        return fail("damaged: the checksum does not match");
    }

    MapData map;
    Reader in(payload);
    uint32_t required = 0;
    // A damaged section count cannot keep this loop going: each turn uses at least 8 bytes of the
    // payload or fails.
    for (uint32_t i = 0; i < sections; ++i) {
        const uint32_t tag = in.U32();
        // Count(1) makes sure the whole body lies inside the payload, which both subspan and the
        // unchecked Skip rely on.
        const uint32_t length = in.Count(1);
        if (!in.Ok()) {
            return fail("a section header runs past the end");
        }
        Reader body(payload.subspan(in.Position(), length));
        in.Skip(length);
        if (!ReadSection(tag, body, map) || !body.AtEnd()) {
            return fail("section " + std::to_string(i) + " cannot be read");
        }
        // Each required section has its own bit, and together they make 1 + 2 + 4 + 8 = 15. Bits
        // are combined with OR, so a repeated section cannot stand in for a missing one. The
        // others add 0, so a map may lack buildings, trees or lanes.
        required |= tag == kInfo      ? 1u
                    : tag == kTerrain ? 2u
                    : tag == kRoads   ? 4u
                    : tag == kSpawns  ? 8u
                                      : 0u;
    }
    if (!in.AtEnd()) {
        return fail("bytes after the last section");
    }
    if (required != 15u) {
        return fail("a required section (info, terrain, roads, spawns) is missing");
    }
    // Runs after the loop because it compares sections with each other, and they may come in any
    // order.
    if (std::string problem = CheckConsistency(map); !problem.empty()) {
        return fail(std::move(problem));
    }
    return map;
}

std::optional<MapData> MapFile::Load(const std::filesystem::path& path) {
    // Binary mode matters: newline translation would change the bytes and break the size and
    // checksum tests.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        engine::log::Error("Map file {} cannot be opened; the map is left out", path.string());
        return std::nullopt;
    }
    // In one read: byte by byte through a stream iterator, a city's file takes a good part
    // of a second under the sanitizers.
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    // tellg gives -1 on failure; the buffer is then empty, and the read fails on the stream's
    // error state. An empty file does read, and Decode refuses it.
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()))) {
        engine::log::Error("Map file {} cannot be read; the map is left out", path.string());
        return std::nullopt;
    }
    std::string error;
    std::optional<MapData> map = Decode(bytes, &error);
    if (!map) {
        engine::log::Error("Map file {} is refused ({}); the map is left out", path.string(),
                           error);
    }
    return map;
}

bool MapFile::Save(const std::filesystem::path& path, const MapData& map) {
    const std::vector<uint8_t> bytes = Encode(map);
    // The temporary file sits beside the target, so the rename stays within one directory.
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            engine::log::Error("Map file {} cannot be written", temp.string());
            return false;
        }
    }
    std::error_code ec;
    // An existing map at `path` is replaced. This overload reports failure through `ec` instead of
    // throwing. The block above has closed the stream by now, which Windows needs before a file
    // can be renamed.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        engine::log::Error("Map file {} cannot be put in place: {}", path.string(), ec.message());
        return false;
    }
    return true;
}

}  // namespace openmoto
