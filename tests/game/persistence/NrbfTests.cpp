// The binary object format of the save slots: writer, reader and the buffer they share.

#include "SavePrinters.h"
#include "TestBytes.h"

#include "game/persistence/ByteBuffer.h"
#include "game/persistence/NrbfReader.h"
#include "game/persistence/NrbfWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace openmoto {
namespace {

using test::Bytes;

// Maps slot names to their expected bytes. It returns a fresh copy, which callers keep in a
// non-const variable because they look slots up with operator[].
std::map<std::string, std::vector<uint8_t>> Golden() {
    return test::ReadHexFixture(std::string(OPENMOTO_PERSISTENCE_FIXTURES) + "/golden_slots.txt");
}

// Serialize returns an error or nothing, so an empty result means success. Only the written part
// is copied, without the zero tail of the buffer, and the copy outlives the buffer.
std::vector<uint8_t> Serialized(const SaveRoot& root) {
    ByteBuffer buffer;
    EXPECT_FALSE(nrbf::Serialize(root, buffer).has_value());
    auto written = buffer.Written();
    return {written.begin(), written.end()};
}

// The counter n runs on across modes, so records differ and a misplaced one shows up. For counts
// {5, 4, 1} the modes start at n = 0, 5 and 9 and get pages 0, 2 and 0.
std::vector<ModeStore> Modes(std::vector<size_t> missionCounts) {
    std::vector<ModeStore> modes;
    int32_t n = 0;
    for (size_t count : missionCounts) {
        ModeStore& mode = modes.emplace_back();
        mode.LastViewedPage = n % 3;
        for (size_t i = 0; i < count; ++i, ++n) {
            mode.Missions.emplace_back(n % 2 == 0, n, n + 1, n * 3, n % 4);
        }
    }
    return modes;
}

// Vehicles 0 to 3 get 0, 1.25, 2.5 and 3.75 miles, and stamps -1, 1000, 2000 and -1. Multiples of
// 1.25 this small are exact as floats, so results can be compared for equality.
std::vector<VehicleStore> Vehicles(size_t count) {
    std::vector<VehicleStore> vehicles;
    for (size_t i = 0; i < count; ++i) {
        vehicles.push_back({static_cast<float>(i) * 1.25f, i % 3 == 0 ? -1 : int32_t(i) * 1000});
    }
    return vehicles;
}

// The numeric fields all hold different values, so two of them swapped in writing or reading
// cannot go unnoticed.
AnalyticsStore DistinctAnalytics() {
    AnalyticsStore a;
    a.TotalPlays = 1;
    a.TotalPlayTime = 1.5f;
    a.TotalIngamePlayTime = 2.0f;
    a.TotalLaunches = 3;
    a.TotalCompleted = 4;
    a.TotalFailed = 5;
    a.TotalSkipped = 6;
    a.TotalRetries = 7;
    a.LastSelectedVehicleID = 8;
    a.TotalLevelsUnlocked = 9;
    a.TotalBikeSelectViews = 10;
    a.HasSeenIntroTutorial = true;
    a.HasSelectedControls = false;
    a.HasBeenToldAboutSkipping = true;
    a.HasEverOpenedBikeSelect = true;
    a.HasBeenNotifiedAboutBikeSelect = false;
    a.HasBeenNotifiedAboutMissions = true;
    return a;
}

// The graphs written out by hand in golden_slots.txt.
struct GoldenCase {
    std::string Slot;
    // The index of the held alternative doubles as the root type passed to the reader.
    SaveRoot Root;
};

std::vector<GoldenCase> GoldenCases() {
    // The second mode stays empty, so the graph holds a filled and an empty mission list side by
    // side.
    std::vector<ModeStore> modes(2);
    modes[0].LastViewedPage = 1;
    modes[0].Missions.emplace_back(true, 2, 1, 3, 3);
    return {
        {"SavedData_Modes", modes},
        {"SavedData_Settings", SettingsStore(true, false, ControlMethods::Tilt)},
        {"SavedData_Analytics", DistinctAnalytics()},
        {"SavedData_VehicleData", std::vector<VehicleStore>{{12.5f, 1700000000}, {0.0f, -1}}},
    };
}

TEST(NrbfGoldenTest, WriterProducesTheHandDerivedBytes) {
    auto golden = Golden();
    for (const GoldenCase& c : GoldenCases()) {
        // Without this check, operator[] would quietly insert an empty entry for a slot the
        // fixture lacks.
        ASSERT_TRUE(golden.contains(c.Slot)) << c.Slot;
        EXPECT_EQ(Serialized(c.Root), golden[c.Slot]) << c.Slot;
    }
}

TEST(NrbfGoldenTest, ReaderRebuildsTheGraphFromTheHandDerivedBytes) {
    auto golden = Golden();
    for (const GoldenCase& c : GoldenCases()) {
        // The caller states which root type it wants; the reader does not pick one from the
        // stream.
        DecodeResult<SaveRoot> read = nrbf::Deserialize(golden[c.Slot], c.Root.index());
        ASSERT_TRUE(read) << c.Slot << ": " << read.Error();
        EXPECT_EQ(read.Value(), c.Root) << c.Slot;
    }
}

TEST(NrbfGoldenTest, ReaderRejectsEveryOtherRootType) {
    auto golden = Golden();
    for (const GoldenCase& c : GoldenCases()) {
        for (size_t other = 0; other < std::variant_size_v<SaveRoot>; ++other) {
            if (other != c.Root.index()) {
                DecodeResult<SaveRoot> read = nrbf::Deserialize(golden[c.Slot], other);
                EXPECT_FALSE(read) << c.Slot << " read as root " << other;
                // Checks the wording too, so that the rejection comes from the type check and not
                // from some other decoding error.
                EXPECT_NE(read.Error().find("is expected"), std::string::npos) << read.Error();
            }
        }
    }
}

TEST(NrbfGoldenTest, EveryTruncationAndByteDamageFailsCleanly) {
    auto golden = Golden();
    for (const GoldenCase& c : GoldenCases()) {
        const std::vector<uint8_t>& bytes = golden[c.Slot];
        // Runs from the empty stream to one byte short of the whole, so even losing just the
        // message end has to be an error.
        for (size_t length = 0; length < bytes.size(); ++length) {
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + long(length));
            EXPECT_FALSE(nrbf::Deserialize(prefix, c.Root.index())) << c.Slot << " " << length;
        }
        // Damage may still leave a valid stream; it must never crash or read past the end.
        for (size_t i = 0; i < bytes.size(); ++i) {
            // The values hit different edges. In the top byte of a little-endian integer, 0x7f
            // makes a huge positive number and 0xff a negative one; in a string length, 0xff also
            // says that another length byte follows.
            for (uint8_t value : {uint8_t{0x00}, uint8_t{0x7f}, uint8_t{0xff}}) {
                std::vector<uint8_t> damaged = bytes;
                damaged[i] = value;
                (void)nrbf::Deserialize(damaged, c.Root.index());
            }
        }
    }
}

struct RoundTripCase {
    std::string Name;
    SaveRoot Root;
    // GoogleTest prints parameters through this function, which gives the case name instead of a
    // dump of the whole graph.
    friend void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.Name; }
};

class NrbfRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(NrbfRoundTripTest, ReadsBackWhatItWrote) {
    const SaveRoot& root = GetParam().Root;
    ByteBuffer buffer;
    ASSERT_FALSE(nrbf::Serialize(root, buffer).has_value());
    // Loading decodes the whole buffer, zero tail included.
    DecodeResult<SaveRoot> read = nrbf::Deserialize(buffer.Whole(), root.index());
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(read.Value(), root);
}

// The list sizes are chosen around the capacity steps. Four vehicles fill a capacity of 4 with no
// null tail, five need 8 and leave three nulls, and missions {5, 4, 1} mix lists with and without
// a tail. The case names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Records, NrbfRoundTripTest,
    ::testing::Values(
        RoundTripCase{"NoModes", Modes({})}, RoundTripCase{"ModeWithoutMissions", Modes({0})},
        RoundTripCase{"MissionsPastTheFirstCapacity", Modes({5, 4, 1})},
        RoundTripCase{"SixModesOfTwenty", Modes({20, 20, 20, 20, 20, 20})},
        RoundTripCase{"NoVehicles", Vehicles(0)},
        RoundTripCase{"VehiclesFillingTheCapacity", Vehicles(4)},
        RoundTripCase{"VehiclesPastTheCapacity", Vehicles(5)},
        RoundTripCase{"ShortNullTail", Vehicles(300)},  // 212 nulls: one-byte run count
        RoundTripCase{"LongNullTail", Vehicles(600)},   // 424 nulls: four-byte run count
        RoundTripCase{"SpecialFloats",
                      std::vector<VehicleStore>{{-0.0f, std::numeric_limits<int32_t>::min()},
                                                {std::numeric_limits<float>::infinity(), 0},
                                                {std::numeric_limits<float>::denorm_min(), 1}}},
        RoundTripCase{"DefaultSettings", SettingsStore(true, true, ControlMethods::Joystick)},
        RoundTripCase{"TiltSettings", SettingsStore(false, true, ControlMethods::Tilt)},
        RoundTripCase{"UnknownControlMethod",
                      SettingsStore(true, false, static_cast<ControlMethods>(7))},
        RoundTripCase{"DefaultAnalytics", AnalyticsStore()},
        RoundTripCase{"DistinctAnalytics", DistinctAnalytics()}),
    [](const auto& param) { return param.param.Name; });

// Capacity is 0 for an empty list, then 4, then doubles until the count fits: 9 needs 16, and 600
// passes 512 and lands on 1024. It sets the array length in the stream and so the number of
// trailing nulls.
TEST(NrbfWriterTest, ListCapacityGrowsLikeAListFilledOneAtATime) {
    const std::pair<size_t, int64_t> cases[] = {{0, 0}, {1, 4},  {4, 4},   {5, 8},
                                                {8, 8}, {9, 16}, {17, 32}, {600, 1024}};
    for (auto [count, capacity] : cases) {
        EXPECT_EQ(nrbf::ListCapacity(count), capacity) << count;
    }
}

TEST(ByteBufferTest, CapacityGrowsToTheLargestOfNeededMinimumAndDouble) {
    ByteBuffer buffer;
    EXPECT_EQ(buffer.Capacity(), 0u);
    buffer.WriteByte(1);
    EXPECT_EQ(buffer.Capacity(), 256u);
    // 1 + 255 bytes fill the 256 exactly, so there is no growth yet. The next byte needs 257 and
    // takes the double, 512.
    buffer.Write(std::vector<uint8_t>(255, 2));
    EXPECT_EQ(buffer.Capacity(), 256u);
    buffer.WriteByte(3);
    EXPECT_EQ(buffer.Capacity(), 512u);
    buffer.Write(std::vector<uint8_t>(2000, 4));  // one write larger than double
    // The write needs 257 + 2000 = 2257 bytes, more than the double of 1024, so the needed size
    // wins.
    EXPECT_EQ(buffer.Capacity(), 2257u);
    EXPECT_EQ(buffer.Size(), 2257u);

    ByteBuffer small;
    small.Write(std::vector<uint8_t>(10, 9));
    // Whole covers the capacity and not just the ten bytes written.
    ASSERT_EQ(small.Whole().size(), 256u);
    for (size_t i = 10; i < 256; ++i) {
        EXPECT_EQ(small.Whole()[i], 0) << "unwritten bytes are zero";
    }
}

// ---- Streams our writer never produces, composed by hand ----

const std::string kLibrary = "OpenMoto, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

// The name of the list class contains the library of its elements. A test that changes the library
// has to pass the new name here as well as to Library.
std::string VehicleListName(std::string_view library = kLibrary) {
    return "System.Collections.Generic.List`1[[VehicleStore, " + std::string(library) + "]]";
}

// Writes 17 bytes: the record type, the root object's id, a header id, then major version 1 and
// minor version 0. Like the other helpers it returns the builder, so that calls can be chained.
Bytes& Header(Bytes& b, int32_t root = 1) {
    return b.U8(0x00).I32(root).I32(-1).I32(1).I32(0);
}

// Class records refer to this id, so the library has to come before the first record that uses it.
Bytes& Library(Bytes& b, int32_t id, std::string_view name = kLibrary) {
    return b.U8(0x0c).I32(id).Str(name);
}

// SystemClassWithMembersAndTypes of the vehicle list, without its values.
Bytes& ListRecord(Bytes& b, int32_t id, int32_t library = 2,
                  std::string_view library_name = kLibrary) {
    // After the three names come three type codes, 4 for a class and 0 for a primitive, and then
    // the details of each: the class name and library of _items, and code 8 (a 32-bit integer) for
    // each of the other two.
    return b.U8(0x04)
        .I32(id)
        .Str(VehicleListName(library_name))
        .I32(3)
        .Str("_items")
        .Str("_size")
        .Str("_version")
        .U8(4)
        .U8(0)
        .U8(0)
        .Str("VehicleStore[]")
        .I32(library)
        .U8(8)
        .U8(8);
}

// A reference to the array, then the size twice: the last value fills _version, which thus equals
// _size in these streams.
Bytes& ListValues(Bytes& b, int32_t items, int32_t size) {
    return b.U8(0x09).I32(items).I32(size).I32(size);
}

// Starts a one-dimensional array. Exactly as many elements as the length says have to follow,
// where a run of nulls counts for as many as it stands for.
Bytes& ArrayHead(Bytes& b, int32_t id, int32_t length, int32_t library = 2,
                 std::string_view element = "VehicleStore") {
    return b.U8(0x07).I32(id).U8(0).I32(1).I32(length).U8(4).Str(element).I32(library);
}

// ClassWithMembersAndTypes of a vehicle, without its values.
Bytes& VehicleRecord(Bytes& b, int32_t id, int32_t library = 2) {
    // This record also defines the class layout, so later vehicles can borrow it by this object's
    // id. Code 11 marks a float and 8 a 32-bit integer, in the order of the names.
    return b.U8(0x05)
        .I32(id)
        .Str("VehicleStore")
        .I32(2)
        .Str("MilesDriven")
        .Str("UnlockTimestamp")
        .U8(0)
        .U8(0)
        .U8(11)
        .U8(8)
        .I32(library);
}

// The object may come later in the stream than its reference, so a target can be missing when the
// reference is read.
Bytes& Ref(Bytes& b, int32_t id) {
    return b.U8(0x09).I32(id);
}

// What the base stream decodes to, and the default expectation of the equivalent streams.
const std::vector<VehicleStore> kTwoVehicles = {{12.5f, 1700000000}, {0.0f, -1}};

// The golden VehicleData stream, rebuilt from the pieces above.
Bytes BaseStream() {
    Bytes b;
    Header(b);
    Library(b, 2);
    ListValues(ListRecord(b, 1), 3, 2);
    ArrayHead(b, 3, 4);
    Ref(b, 4);
    Ref(b, 5);
    // Two references and a run of two nulls make up the four elements announced. The run count
    // takes one byte here.
    b.U8(0x0d).U8(2);
    VehicleRecord(b, 4).F32(12.5f).I32(1700000000);
    // Object 5 takes its class layout from object 4, so only its values follow.
    b.U8(0x01).I32(5).I32(4).F32(0.0f).I32(-1);
    b.U8(0x0b);
    return b;
}

struct EquivalentCase {
    std::string Name;
    std::vector<uint8_t> Stream;
    // A case gives its own list only if its stream holds something other than the usual two
    // vehicles.
    std::vector<VehicleStore> Expected = kTwoVehicles;
    friend void PrintTo(const EquivalentCase& c, std::ostream* out) { *out << c.Name; }
};

std::vector<EquivalentCase> EquivalentCases() {
    std::vector<EquivalentCase> cases;
    cases.push_back({"AsWrittenByTheGame", BaseStream().Get()});
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        b.U8(0x04).I32(1).Str(VehicleListName()).I32(3);
        b.Str("_version").Str("_items").Str("_size").U8(0).U8(4).U8(0);
        b.U8(8).Str("VehicleStore[]").I32(2).U8(8);
        // The values follow the names above: _version is 2, _items refers to object 3 and _size is
        // 2. A reader that relied on fixed positions would take the version for the array.
        b.I32(2).U8(0x09).I32(3).I32(2);
        ArrayHead(b, 3, 4);
        Ref(b, 4);
        Ref(b, 5);
        b.U8(0x0d).U8(2);
        b.U8(0x05).I32(4).Str("VehicleStore").I32(2).Str("UnlockTimestamp").Str("MilesDriven");
        b.U8(0).U8(0).U8(8).U8(11).I32(2).I32(1700000000).F32(12.5f);
        b.U8(0x01).I32(5).I32(4).I32(-1).F32(0.0f);  // values in the metadata's order
        b.U8(0x0b);
        cases.push_back({"MembersInAnotherOrder", b.Get()});
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        ListValues(ListRecord(b, 1), 3, 2);
        ArrayHead(b, 3, 4);
        // The object itself takes the place of element 0, and the next record that of element 1.
        // Two nulls then complete the four.
        VehicleRecord(b, 4).F32(12.5f).I32(1700000000);  // in place, no reference
        b.U8(0x01).I32(5).I32(4).F32(0.0f).I32(-1);
        b.U8(0x0d).U8(2);
        b.U8(0x0b);
        cases.push_back({"ElementsInPlace", b.Get()});
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        VehicleRecord(b, 4).F32(12.5f).I32(1700000000);  // before anything refers to them
        b.U8(0x01).I32(5).I32(4).F32(0.0f).I32(-1);
        ArrayHead(b, 3, 4);
        Ref(b, 4);
        Ref(b, 5);
        // The same two nulls as in the base stream, but with a four-byte count.
        b.U8(0x0e).I32(2);  // ObjectNullMultiple
        // The root comes last here, so it has to be found by the id in the header and not by its
        // position.
        ListValues(ListRecord(b, 1), 3, 2);
        b.U8(0x0b);
        cases.push_back({"ObjectsBeforeTheirReferences", b.Get()});
    }
    {
        Bytes b;
        Header(b);
        // No member types: neither record needs the library, so it comes just before use.
        b.U8(0x02).I32(1).Str(VehicleListName()).I32(3).Str("_items").Str("_size");
        b.Str("_version");
        // The record above names the members but not their types, so the reader has to know from
        // the class that a reference and two integers follow.
        ListValues(b, 3, 2);
        Library(b, 2);
        ArrayHead(b, 3, 4);
        Ref(b, 4);
        Ref(b, 5);
        b.U8(0x0a).U8(0x0a);  // single nulls
        b.U8(0x03).I32(4).Str("VehicleStore").I32(2).Str("MilesDriven").Str("UnlockTimestamp");
        // This kind of record carries the library id after the member names, ahead of the values.
        b.I32(2).F32(12.5f).I32(1700000000);
        b.U8(0x01).I32(5).I32(4).F32(0.0f).I32(-1);
        b.U8(0x0b);
        cases.push_back({"NoMemberTypesAndLateLibrary", b.Get()});
    }
    {
        const std::string other = "OpenMoto, Version=2.3.0.0, Culture=neutral, PublicKeyToken=null";
        Bytes b;
        // Ids only have to match up. They need not start at 1, be consecutive or, as with the
        // array's -40, be positive.
        Header(b, 1000);
        Library(b, 77, other);
        ListValues(ListRecord(b, 1000, 77, other), -40, 2);
        ArrayHead(b, -40, 4, 77);
        Ref(b, 70000);
        // A library may also be announced in the middle of an array.
        Library(b, 78, other);
        // Fills element 1 in place while element 0 still waits for object 70000. The library
        // record before it takes up no element, and a second id for the same library is accepted.
        VehicleRecord(b, 71000, 78).F32(0.0f).I32(-1);
        b.U8(0x0d).U8(2);
        VehicleRecord(b, 70000, 77).F32(12.5f).I32(1700000000);
        b.U8(0x0b);
        cases.push_back({"OtherIdsAndLibraryVersion", b.Get()});
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        b.U8(0x06).I32(50).Str("not referenced");
        ListValues(ListRecord(b, 1), 3, 2);
        ArrayHead(b, 3, 4);
        Ref(b, 4);
        Ref(b, 5);
        // With the null that follows, this completes the array's four elements, while _size stays
        // at 2.
        Ref(b, 4);  // beyond _size: ignored
        b.U8(0x0a);
        VehicleRecord(b, 4).F32(12.5f).I32(1700000000);
        b.U8(0x01).I32(5).I32(4).F32(0.0f).I32(-1);
        b.U8(0x0b).U8(0xde).U8(0xad);  // after the message end: ignored
        cases.push_back({"UnusedObjectsAndTrailingBytes", b.Get()});
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        ListValues(ListRecord(b, 1), 3, 2);
        ArrayHead(b, 3, std::numeric_limits<int32_t>::max());
        Ref(b, 4);
        Ref(b, 4);  // both entries share one object
        // The two references and this run add up to the declared length, so a very short stream
        // describes a valid array of more than two thousand million elements. The reader's work
        // has to follow the records, not the length.
        b.U8(0x0e).I32(std::numeric_limits<int32_t>::max() - 2);
        VehicleRecord(b, 4).F32(12.5f).I32(1700000000);
        b.U8(0x0b);
        cases.push_back(
            {"SharedObjectInAHugeArray", b.Get(), {{12.5f, 1700000000}, {12.5f, 1700000000}}});
    }
    return cases;
}

class NrbfEquivalentStreamTest : public ::testing::TestWithParam<EquivalentCase> {};

TEST_P(NrbfEquivalentStreamTest, ReadsTheSameGraph) {
    // 3 is the index of the vehicle list among the root types.
    DecodeResult<SaveRoot> read = nrbf::Deserialize(GetParam().Stream, 3);
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(read.Value(), SaveRoot(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(Streams, NrbfEquivalentStreamTest, ::testing::ValuesIn(EquivalentCases()),
                         [](const auto& param) { return param.param.Name; });

// Ties the helpers to the fixture. The other streams are variations built from the same pieces, so
// a slip in a helper shows up here first.
TEST(NrbfEquivalentStreamTest, BaseStreamIsTheGoldenOne) {
    EXPECT_EQ(BaseStream().Get(), Golden()["SavedData_VehicleData"]);
}

struct BrokenCase {
    std::string Name;
    std::vector<uint8_t> Stream;
    // Matched as a substring, so a case can leave out the parts of the message that do not matter
    // to it.
    std::string Reason;  ///< part of the expected error text
    friend void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.Name; }
};

// The base stream with the bytes from `at` on replaced by `tail`.
std::vector<uint8_t> Splice(size_t at, const Bytes& tail) {
    std::vector<uint8_t> bytes = BaseStream().Get();
    // Expects a position within the base stream; a larger one would pad with zeros instead of
    // cutting.
    bytes.resize(at);
    bytes.insert(bytes.end(), tail.Get().begin(), tail.Get().end());
    return bytes;
}

std::vector<BrokenCase> BrokenCases() {
    std::vector<BrokenCase> cases;
    // For streams made with the builder. Cases that edit a finished byte vector append to the list
    // themselves.
    auto add = [&](std::string name, const Bytes& b, std::string reason) {
        cases.push_back({std::move(name), b.Get(), std::move(reason)});
    };
    // Header, record type, library id, one length byte and the name: 17 + 1 + 4 + 1 + 63 = 86. A
    // single length byte is enough only for names of up to 127 bytes.
    const size_t afterLibrary = 17 + 1 + 4 + 1 + kLibrary.size();
    {
        Bytes b;
        Library(b, 2);
        add("NoHeader", b, "missing serialisation header");
    }
    {
        Bytes b;
        b.U8(0).I32(1).I32(-1).I32(2).I32(0).U8(0x0b);
        add("OtherVersion", b, "version 2.0");
    }
    {
        std::vector<uint8_t> bytes = BaseStream().Get();
        // The last byte is the message end record; everything before it remains intact.
        bytes.pop_back();
        cases.push_back({"NoMessageEnd", bytes, "message end"});
    }
    {
        Bytes b;
        Header(b);
        b.U8(0x11).I32(1).I32(0).U8(0x0b);
        add("UnsupportedRecord", b, "unexpected record type 17");
    }
    {
        Bytes b;
        Header(b);
        // The name differs from ours only in its first part. A different version alone is
        // accepted, as the equivalent streams show.
        Library(b, 2, "Other, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
        VehicleRecord(b, 1).F32(0).I32(0).U8(0x0b);
        add("ForeignLibrary", b, "not ours");
    }
    {
        Bytes b;
        Header(b);
        VehicleRecord(b, 1, 5).F32(0).I32(0).U8(0x0b);
        add("LibraryNotDefined", b, "library 5 used before it is defined");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        Library(b, 2);
        add("LibraryTwice", b, "library id 2 defined twice");
    }
    {
        Bytes b;
        b.U8(0x05).I32(4).Str("VehicleStor").I32(2);
        // An empty tail makes Splice a plain cut, which leaves just the header and library. The
        // class name that follows is one letter short.
        add("UnknownClass", Bytes().Append(Splice(afterLibrary, Bytes())).Append(b.Get()),
            "unexpected class \"VehicleStor\"");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        b.U8(0x05).I32(1).Str("VehicleStore").I32(2).Str("MilesDriven").Str("UnlockTimestamp");
        // MilesDriven is declared with code 8, an integer, where the class has a float (11).
        b.U8(0).U8(0).U8(8).U8(8).I32(2);
        add("WrongMemberType", b, "member MilesDriven of class VehicleStore has the wrong type");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        b.U8(0x05).I32(1).Str("VehicleStore").I32(1).Str("MilesDriven");
        add("MissingMember", b, "with 1 members, expected 2");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        // The count of 2 is right, so counting members is not enough; the names have to be checked
        // off one by one.
        b.U8(0x05).I32(1).Str("VehicleStore").I32(2).Str("MilesDriven").Str("MilesDriven");
        add("RepeatedMember", b, "unexpected member \"MilesDriven\"");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        b.U8(0x05).I32(1).Str("VehicleStore").I32(0x7fffffff);
        // No names follow, so the count has to be refused before any attempt to read or reserve
        // that many.
        add("HugeMemberCount", b, "members, expected 2");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        // Each length byte carries seven bits, the lowest first. Four times 0xff and a final 0x0f
        // give 2^32 - 1, beyond what a signed 32-bit length can hold.
        b.U8(0x05).I32(1).U8(0xff).U8(0xff).U8(0xff).U8(0xff).U8(0x0f);
        add("HugeStringLength", b, "invalid string length");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        // The two bytes announce 127 + 127 * 128 = 16383 bytes, far more than the few that follow.
        b.U8(0x05).I32(1).U8(0xff).U8(0x7f).Str("short");
        add("StringPastTheEnd", b, "string longer than the data");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        ListValues(ListRecord(b, 1), 3, 2);
        ArrayHead(b, 3, 4);
        Ref(b, 4);
        // Both elements point at object 4, so no reference is left open and the repeated
        // definition is the only fault.
        Ref(b, 4);
        b.U8(0x0d).U8(2);
        VehicleRecord(b, 4).F32(1).I32(1);
        VehicleRecord(b, 4).F32(1).I32(1);
        b.U8(0x0b);
        add("ObjectIdTwice", b, "object id 4 defined twice");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        ListValues(ListRecord(b, 1), 3, 2);
        ArrayHead(b, 3, 4);
        Ref(b, 4);
        // Since references may point forward, object 9 can be called missing only once the message
        // has ended.
        Ref(b, 9);
        b.U8(0x0d).U8(2);
        VehicleRecord(b, 4).F32(1).I32(1);
        b.U8(0x0b);
        add("MissingObject", b, "reference to missing object 9");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        ListValues(ListRecord(b, 1), 3, 2);
        ArrayHead(b, 3, 4);
        Ref(b, 4);
        // One reference and three nulls fill the array correctly, but _size is 2, so element 1 of
        // the list is a null.
        b.U8(0x0d).U8(3);
        VehicleRecord(b, 4).F32(1).I32(1);
        b.U8(0x0b);
        add("NullInsideTheSize", b, "null element in a list of VehicleStore");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        // The elements are all null as well. The expected message requires the size to be compared
        // with the array before the elements are looked at.
        ListValues(ListRecord(b, 1), 3, 5);
        ArrayHead(b, 3, 4);
        b.U8(0x0d).U8(4);
        b.U8(0x0b);
        add("SizeBeyondTheArray", b, "list of 5 elements in an array of 4");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        ListValues(ListRecord(b, 1), 3, -1);
        ArrayHead(b, 3, 0);
        b.U8(0x0b);
        add("NegativeSize", b, "negative size");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        ListValues(ListRecord(b, 1), 3, 0);
        ArrayHead(b, 3, 4);
        // The array has four elements and the run covers five. The list is empty, so its size
        // cannot be what is reported.
        b.U8(0x0d).U8(5);
        add("NullRunPastTheEnd", b, "null run past the end of the array");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        ListValues(ListRecord(b, 1), 3, 0);
        ArrayHead(b, 3, 4);
        // A run of zero would fill no element, so the reader would make no progress through the
        // array.
        b.U8(0x0d).U8(0);
        add("EmptyNullRun", b, "empty null run");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        ListValues(ListRecord(b, 1), 3, 0);
        // Declares a rectangular array of rank 2, with 2 by 2 elements.
        b.U8(0x07).I32(3).U8(2).I32(2).I32(2).I32(2);
        add("TwoDimensionalArray", b, "not one-dimensional");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        ListValues(ListRecord(b, 1), 3, 1);
        ArrayHead(b, 3, 4, 2, "MissionStore");
        // The nulls would suit an array of either class, so the mismatch can be seen only from the
        // element class in the array's head.
        b.U8(0x0d).U8(4);
        b.U8(0x0b);
        add("ArrayOfAnotherClass", b, "found MissionStore[] where a VehicleStore[] is expected");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        ListValues(ListRecord(b, 1), 3, 1);
        ArrayHead(b, 3, 1);
        b.U8(0x06).I32(4).Str("text");
        b.U8(0x0b);
        add("StringAsElement", b, "found a string where a VehicleStore is expected");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        // Asks for the layout of object 4, which no record has defined. Unlike an object
        // reference, this cannot wait, because the layout says how to read the values that follow.
        b.U8(0x01).I32(5).I32(4);
        add("MetadataNotDefined", b, "class of object 5 is not defined");
    }
    {
        Bytes b;
        Header(b);
        Library(b, 2);
        // A member takes one value, while a run stands for several, so it has no meaning in the
        // place of _items.
        ListRecord(b, 1).U8(0x0d).U8(2);
        add("NullRunAsMember", b, "null run outside an array");
    }
    {
        // Lists whose items are lists, in place, far deeper than any real graph.
        Bytes b;
        Header(b);
        for (int depth = 0; depth < 1000; ++depth) {
            // Each record stands where the value of the previous list's _items belongs. The stream
            // stops without giving any values, so the depth limit has to act before the data runs
            // out for this message to appear.
            b.U8(0x02).I32(depth + 1).Str(VehicleListName()).I32(3);
            b.Str("_items").Str("_size").Str("_version");
        }
        add("NestedTooDeeply", b, "nested too deeply");
    }
    return cases;
}

class NrbfBrokenStreamTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(NrbfBrokenStreamTest, FailsWithAReason) {
    DecodeResult<SaveRoot> read = nrbf::Deserialize(GetParam().Stream, 3);
    ASSERT_FALSE(read);
    // Also fails when the stream is refused for a different reason, which would mean the case no
    // longer reaches the check it was built for.
    EXPECT_NE(read.Error().find(GetParam().Reason), std::string::npos) << read.Error();
}

INSTANTIATE_TEST_SUITE_P(Streams, NrbfBrokenStreamTest, ::testing::ValuesIn(BrokenCases()),
                         [](const auto& param) { return param.param.Name; });

}  // namespace
}  // namespace openmoto
