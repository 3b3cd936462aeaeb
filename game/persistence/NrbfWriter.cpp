/*
 * Turns a save root into a binary stream of linked records: a header, the root record, the records
 * it refers to and an end marker. Writing a record that refers to another reserves an id for the
 * target, emits a reference and queues the target, so nested data is written breadth first rather
 * than by recursion. Class layouts come from the schema tables, while the values are written by
 * hand in the functions below, so the two must agree in order and type. Jobs point into the
 * caller's data, which must stay alive and unchanged until Serialize returns.
 */
#include "game/persistence/NrbfWriter.h"

#include "game/persistence/SaveSchema.h"

#include <array>
#include <bit>
#include <deque>
#include <limits>
#include <string_view>
#include <variant>
#include <vector>

namespace openmoto::nrbf {
namespace {

// A queued list object. Its elements live in a separate array record, so one vector yields both a
// ListJob and, later, an ArrayJob. A new element type needs an entry in Job and specialisations of
// ElementClass and ListClass.
template <class T>
struct ListJob {
    const std::vector<T>* List;
};
// The backing array of a list, queued while the list record is being written, since that record
// holds a reference to it.
template <class T>
struct ArrayJob {
    const std::vector<T>* List;
};

using Job = std::variant<ListJob<ModeStore>, ListJob<MissionStore>, ListJob<VehicleStore>,
                         ArrayJob<ModeStore>, ArrayJob<MissionStore>, ArrayJob<VehicleStore>,
                         const ModeStore*, const MissionStore*, const VehicleStore*>;

// The general template has no body, so an element type without its own specialisation cannot be
// used by the array writer.
template <class T>
constexpr SchemaClass ElementClass();
template <>
constexpr SchemaClass ElementClass<ModeStore>() {
    return SchemaClass::ModeStore;
}
template <>
constexpr SchemaClass ElementClass<MissionStore>() {
    return SchemaClass::MissionStore;
}
template <>
constexpr SchemaClass ElementClass<VehicleStore>() {
    return SchemaClass::VehicleStore;
}

template <class T>
constexpr SchemaClass ListClass();
template <>
constexpr SchemaClass ListClass<ModeStore>() {
    return SchemaClass::ModeList;
}
template <>
constexpr SchemaClass ListClass<MissionStore>() {
    return SchemaClass::MissionList;
}
template <>
constexpr SchemaClass ListClass<VehicleStore>() {
    return SchemaClass::VehicleList;
}

// Far beyond any save; keeps every length and id inside the format's signed 32-bit fields.
constexpr size_t kMaxListCount = size_t{1} << 24;

// State for one stream. Ids, the announced library and the class metadata already written carry
// over from record to record, so each stream needs a fresh Writer and a single call to Run.
class Writer {
public:
    explicit Writer(ByteBuffer& out) : mOut(out) {}

    // Returns nullopt on success or the reason for failure. After a failure the buffer already
    // holds the header and any earlier records, so its contents must not be used as a save.
    template <class Root>
    std::optional<std::string> Run(const Root& root) {
        int32_t rootId = NextId();
        WriteHeader(rootId);
        WriteRoot(root, rootId);
        while (!mQueue.empty() && !mError) {
            // Copied before the pop, which destroys the front entry. Writing the job may append
            // more jobs, and the loop ends once a pass leaves the queue empty.
            std::pair<Job, int32_t> next = mQueue.front();
            mQueue.pop_front();
            std::visit([&](const auto& pending) { WriteJob(pending, next.second); }, next.first);
        }
        WriteRecordType(RecordType::MessageEnd);
        return mError;
    }

private:
    int32_t NextId() { return mNextId++; }

    void WriteByte(uint8_t value) { mOut.WriteByte(value); }
    void WriteRecordType(RecordType type) { WriteByte(static_cast<uint8_t>(type)); }
    void WriteInt32(int32_t value) {
        // Shifting the unsigned bits gives little-endian output on any host: -2 becomes FE FF FF
        // FF.
        auto bits = static_cast<uint32_t>(value);
        std::array<uint8_t, 4> bytes = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                        static_cast<uint8_t>(bits >> 16),
                                        static_cast<uint8_t>(bits >> 24)};
        mOut.Write(bytes);
    }
    // Stores the exact bit pattern, so 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
    void WriteSingle(float value) { WriteInt32(std::bit_cast<int32_t>(value)); }
    void WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }

    // Length-prefixed string: 7 bits of the length per byte, low bits first.
    void WriteString(std::string_view text) {
        size_t length = text.size();
        // The high bit marks that another length byte follows: 300 is written as AC 02. The loop
        // body runs at least once, so an empty string still gets its single zero length byte.
        do {
            uint8_t low = length & 0x7f;
            length >>= 7;
            WriteByte(length != 0 ? (low | 0x80) : low);
        } while (length != 0);
        mOut.Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }

    void WriteHeader(int32_t rootId) {
        WriteRecordType(RecordType::SerializedStreamHeader);
        WriteInt32(rootId);
        WriteInt32(-1);  // header id
        WriteInt32(1);   // major version
        WriteInt32(0);   // minor version
    }

    // The library is announced just before the first record that refers to it.
    int32_t LibraryId() {
        // Zero means not announced yet, as ids start at 1. The first call emits a whole record, so
        // it must happen between records and never halfway through one.
        if (mLibraryId == 0) {
            mLibraryId = NextId();
            WriteRecordType(RecordType::BinaryLibrary);
            WriteInt32(mLibraryId);
            WriteString(kLibraryName);
        }
        return mLibraryId;
    }

    // The class record of an object: full metadata the first time, a reference to it after.
    void WriteClassRecord(SchemaClass id, int32_t objectId) {
        // The stored id may be negative, as for an in-place enum, so the test is against zero and
        // not for a positive value.
        int32_t& firstObject = mFirstObjectOfClass[static_cast<size_t>(id)];
        if (firstObject != 0) {
            WriteRecordType(RecordType::ClassWithId);
            WriteInt32(objectId);
            WriteInt32(firstObject);
            return;
        }
        firstObject = objectId;

        const ClassSchema& schema = Schema(id);
        // A system class can still need the library, because the type details of its Enum and
        // Items members name a class together with a library id.
        bool needsLibrary = !schema.IsSystemClass;
        for (const MemberSchema& member : schema.Members) {
            needsLibrary =
                needsLibrary || member.Kind == MemberKind::Enum || member.Kind == MemberKind::Items;
        }
        // Fetched before the record type byte, so that a library record emitted here comes ahead
        // of the class record instead of inside it.
        int32_t library = needsLibrary ? LibraryId() : 0;

        WriteRecordType(schema.IsSystemClass ? RecordType::SystemClassWithMembersAndTypes
                                             : RecordType::ClassWithMembersAndTypes);
        WriteInt32(objectId);
        WriteString(ClassName(id));
        WriteInt32(static_cast<int32_t>(schema.Members.size()));
        for (const MemberSchema& member : schema.Members) {
            WriteString(member.Name);
        }
        // The format wants all names, then all type bytes, then all type details, hence three
        // passes over the same members in the same order.
        for (const MemberSchema& member : schema.Members) {
            BinaryType type = BinaryType::Primitive;
            if (member.Kind == MemberKind::Enum || member.Kind == MemberKind::Items) {
                type = BinaryType::Class;
            } else if (member.Kind == MemberKind::List) {
                type = BinaryType::SystemClass;
            }
            WriteByte(static_cast<uint8_t>(type));
        }
        for (const MemberSchema& member : schema.Members) {
            switch (member.Kind) {
                case MemberKind::Boolean:
                case MemberKind::Int32:
                case MemberKind::Single:
                    WriteByte(static_cast<uint8_t>(PrimitiveOf(member.Kind)));
                    break;
                case MemberKind::Enum:
                    WriteString(ClassName(member.Target));
                    WriteInt32(library);
                    break;
                // A list is a system class, so its name stands alone with no library id.
                case MemberKind::List:
                    WriteString(ClassName(member.Target));
                    break;
                case MemberKind::Items:
                    WriteString(ArrayTypeName(member.Target));
                    WriteInt32(library);
                    break;
            }
        }
        // Only the non-system record type ends its metadata with a library id; an extra one would
        // be read as the first member value.
        if (!schema.IsSystemClass) {
            WriteInt32(library);
        }
    }

    // Reserves the id now and writes the record later, so a reference can precede its target. With
    // a list root as 1, the library as 2 and the array as 3, two modes get 4 and 5, and their
    // mission lists 6 and 7.
    template <class T>
    int32_t Schedule(T job) {
        int32_t id = NextId();
        mQueue.push_back({Job(job), id});
        return id;
    }

    void WriteReference(int32_t id) {
        WriteRecordType(RecordType::MemberReference);
        WriteInt32(id);
    }

    template <class T>
    void WriteRoot(const std::vector<T>& list, int32_t id) {
        WriteJob(ListJob<T>{&list}, id);
    }
    void WriteRoot(const SettingsStore& settings, int32_t id) {
        WriteClassRecord(SchemaClass::SettingsStore, id);
        WriteBoolean(settings.SoundEnabled);
        WriteBoolean(settings.MusicEnabled);
        // A value-type member is written in place, with a negative id from the same counter.
        int32_t enumId = -NextId();
        // This record is nested inside the settings record, so the library must already have been
        // announced by the class record above. The enum's number follows as its one member value.
        WriteClassRecord(SchemaClass::ControlMethods, enumId);
        WriteInt32(static_cast<int32_t>(settings.ControlMethod));
    }
    void WriteRoot(const AnalyticsStore& analytics, int32_t id) {
        // Values carry no names or tags in the stream, so these calls must follow the schema's
        // member order exactly.
        WriteClassRecord(SchemaClass::AnalyticsStore, id);
        WriteInt32(analytics.TotalPlays);
        WriteSingle(analytics.TotalPlayTime);
        WriteSingle(analytics.TotalIngamePlayTime);
        WriteInt32(analytics.TotalLaunches);
        WriteInt32(analytics.TotalCompleted);
        WriteInt32(analytics.TotalFailed);
        WriteInt32(analytics.TotalSkipped);
        WriteInt32(analytics.TotalRetries);
        WriteInt32(analytics.LastSelectedVehicleID);
        WriteInt32(analytics.TotalLevelsUnlocked);
        WriteInt32(analytics.TotalBikeSelectViews);
        WriteBoolean(analytics.HasSeenIntroTutorial);
        WriteBoolean(analytics.HasSelectedControls);
        WriteBoolean(analytics.HasBeenToldAboutSkipping);
        WriteBoolean(analytics.HasEverOpenedBikeSelect);
        WriteBoolean(analytics.HasBeenNotifiedAboutBikeSelect);
        WriteBoolean(analytics.HasBeenNotifiedAboutMissions);
    }

    template <class T>
    void WriteJob(ListJob<T> job, int32_t id) {
        // Checked before anything of this list is written and before its array is queued, so the
        // casts to int32_t here and in the array job cannot overflow.
        if (job.List->size() > kMaxListCount) {
            mError = "a list of " + std::to_string(job.List->size()) + " records is too long";
            return;
        }
        WriteClassRecord(ListClass<T>(), id);
        WriteReference(Schedule(ArrayJob<T>{job.List}));
        auto size = static_cast<int32_t>(job.List->size());
        WriteInt32(size);
        WriteInt32(size);  // _version: one change per element added
    }

    template <class T>
    void WriteJob(ArrayJob<T> job, int32_t id) {
        const std::vector<T>& list = *job.List;
        // The array is written at its full capacity rather than its element count: five elements
        // give a capacity of 8, so five references are followed by three nulls. An empty list
        // gives an array of length 0 with nothing after it.
        auto capacity = static_cast<int32_t>(ListCapacity(list.size()));
        WriteRecordType(RecordType::BinaryArray);
        WriteInt32(id);
        WriteByte(static_cast<uint8_t>(BinaryArrayType::Single));
        WriteInt32(1);  // rank
        WriteInt32(capacity);
        WriteByte(static_cast<uint8_t>(BinaryType::Class));
        WriteString(Schema(ElementClass<T>()).Name);
        // Relies on the list record, written earlier, having announced the library; a first
        // announcement here would land in the middle of the array record.
        WriteInt32(LibraryId());
        for (const T& element : list) {
            WriteReference(Schedule(&element));
        }
        WriteNulls(capacity - static_cast<int32_t>(list.size()));
    }

    // Picks the shortest form for a run of nulls: one byte for a single null, two bytes for 3,
    // five bytes for 300. The two-byte form stops at 255, the most its count byte can hold. A
    // count of zero writes nothing.
    void WriteNulls(int32_t count) {
        if (count == 1) {
            WriteRecordType(RecordType::ObjectNull);
        } else if (count > 1 && count < 256) {
            WriteRecordType(RecordType::ObjectNullMultiple256);
            WriteByte(static_cast<uint8_t>(count));
        } else if (count >= 256) {
            WriteRecordType(RecordType::ObjectNullMultiple);
            WriteInt32(count);
        }
    }

    void WriteJob(const ModeStore* mode, int32_t id) {
        WriteClassRecord(SchemaClass::ModeStore, id);
        WriteInt32(mode->LastViewedPage);
        // The mission list is queued behind the remaining modes, so it appears in the stream after
        // all of them.
        WriteReference(Schedule(ListJob<MissionStore>{&mode->Missions}));
    }

    void WriteJob(const MissionStore* mission, int32_t id) {
        WriteClassRecord(SchemaClass::MissionStore, id);
        WriteBoolean(mission->IsCompleted);
        WriteInt32(mission->TotalPasses);
        WriteInt32(mission->TotalFails);
        WriteInt32(mission->TotalAttempts);
        WriteInt32(mission->StarRating);
    }

    void WriteJob(const VehicleStore* vehicle, int32_t id) {
        WriteClassRecord(SchemaClass::VehicleStore, id);
        WriteSingle(vehicle->MilesDriven);
        WriteInt32(vehicle->UnlockTimestamp);
    }

    ByteBuffer& mOut;
    int32_t mNextId = 1;
    int32_t mLibraryId = 0;
    // Indexed by SchemaClass; holds the id of the object whose record carries the full metadata,
    // or 0 if the class has not been written yet.
    std::array<int32_t, kSchemaClassCount> mFirstObjectOfClass{};
    std::deque<std::pair<Job, int32_t>> mQueue;
    std::optional<std::string> mError;
};

}  // namespace

// Capacity of a list grown by doubling from 4: counts 1 to 4 give 4, 5 gives 8 and 9 gives 16. An
// empty list has no storage, so it gives 0.
int64_t ListCapacity(size_t count) {
    if (count == 0) {
        return 0;
    }
    int64_t capacity = 4;
    while (static_cast<size_t>(capacity) < count) {
        capacity *= 2;
    }
    return capacity;
}

// Unpacks the variant and writes whichever root it holds; the overloads below take a root
// directly, without a SaveRoot around it.
std::optional<std::string> Serialize(const SaveRoot& root, ByteBuffer& out) {
    return std::visit([&](const auto& value) { return Writer(out).Run(value); }, root);
}

std::optional<std::string> Serialize(const std::vector<ModeStore>& root, ByteBuffer& out) {
    return Writer(out).Run(root);
}

std::optional<std::string> Serialize(const SettingsStore& root, ByteBuffer& out) {
    return Writer(out).Run(root);
}

std::optional<std::string> Serialize(const AnalyticsStore& root, ByteBuffer& out) {
    return Writer(out).Run(root);
}

std::optional<std::string> Serialize(const std::vector<VehicleStore>& root, ByteBuffer& out) {
    return Writer(out).Run(root);
}

}  // namespace openmoto::nrbf
