#pragma once

#include "game/persistence/NrbfFormat.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The shape of the saved record graphs as the serialiser sees them: class names, member names
// and member types. Writer and reader share it so that both agree on every name.

namespace openmoto::nrbf {

/// Our library, as recorded for the game's own types.
inline constexpr std::string_view kLibraryName =
    "OpenMoto, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
/// The part of a library name that identifies it when loading; the version may change.
inline constexpr std::string_view kLibrarySimpleName = "OpenMoto";

enum class SchemaClass : uint8_t {
    ModeList,
    MissionList,
    VehicleList,
    ModeStore,
    MissionStore,
    VehicleStore,
    SettingsStore,
    AnalyticsStore,
    ControlMethods,
};
inline constexpr int kSchemaClassCount = 9;

enum class MemberKind : uint8_t {
    Boolean,
    Int32,
    Single,
    Enum,   ///< a 32-bit enum: a value-class record with one Int32 member "value__"
    List,   ///< a generic list object
    Items,  ///< a list's element array
};

struct MemberSchema {
    std::string_view Name;
    MemberKind Kind;
    SchemaClass Target;  ///< Enum, List: the member's class; Items: the element class
};

struct ClassSchema {
    SchemaClass Id;
    std::string_view Name;  ///< for lists see ListClassName()
    bool IsSystemClass;     ///< a platform type, recorded without a library
    std::span<const MemberSchema> Members;
    SchemaClass Element;  ///< lists only: the element class
};

const ClassSchema& Schema(SchemaClass id);

/// The recorded class name: the record name, or for a list the platform's generic list name
/// with the element's library-qualified name.
const std::string& ClassName(SchemaClass id);

/// The name of an element array type as recorded for a list's "_items" member, e.g.
/// "ModeStore[]".
const std::string& ArrayTypeName(SchemaClass element);

PrimitiveType PrimitiveOf(MemberKind kind);

/// True when `name` is a library name of ours, whatever its version, culture and key.
bool IsOurLibrary(std::string_view name);

/// The class of one of our record names ("ModeStore", ...), or nullopt.
std::optional<SchemaClass> FindClass(std::string_view name);

/// The list class of a recorded generic list name whose element is one of our records in a
/// library of ours, or nullopt.
std::optional<SchemaClass> FindSystemClass(std::string_view name);

}  // namespace openmoto::nrbf
