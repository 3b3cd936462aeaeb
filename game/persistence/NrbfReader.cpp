/*
 * Decodes a serialised object graph into one of the four kinds of save root, in two passes. The
 * first pass walks the records in stream order, checks them against the schema and stores the
 * objects in a table by id. The second starts at the root id from the header and follows
 * references through that table to fill the stores. The passes are separate because a reference
 * may name an object that comes later in the stream. A failing step records a message and returns
 * false, which travels up the calls and ends as a failed DecodeResult.
 */
#include "game/persistence/NrbfReader.h"

#include "game/persistence/NrbfFormat.h"
#include "game/persistence/SaveSchema.h"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace openmoto::nrbf {
namespace {

// In-place records nest only a few levels in any real graph; the limit keeps a hostile
// stream from exhausting the stack.
constexpr int kMaxDepth = 16;
// Many list entries may reference one shared object; this bounds what such a stream can
// make us build.
constexpr int64_t kMaxBuiltRecords = int64_t{1} << 20;

// Null is used for a class member only. In an array even a single null is a NullRun, so that
// ReadArray can count both forms alike.
enum class ValueKind : uint8_t { Primitive, Reference, Null, NullRun };

// Holds 32 bits whatever the kind; a float is kept as its raw bits until the store is built.
struct Value {
    ValueKind Kind = ValueKind::Null;
    int32_t Data = 0;  ///< primitive bits, referenced id, or length of a null run
};

enum class ObjectKind : uint8_t { Class, Array, String };

// For an array, Values can have fewer entries than Length, because a run of nulls takes one entry:
// a record followed by three nulls gives Length 4 and two entries.
struct Object {
    ObjectKind Kind = ObjectKind::Class;
    SchemaClass Class{};        ///< Class: its class; Array: its element class
    int32_t Length = 0;         ///< Array: its length
    std::vector<Value> Values;  ///< Class: in schema member order; Array: the elements
};

// The layout one class record declared, kept so that later records can name it by id and leave the
// member names out. Order has as many entries as the duplicate mask in ReadClassRecord has bits,
// so a schema class can have at most 32 members.
struct ClassMetadata {
    SchemaClass Class{};
    /// Stream member position -> schema member index.
    std::array<uint8_t, 32> Order{};
};

// Used in messages only. A list is shown by its element class, since the schema marks it as a
// system class.
std::string DisplayName(SchemaClass id) {
    const ClassSchema& schema = Schema(id);
    if (schema.IsSystemClass) {
        return fmt::format("List<{}>", Schema(schema.Element).Name);
    }
    return std::string(schema.Name);
}

// Holds the position, the tables and the first error of one stream, so an instance is good for one
// Run. mPos never passes the end of mBytes, which is why the subtractions of the two below cannot
// wrap around.
class Reader {
public:
    // The bytes are not copied; they have to outlive the reader, as do the string views taken from
    // them while parsing.
    explicit Reader(std::span<const uint8_t> bytes) : mBytes(bytes) {}

    // Each step relies on the one before: the header gives the root id, and the table has to be
    // complete before Build follows references. A step that returns false has already set mError.
    DecodeResult<SaveRoot> Run(size_t expectedRoot) {
        int32_t rootId = 0;
        if (!ReadHeader(rootId) || !ReadTopLevel()) {
            return DecodeResult<SaveRoot>::Failure(mError);
        }
        std::optional<SaveRoot> root = Build(rootId, expectedRoot);
        if (!root) {
            return DecodeResult<SaveRoot>::Failure(mError);
        }
        return std::move(*root);
    }

private:
    // ---- Failure and bounds-checked reading ----

    template <class... A>
    bool Fail(fmt::format_string<A...> format, A&&... args) {
        // Only the first message is kept, since it is the closest to the cause. The result is
        // always false, so a caller can report and leave in one return statement.
        if (mError.empty()) {
            mError = fmt::format(format, std::forward<A>(args)...);
        }
        return false;
    }

    bool FailAt(size_t offset, std::string_view what) {
        return Fail("{} at byte {}", what, offset);
    }

    bool ReadByte(uint8_t& value) {
        if (mPos >= mBytes.size()) {
            return FailAt(mPos, "unexpected end of data");
        }
        value = mBytes[mPos++];
        return true;
    }

    bool ReadInt32(int32_t& value) {
        // Compares the bytes left instead of adding to mPos, so nothing can overflow.
        if (mBytes.size() - mPos < 4) {
            return FailAt(mPos, "unexpected end of data");
        }
        // Assembled lowest byte first, independent of the host's byte order: 2C 01 00 00 gives
        // 300.
        uint32_t bits = uint32_t{mBytes[mPos]} | uint32_t{mBytes[mPos + 1]} << 8 |
                        uint32_t{mBytes[mPos + 2]} << 16 | uint32_t{mBytes[mPos + 3]} << 24;
        mPos += 4;
        value = static_cast<int32_t>(bits);
        return true;
    }

    // The length comes first, seven bits per byte with the lowest group first; a set high bit
    // means another byte follows. AC 02 is 0x2C + (2 << 7) = 300. The text is a view into the
    // stream, not a copy.
    bool ReadString(std::string_view& text) {
        size_t start = mPos;
        uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            uint8_t part = 0;
            if (!ReadByte(part)) {
                return false;
            }
            // The fifth byte may add only three bits, which caps the length at 2^31 - 1. The test
            // also refuses a continuation bit there, so the loop ends after at most five bytes and
            // never shifts further than 28.
            if (shift == 28 && part > 0x07) {
                return FailAt(start, "invalid string length");
            }
            length |= uint32_t{part & 0x7fu} << shift;
            if ((part & 0x80) == 0) {
                break;
            }
        }
        if (mBytes.size() - mPos < length) {
            return FailAt(start, "string longer than the data");
        }
        text = {reinterpret_cast<const char*>(mBytes.data() + mPos), length};
        mPos += length;
        return true;
    }

    // ---- Records ----

    bool ReadHeader(int32_t& rootId) {
        uint8_t type = 0;
        int32_t headerId = 0;
        int32_t major = 0;
        int32_t minor = 0;
        if (!ReadByte(type)) {
            return false;
        }
        if (type != static_cast<uint8_t>(RecordType::SerializedStreamHeader)) {
            return FailAt(0, "missing serialisation header");
        }
        // The header id is read only to get past it; the root id is the value that is used later.
        if (!ReadInt32(rootId) || !ReadInt32(headerId) || !ReadInt32(major) || !ReadInt32(minor)) {
            return false;
        }
        if (major != 1 || minor != 0) {
            return Fail("unsupported format version {}.{}", major, minor);
        }
        return true;
    }

    bool ReadTopLevel() {
        for (;;) {
            size_t start = mPos;
            uint8_t type = 0;
            // Tested before ReadByte so that a stream without its end marker gets a message of its
            // own instead of the general one.
            if (mPos == mBytes.size()) {
                return Fail("data ends before the message end");
            }
            if (!ReadByte(type)) {
                return false;
            }
            switch (static_cast<RecordType>(type)) {
                case RecordType::MessageEnd:
                    // What follows the marker is not looked at, so trailing bytes such as the zero
                    // tail of a ByteBuffer are accepted.
                    return true;
                case RecordType::BinaryLibrary:
                    if (!ReadLibrary()) {
                        return false;
                    }
                    break;
                default: {
                    // Not needed here: AddObject has already filed the object under its id, and
                    // Build finds it there.
                    int32_t id = 0;
                    if (!ReadObject(type, start, 0, id)) {
                        return false;
                    }
                    break;
                }
            }
        }
    }

    bool ReadLibrary() {
        // The caller has consumed the type byte, so the record starts one byte back.
        size_t start = mPos - 1;
        int32_t id = 0;
        std::string_view name;
        if (!ReadInt32(id) || !ReadString(name)) {
            return false;
        }
        // A foreign library is noted, not refused; the stream fails only when a class claims to
        // come from it, in CheckLibrary. emplace keeps the old entry on a repeated id, which shows
        // up as a false second.
        if (!mLibraries.emplace(id, IsOurLibrary(name)).second) {
            return FailAt(start, fmt::format("library id {} defined twice", id));
        }
        return true;
    }

    // The offset is that of the record using the library, so the message points there and not at
    // the library's definition.
    bool CheckLibrary(int32_t id, size_t offset) {
        auto found = mLibraries.find(id);
        if (found == mLibraries.end()) {
            return FailAt(offset, fmt::format("library {} used before it is defined", id));
        }
        if (!found->second) {
            return FailAt(offset, "class from a library that is not ours");
        }
        return true;
    }

    // Called once an object has been read completely, so objects nested in it are filed before it.
    // Ids are unique over classes, arrays and strings, because all share one table.
    bool AddObject(int32_t id, Object object, size_t offset) {
        if (id == 0) {
            return FailAt(offset, "object id 0");
        }
        if (!mObjects.emplace(id, std::move(object)).second) {
            return FailAt(offset, fmt::format("object id {} defined twice", id));
        }
        return true;
    }

    // Reads the object record whose type byte `type` at `start` was just read.
    bool ReadObject(uint8_t type, size_t start, int depth, int32_t& id) {
        // Top-level records have depth 0 and each record in place adds one, so depth 16 is still
        // read and 17 fails.
        if (depth > kMaxDepth) {
            return FailAt(start, "records nested too deeply");
        }
        switch (static_cast<RecordType>(type)) {
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembers:
                return ReadClassRecord(static_cast<RecordType>(type), start, depth, id);
            case RecordType::ClassWithId: {
                int32_t metadataId = 0;
                if (!ReadInt32(id) || !ReadInt32(metadataId)) {
                    return false;
                }
                // The id names an object whose own record spelled out the class. An object that
                // itself came as ClassWithId is not in this table and cannot be named.
                auto found = mMetadata.find(metadataId);
                if (found == mMetadata.end()) {
                    return FailAt(start, fmt::format("class of object {} is not defined", id));
                }
                ClassMetadata metadata = found->second;
                return ReadMembers(metadata, id, start, depth);
            }
            case RecordType::BinaryArray:
                return ReadArray(start, depth, id);
            case RecordType::BinaryObjectString: {
                std::string_view text;
                if (!ReadInt32(id) || !ReadString(text)) {
                    return false;
                }
                // The text is dropped, as no member kind holds a string. The object is still
                // filed, so a reference to it is reported as a string of the wrong kind and not as
                // missing.
                return AddObject(id, Object{ObjectKind::String, {}, 0, {}}, start);
            }
            default:
                return FailAt(start, fmt::format("unexpected record type {}", type));
        }
    }

    // Reads the parts in their stream order: id, name, member count, member names, the types if
    // the record has them, the library if the class is not a system one, and then the values.
    bool ReadClassRecord(RecordType type, size_t start, int depth, int32_t& id) {
        bool isSystem = type == RecordType::SystemClassWithMembersAndTypes ||
                        type == RecordType::SystemClassWithMembers;
        bool hasTypes = type == RecordType::SystemClassWithMembersAndTypes ||
                        type == RecordType::ClassWithMembersAndTypes;
        std::string_view name;
        int32_t memberCount = 0;
        if (!ReadInt32(id) || !ReadString(name) || !ReadInt32(memberCount)) {
            return false;
        }
        std::optional<SchemaClass> found = isSystem ? FindSystemClass(name) : FindClass(name);
        if (!found) {
            return FailAt(start, fmt::format("unexpected class \"{}\"", name));
        }
        const ClassSchema& schema = Schema(*found);
        // The sign is tested before the cast, which would turn a negative count into a huge one.
        if (memberCount < 0 || static_cast<size_t>(memberCount) != schema.Members.size()) {
            return FailAt(start,
                          fmt::format("class {} with {} members, expected {}", DisplayName(*found),
                                      memberCount, schema.Members.size()));
        }

        ClassMetadata metadata;
        metadata.Class = *found;
        uint32_t seen = 0;
        for (int32_t i = 0; i < memberCount; ++i) {
            std::string_view memberName;
            if (!ReadString(memberName)) {
                return false;
            }
            // Members may come in another order than the schema's, so each is looked up by name.
            // If a three-member class lists its schema members as 2, 0, 1, Order becomes {2, 0,
            // 1}.
            size_t index = 0;
            while (index < schema.Members.size() && schema.Members[index].Name != memberName) {
                ++index;
            }
            // Together with the equal count, refusing unknown and repeated names means that each
            // schema member appears exactly once. The end test comes first, so the shift uses only
            // a valid index.
            if (index == schema.Members.size() || (seen & (1u << index)) != 0) {
                return FailAt(start, fmt::format("unexpected member \"{}\" in class {}", memberName,
                                                 DisplayName(*found)));
            }
            seen |= 1u << index;
            metadata.Order[static_cast<size_t>(i)] = static_cast<uint8_t>(index);
        }

        // A record without types is read as if it had the schema's types.
        if (hasTypes && !ReadMemberTypes(metadata, start)) {
            return false;
        }
        if (!isSystem) {
            int32_t library = 0;
            if (!ReadInt32(library) || !CheckLibrary(library, start)) {
                return false;
            }
        }
        // Filed before the members are read, so that a record nested in them can already refer to
        // this class.
        if (!mMetadata.emplace(id, metadata).second) {
            return FailAt(start, fmt::format("object id {} defined twice", id));
        }
        return ReadMembers(metadata, id, start, depth);
    }

    // Member types must be exactly those of our records: a field of another type is another
    // record, not ours.
    bool ReadMemberTypes(const ClassMetadata& metadata, size_t start) {
        const ClassSchema& schema = Schema(metadata.Class);
        size_t count = schema.Members.size();
        std::array<uint8_t, 32> types{};
        // The stream puts the type bytes of all members together and the details of those types
        // after them, hence two loops over the members.
        for (size_t i = 0; i < count; ++i) {
            if (!ReadByte(types[i])) {
                return false;
            }
        }
        for (size_t i = 0; i < count; ++i) {
            const MemberSchema& member = schema.Members[metadata.Order[i]];
            auto mismatch = [&] {
                return FailAt(start, fmt::format("member {} of class {} has the wrong type",
                                                 member.Name, DisplayName(metadata.Class)));
            };
            auto type = static_cast<BinaryType>(types[i]);
            switch (member.Kind) {
                case MemberKind::Boolean:
                case MemberKind::Int32:
                case MemberKind::Single: {
                    uint8_t primitive = 0;
                    if (type != BinaryType::Primitive) {
                        return mismatch();
                    }
                    if (!ReadByte(primitive)) {
                        return false;
                    }
                    // The primitive's own type must match too: an Int32 where the schema has a
                    // Single takes the same four bytes and would otherwise be misread without
                    // notice.
                    if (primitive != static_cast<uint8_t>(PrimitiveOf(member.Kind))) {
                        return mismatch();
                    }
                    break;
                }
                case MemberKind::Enum:
                case MemberKind::Items: {
                    std::string_view typeName;
                    int32_t library = 0;
                    if (type != BinaryType::Class) {
                        return mismatch();
                    }
                    if (!ReadString(typeName) || !ReadInt32(library)) {
                        return false;
                    }
                    // An enum is named as a class and an element array by its array type name;
                    // both are followed by the library they come from.
                    const std::string& expected = member.Kind == MemberKind::Enum
                                                      ? ClassName(member.Target)
                                                      : ArrayTypeName(member.Target);
                    if (typeName != expected) {
                        return mismatch();
                    }
                    if (!CheckLibrary(library, start)) {
                        return false;
                    }
                    break;
                }
                case MemberKind::List: {
                    std::string_view typeName;
                    if (type != BinaryType::SystemClass) {
                        return mismatch();
                    }
                    if (!ReadString(typeName)) {
                        return false;
                    }
                    // An unknown name gives an empty optional, which equals no class and so counts
                    // as a mismatch.
                    if (FindSystemClass(typeName) != member.Target) {
                        return mismatch();
                    }
                    break;
                }
            }
        }
        return true;
    }

    // Reads the values in stream order but stores them in schema order, so the builders can use
    // fixed indices whatever order the stream had.
    bool ReadMembers(const ClassMetadata& metadata, int32_t id, size_t start, int depth) {
        const ClassSchema& schema = Schema(metadata.Class);
        Object object{ObjectKind::Class, metadata.Class, 0, {}};
        object.Values.resize(schema.Members.size());
        for (size_t i = 0; i < schema.Members.size(); ++i) {
            uint8_t index = metadata.Order[i];
            Value& value = object.Values[index];
            switch (schema.Members[index].Kind) {
                case MemberKind::Boolean: {
                    uint8_t flag = 0;
                    if (!ReadByte(flag)) {
                        return false;
                    }
                    // Any byte but 0 counts as true and is stored as 1.
                    value = {ValueKind::Primitive, flag != 0 ? 1 : 0};
                    break;
                }
                case MemberKind::Int32:
                case MemberKind::Single:
                    value.Kind = ValueKind::Primitive;
                    if (!ReadInt32(value.Data)) {
                        return false;
                    }
                    break;
                case MemberKind::Enum:
                case MemberKind::List:
                case MemberKind::Items:
                    // An enum arrives as an object of its own, like a list or an array, so here it
                    // is only a reference; BuildRecord for the settings fetches its number.
                    if (!ReadReferenceValue(depth, false, value)) {
                        return false;
                    }
                    break;
            }
        }
        return AddObject(id, std::move(object), start);
    }

    // A member or array element that holds an object: a reference, a null, or the object's
    // record in place, possibly preceded by library records.
    bool ReadReferenceValue(int depth, bool inArray, Value& value) {
        // Loops only to skip library records, which may stand before the value; every other record
        // type ends the call.
        for (;;) {
            size_t start = mPos;
            uint8_t type = 0;
            if (!ReadByte(type)) {
                return false;
            }
            switch (static_cast<RecordType>(type)) {
                case RecordType::BinaryLibrary:
                    if (!ReadLibrary()) {
                        return false;
                    }
                    continue;
                case RecordType::MemberReference:
                    value.Kind = ValueKind::Reference;
                    // The id is not checked yet, because its object may still follow in the
                    // stream; Resolve checks it.
                    return ReadInt32(value.Data);
                case RecordType::ObjectNull:
                    value = {inArray ? ValueKind::NullRun : ValueKind::Null, 1};
                    return true;
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    if (!inArray) {
                        // A member takes exactly one value, so a run has no place there.
                        return FailAt(start, "null run outside an array");
                    }
                    int32_t count = 0;
                    if (static_cast<RecordType>(type) == RecordType::ObjectNullMultiple) {
                        if (!ReadInt32(count)) {
                            return false;
                        }
                    } else {
                        uint8_t small = 0;
                        if (!ReadByte(small)) {
                            return false;
                        }
                        count = small;
                    }
                    // A run of 0 would make no progress in ReadArray, and a negative one would
                    // raise the number of elements still to read.
                    if (count < 1) {
                        return FailAt(start, "empty null run");
                    }
                    value = {ValueKind::NullRun, count};
                    return true;
                }
                default: {
                    int32_t id = 0;
                    if (!ReadObject(type, start, depth + 1, id)) {
                        return false;
                    }
                    // A record in place is stored as a reference to its id, so building sees the
                    // same form wherever the object stood.
                    value = {ValueKind::Reference, id};
                    return true;
                }
            }
        }
    }

    bool ReadArray(size_t start, int depth, int32_t& id) {
        uint8_t arrayType = 0;
        int32_t rank = 0;
        int32_t length = 0;
        uint8_t elementType = 0;
        std::string_view elementName;
        int32_t library = 0;
        if (!ReadInt32(id) || !ReadByte(arrayType) || !ReadInt32(rank)) {
            return false;
        }
        // Both forms of a one-dimensional array are accepted; the one with an offset carries an
        // extra lower bound, which has to be 0.
        bool offset = arrayType == static_cast<uint8_t>(BinaryArrayType::SingleOffset);
        if ((arrayType != static_cast<uint8_t>(BinaryArrayType::Single) && !offset) || rank != 1) {
            return FailAt(start, "array that is not one-dimensional");
        }
        if (!ReadInt32(length)) {
            return false;
        }
        if (offset) {
            int32_t lowerBound = 0;
            if (!ReadInt32(lowerBound)) {
                return false;
            }
            if (lowerBound != 0) {
                return FailAt(start, "array with a lower bound");
            }
        }
        if (length < 0) {
            return FailAt(start, "array of negative length");
        }
        if (!ReadByte(elementType)) {
            return false;
        }
        if (elementType != static_cast<uint8_t>(BinaryType::Class)) {
            return FailAt(start, "array of an unexpected element type");
        }
        if (!ReadString(elementName) || !ReadInt32(library)) {
            return false;
        }
        std::optional<SchemaClass> element = FindClass(elementName);
        // Only the classes that the save's lists hold can be array elements.
        if (!element ||
            (*element != SchemaClass::ModeStore && *element != SchemaClass::MissionStore &&
             *element != SchemaClass::VehicleStore)) {
            return FailAt(start, fmt::format("array of unexpected class \"{}\"", elementName));
        }
        if (!CheckLibrary(library, start)) {
            return false;
        }

        // Nothing is reserved from the declared length. Values grows with the entries that are
        // really read, so a huge length costs no memory by itself.
        Object array{ObjectKind::Array, *element, length, {}};
        int64_t remaining = length;
        while (remaining > 0) {
            size_t elementStart = mPos;
            Value value;
            if (!ReadReferenceValue(depth, true, value)) {
                return false;
            }
            // With length 5, a record leaves 4 and a null run of 4 leaves 0, which ends the loop.
            // A run of 5 at that point would go past the end and fails.
            int64_t taken = value.Kind == ValueKind::NullRun ? value.Data : 1;
            if (taken > remaining) {
                return FailAt(elementStart, "null run past the end of the array");
            }
            remaining -= taken;
            array.Values.push_back(value);
        }
        return AddObject(id, std::move(array), start);
    }

    // ---- Building the records ----

    const Object* Resolve(const Value& value, ObjectKind kind, SchemaClass expected) {
        // A lambda, so the name is put together only when there is an error to report.
        auto expectedName = [&] {
            return kind == ObjectKind::Array ? ArrayTypeName(expected) : DisplayName(expected);
        };
        if (value.Kind != ValueKind::Reference) {
            Fail("null where a {} is expected", expectedName());
            return nullptr;
        }
        auto found = mObjects.find(value.Data);
        if (found == mObjects.end()) {
            Fail("reference to missing object {}", value.Data);
            return nullptr;
        }
        const Object& object = found->second;
        // Compares the kind as well as the class, because an array carries the class of its
        // elements: an array of missions is not a mission.
        if (object.Kind != kind || object.Class != expected) {
            std::string actual = object.Kind == ObjectKind::String  ? "a string"
                                 : object.Kind == ObjectKind::Array ? ArrayTypeName(object.Class)
                                                                    : DisplayName(object.Class);
            Fail("found {} where a {} is expected", actual, expectedName());
            return nullptr;
        }
        // Points into mObjects, which is no longer changed once building has begun.
        return &object;
    }

    // Turns a list object into a vector: the list's size says how many elements count, and its
    // array may be longer. A list of 3 in an array of 4 reads three records and ignores the last
    // slot. On failure `out` may be partly filled; Build then discards the whole result.
    template <class T>
    bool BuildList(const Value& value, SchemaClass listClass, std::vector<T>& out) {
        const Object* list = Resolve(value, ObjectKind::Class, listClass);
        if (list == nullptr) {
            return false;
        }
        // Members in schema order: _items, _size, _version.
        const Value& items = list->Values[0];
        int32_t size = list->Values[1].Data;
        if (size < 0) {
            return Fail("list of negative size {}", size);
        }
        if (size == 0) {
            return true;  // the element array is not looked at; it may even be null
        }
        SchemaClass elementClass = Schema(listClass).Element;
        const Object* array = Resolve(items, ObjectKind::Array, elementClass);
        if (array == nullptr) {
            return false;
        }
        if (size > array->Length) {
            return Fail("list of {} elements in an array of {}", size, array->Length);
        }
        // Added up over all lists, nested ones included, and tested before the reserve, so an
        // oversized list fails before memory is taken for it.
        mBuilt += size;
        if (mBuilt > kMaxBuiltRecords) {
            return Fail("more than {} records", kMaxBuiltRecords);
        }
        out.reserve(static_cast<size_t>(size));
        // An entry stands for one element as long as no null run has been met, and a null before
        // `size` elements are built is an error. The array's entries cover its full length, so the
        // vector reaches `size` if nothing fails.
        for (const Value& element : array->Values) {
            if (out.size() == static_cast<size_t>(size)) {
                break;
            }
            if (element.Kind != ValueKind::Reference) {
                return Fail("null element in a list of {}", DisplayName(elementClass));
            }
            const Object* record = Resolve(element, ObjectKind::Class, elementClass);
            // The element is added first and then filled in place. For a mode this leads back into
            // BuildList for its missions, but no further: each level demands its own class, so
            // references in a circle fail in Resolve.
            if (record == nullptr || !BuildRecord(*record, out.emplace_back(Default<T>()))) {
                return false;
            }
        }
        return true;
    }

    template <class T>
    static T Default() {
        // MissionStore is built from explicit values, which BuildRecord then replaces as a whole.
        if constexpr (std::is_same_v<T, MissionStore>) {
            return MissionStore(false, 0, 0, 0, 0);
        } else {
            return T{};
        }
    }

    static bool Flag(const Value& value) { return value.Data != 0; }
    // Reinterprets the bits and does not convert the number: 0x3F800000 becomes 1.0.
    static float Single(const Value& value) { return std::bit_cast<float>(value.Data); }

    bool BuildRecord(const Object& object, ModeStore& mode) {
        // The indices here and in the other overloads are schema positions, so a change to a
        // class's member order in the schema has to be followed here.
        mode.LastViewedPage = object.Values[0].Data;
        return BuildList(object.Values[1], SchemaClass::MissionList, mode.Missions);
    }

    bool BuildRecord(const Object& object, MissionStore& mission) {
        const std::vector<Value>& v = object.Values;
        mission = MissionStore(Flag(v[0]), v[1].Data, v[2].Data, v[3].Data, v[4].Data);
        return true;
    }

    bool BuildRecord(const Object& object, VehicleStore& vehicle) {
        vehicle.MilesDriven = Single(object.Values[0]);
        vehicle.UnlockTimestamp = object.Values[1].Data;
        return true;
    }

    bool BuildRecord(const Object& object, SettingsStore& settings) {
        // The setting refers to an enum object, whose single value is the number cast below.
        const Object* method =
            Resolve(object.Values[2], ObjectKind::Class, SchemaClass::ControlMethods);
        if (method == nullptr) {
            return false;
        }
        settings = SettingsStore(Flag(object.Values[0]), Flag(object.Values[1]),
                                 static_cast<ControlMethods>(method->Values[0].Data));
        return true;
    }

    bool BuildRecord(const Object& object, AnalyticsStore& a) {
        // A member inserted in the schema shifts every index after it; the counters and times come
        // first and the flags last.
        const std::vector<Value>& v = object.Values;
        a.TotalPlays = v[0].Data;
        a.TotalPlayTime = Single(v[1]);
        a.TotalIngamePlayTime = Single(v[2]);
        a.TotalLaunches = v[3].Data;
        a.TotalCompleted = v[4].Data;
        a.TotalFailed = v[5].Data;
        a.TotalSkipped = v[6].Data;
        a.TotalRetries = v[7].Data;
        a.LastSelectedVehicleID = v[8].Data;
        a.TotalLevelsUnlocked = v[9].Data;
        a.TotalBikeSelectViews = v[10].Data;
        a.HasSeenIntroTutorial = Flag(v[11]);
        a.HasSelectedControls = Flag(v[12]);
        a.HasBeenToldAboutSkipping = Flag(v[13]);
        a.HasEverOpenedBikeSelect = Flag(v[14]);
        a.HasBeenNotifiedAboutBikeSelect = Flag(v[15]);
        a.HasBeenNotifiedAboutMissions = Flag(v[16]);
        return true;
    }

    // For the roots that are one object and not a list. The root id is wrapped as a reference so
    // that Resolve can do the lookup and the class check.
    template <class T>
    bool BuildSingle(int32_t rootId, SchemaClass rootClass, T& out) {
        const Object* object =
            Resolve({ValueKind::Reference, rootId}, ObjectKind::Class, rootClass);
        return object != nullptr && BuildRecord(*object, out);
    }

    // The expected root picks what is built: 0 the modes, 1 the settings, 2 the analytics, 3 the
    // vehicles. emplace makes that type the active one in the result and returns it to be filled
    // in place. A stream whose root is of another class fails in Resolve.
    std::optional<SaveRoot> Build(int32_t rootId, size_t expectedRoot) {
        Value root{ValueKind::Reference, rootId};
        bool built = false;
        SaveRoot result;
        switch (expectedRoot) {
            case 0:
                built = BuildList(root, SchemaClass::ModeList,
                                  result.emplace<std::vector<ModeStore>>());
                break;
            case 1:
                built = BuildSingle(
                    rootId, SchemaClass::SettingsStore,
                    result.emplace<SettingsStore>(true, true, ControlMethods::Joystick));
                break;
            case 2:
                built = BuildSingle(rootId, SchemaClass::AnalyticsStore,
                                    result.emplace<AnalyticsStore>());
                break;
            case 3:
                built = BuildList(root, SchemaClass::VehicleList,
                                  result.emplace<std::vector<VehicleStore>>());
                break;
            default:
                // Leaves `built` false, so an unknown number ends like any other failure.
                Fail("unknown root type {}", expectedRoot);
                break;
        }
        if (!built) {
            return std::nullopt;
        }
        return result;
    }

    std::span<const uint8_t> mBytes;
    // Offset of the next unread byte.
    size_t mPos = 0;
    // Empty until something fails.
    std::string mError;
    std::unordered_map<int32_t, bool> mLibraries;  ///< id -> is ours
    // Keyed by the id of the object whose record declared the class.
    std::unordered_map<int32_t, ClassMetadata> mMetadata;
    // Filled while reading, only looked up while building.
    std::unordered_map<int32_t, Object> mObjects;
    // Counts list elements, so a record that several entries refer to counts once for each of
    // them.
    int64_t mBuilt = 0;
};

}  // namespace

// Each call has a reader of its own, so no ids or errors carry over from one stream to the next.
DecodeResult<SaveRoot> Deserialize(std::span<const uint8_t> bytes, size_t expectedRoot) {
    return Reader(bytes).Run(expectedRoot);
}

}  // namespace openmoto::nrbf
