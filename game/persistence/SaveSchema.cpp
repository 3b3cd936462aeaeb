/*
 * Describes the saved record graphs in constant tables and answers lookups over them in both
 * directions. For writing, a SchemaClass indexes kClasses to get its members, and ClassName and
 * ArrayTypeName give the texts to record. For reading, FindClass and FindSystemClass turn a
 * recorded name back into a SchemaClass. List names are not in the table: they are composed from
 * the element's name, with one prefix and suffix shared by composing and matching.
 */
#include "game/persistence/SaveSchema.h"

#include <array>

namespace openmoto::nrbf {
namespace {

constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";
constexpr std::string_view kListSuffix = "]]";

// Rows stand in the order ModeList, MissionList, VehicleList, and kClasses picks them by number.
// They differ only in the element class of "_items".
constexpr MemberSchema kListMembers[][3] = {
    {{"_items", MemberKind::Items, SchemaClass::ModeStore},
     {"_size", MemberKind::Int32, {}},
     {"_version", MemberKind::Int32, {}}},
    {{"_items", MemberKind::Items, SchemaClass::MissionStore},
     {"_size", MemberKind::Int32, {}},
     {"_version", MemberKind::Int32, {}}},
    {{"_items", MemberKind::Items, SchemaClass::VehicleStore},
     {"_size", MemberKind::Int32, {}},
     {"_version", MemberKind::Int32, {}}},
};

// A target of `{}` is the enum's zero value, which is ModeList and not "none". Target therefore
// means something only for Enum, List and Items members.
constexpr MemberSchema kModeStoreMembers[] = {
    {"LastViewedPage", MemberKind::Int32, {}},
    {"Missions", MemberKind::List, SchemaClass::MissionList},
};

constexpr MemberSchema kMissionStoreMembers[] = {
    {"IsCompleted", MemberKind::Boolean, {}}, {"TotalPasses", MemberKind::Int32, {}},
    {"TotalFails", MemberKind::Int32, {}},    {"TotalAttempts", MemberKind::Int32, {}},
    {"StarRating", MemberKind::Int32, {}},
};

constexpr MemberSchema kVehicleStoreMembers[] = {
    {"MilesDriven", MemberKind::Single, {}},
    {"UnlockTimestamp", MemberKind::Int32, {}},
};

constexpr MemberSchema kSettingsStoreMembers[] = {
    {"SoundEnabled", MemberKind::Boolean, {}},
    {"MusicEnabled", MemberKind::Boolean, {}},
    {"ControlMethod", MemberKind::Enum, SchemaClass::ControlMethods},
};

// Names and order repeat the AnalyticsStore struct. A field added there needs a row at the same
// place here, and that changes the stored format.
constexpr MemberSchema kAnalyticsStoreMembers[] = {
    {"TotalPlays", MemberKind::Int32, {}},
    {"TotalPlayTime", MemberKind::Single, {}},
    {"TotalIngamePlayTime", MemberKind::Single, {}},
    {"TotalLaunches", MemberKind::Int32, {}},
    {"TotalCompleted", MemberKind::Int32, {}},
    {"TotalFailed", MemberKind::Int32, {}},
    {"TotalSkipped", MemberKind::Int32, {}},
    {"TotalRetries", MemberKind::Int32, {}},
    {"LastSelectedVehicleID", MemberKind::Int32, {}},
    {"TotalLevelsUnlocked", MemberKind::Int32, {}},
    {"TotalBikeSelectViews", MemberKind::Int32, {}},
    {"HasSeenIntroTutorial", MemberKind::Boolean, {}},
    {"HasSelectedControls", MemberKind::Boolean, {}},
    {"HasBeenToldAboutSkipping", MemberKind::Boolean, {}},
    {"HasEverOpenedBikeSelect", MemberKind::Boolean, {}},
    {"HasBeenNotifiedAboutBikeSelect", MemberKind::Boolean, {}},
    {"HasBeenNotifiedAboutMissions", MemberKind::Boolean, {}},
};

// An enum is a value class whose only instance field is named "value__".
constexpr MemberSchema kControlMethodsMembers[] = {
    {"value__", MemberKind::Int32, {}},
};

// Indexed by SchemaClass.
constexpr ClassSchema kClasses[kSchemaClassCount] = {
    {SchemaClass::ModeList, "", true, kListMembers[0], SchemaClass::ModeStore},
    {SchemaClass::MissionList, "", true, kListMembers[1], SchemaClass::MissionStore},
    {SchemaClass::VehicleList, "", true, kListMembers[2], SchemaClass::VehicleStore},
    {SchemaClass::ModeStore, "ModeStore", false, kModeStoreMembers, {}},
    {SchemaClass::MissionStore, "MissionStore", false, kMissionStoreMembers, {}},
    {SchemaClass::VehicleStore, "VehicleStore", false, kVehicleStoreMembers, {}},
    {SchemaClass::SettingsStore, "SettingsStore", false, kSettingsStoreMembers, {}},
    {SchemaClass::AnalyticsStore, "AnalyticsStore", false, kAnalyticsStoreMembers, {}},
    // The enum is nested in GameManager; nested types are named with "+".
    {SchemaClass::ControlMethods, "GameManager+ControlMethods", false, kControlMethodsMembers, {}},
};

// Element names are taken from kClasses and not from `names`, so a list row may come before the
// row of its element.
std::array<std::string, kSchemaClassCount> MakeClassNames() {
    std::array<std::string, kSchemaClassCount> names;
    for (const ClassSchema& schema : kClasses) {
        std::string& name = names[static_cast<size_t>(schema.Id)];
        if (schema.IsSystemClass) {
            const ClassSchema& element = kClasses[static_cast<size_t>(schema.Element)];
            name.append(kListPrefix)
                .append(element.Name)
                .append(", ")
                .append(kLibraryName)
                .append(kListSuffix);
        } else {
            name = schema.Name;
        }
    }
    return names;
}

// Every class gets an entry, but list rows have an empty Name and yield a bare "[]"; only the
// entries of element classes are useful.
std::array<std::string, kSchemaClassCount> MakeArrayTypeNames() {
    std::array<std::string, kSchemaClassCount> names;
    for (const ClassSchema& schema : kClasses) {
        names[static_cast<size_t>(schema.Id)] = std::string(schema.Name) + "[]";
    }
    return names;
}

}  // namespace

// The id is the row number, with no search or bounds check. Rows of kClasses must follow the
// enum's order, and a new class needs both a row and a higher kSchemaClassCount.
const ClassSchema& Schema(SchemaClass id) {
    return kClasses[static_cast<size_t>(id)];
}

const std::string& ClassName(SchemaClass id) {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::array<std::string, kSchemaClassCount> names = MakeClassNames();
    return names[static_cast<size_t>(id)];
}

const std::string& ArrayTypeName(SchemaClass element) {
    static const std::array<std::string, kSchemaClassCount> names = MakeArrayTypeNames();
    return names[static_cast<size_t>(element)];
}

PrimitiveType PrimitiveOf(MemberKind kind) {
    switch (kind) {
        case MemberKind::Boolean:
            return PrimitiveType::Boolean;
        case MemberKind::Int32:
            return PrimitiveType::Int32;
        case MemberKind::Single:
            return PrimitiveType::Single;
        // Enum, List and Items members are objects of their own and have no primitive type, which
        // Null expresses.
        default:
            return PrimitiveType::Null;
    }
}

bool IsOurLibrary(std::string_view name) {
    // Loading matches a library by its simple name, so saves survive a version change.
    std::string_view simple = name.substr(0, name.find(','));
    return simple == kLibrarySimpleName;
}

std::optional<SchemaClass> FindClass(std::string_view name) {
    for (const ClassSchema& schema : kClasses) {
        // List rows have an empty Name; without the first test an empty `name` would be found as
        // ModeList.
        if (!schema.IsSystemClass && schema.Name == name) {
            return schema.Id;
        }
    }
    return std::nullopt;
}

std::optional<SchemaClass> FindSystemClass(std::string_view name) {
    // The prefix ends in "[" and the suffix is all "]", so the two cannot overlap in a short name
    // and the length computed below cannot underflow.
    if (!name.starts_with(kListPrefix) || !name.ends_with(kListSuffix)) {
        return std::nullopt;
    }
    std::string_view argument =
        name.substr(kListPrefix.size(), name.size() - kListPrefix.size() - kListSuffix.size());
    size_t comma = argument.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view element = argument.substr(0, comma);
    std::string_view library = argument.substr(comma + 1);
    while (library.starts_with(' ')) {
        library.remove_prefix(1);
    }
    if (!IsOurLibrary(library)) {
        return std::nullopt;
    }
    for (const ClassSchema& schema : kClasses) {
        if (schema.IsSystemClass && Schema(schema.Element).Name == element) {
            return schema.Id;
        }
    }
    return std::nullopt;
}

}  // namespace openmoto::nrbf
