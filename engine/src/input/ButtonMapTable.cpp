/*
 * Reads the table that gives each refName one key or axis binding per column, and answers lookups
 * by refName. Parse takes the JSON entry by entry, ReadEntry demands all columns, and ReadColumn
 * checks the names in one of them against the known inputs and the axis table. What is broken or
 * left out is replaced from the built-in map, which is parsed once against the built-in axes.
 */
#include "engine/input/ButtonMapTable.h"

#include "TableFiles.h"

#include "engine/input/AxisTable.h"
#include "engine/input/InputNames.h"
#include "engine/log/Log.h"

#include <algorithm>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace engine::input {
namespace {

using nlohmann::json;

// These are the JSON field names as well as the names by ButtonMapColumn value: ReadEntry and
// ButtonMapColumnName use the position as the index, so the order must follow the enum.
constexpr std::array<std::string_view, kButtonMapColumnCount> kColumnNames = {
    "Keyboard", "Xbox", "Sony", "Sony_DS3", "Amazon", "Default"};

// `error` comes back as the end of a sentence, to which ReadEntry adds "column Sony" and Parse the
// refName.
std::optional<ButtonBinding> ReadColumn(const json& item, const AxisTable* axes,
                                        std::string& error) {
    if (!item.is_object()) {
        error = fmt::format("is {}, not an object", detail::DescribeType(item));
        return std::nullopt;
    }
    for (const auto& [key, value] : item.items()) {
        if (key != "type" && key != "keys" && key != "axes") {
            error = fmt::format("has an unknown field \"{}\"", key);
            return std::nullopt;
        }
    }
    ButtonBinding binding;
    const auto type = item.find("type");
    if (type == item.end() || !type->is_string() ||
        (type->get<std::string>() != "Key" && type->get<std::string>() != "Axis")) {
        error = "needs \"type\": \"Key\" or \"Axis\"";
        return std::nullopt;
    }
    binding.type = type->get<std::string>() == "Key" ? ButtonInputType::Key : ButtonInputType::Axis;
    if (!detail::ReadStringList(item, "keys", binding.keys, error) ||
        !detail::ReadStringList(item, "axes", binding.axes, error)) {
        return std::nullopt;
    }
    // The keys stay strings; parsing only checks that they name something. This runs for type Axis
    // as well, so an unknown key fails a column that would not need it.
    for (const std::string& key : binding.keys) {
        if (!ParseInputName(key)) {
            error = fmt::format("names an unknown key \"{}\"", key);
            return std::nullopt;
        }
    }
    if (axes != nullptr) {
        for (const std::string& axis : binding.axes) {
            if (axes->Find(axis) == nullptr) {
                error = fmt::format("names an axis \"{}\" the axis table lacks", axis);
                return std::nullopt;
            }
        }
    }
    // Just the list that belongs to the type must have content; the other may be empty or filled.
    const bool empty =
        binding.type == ButtonInputType::Key ? binding.keys.empty() : binding.axes.empty();
    if (empty) {
        error = binding.type == ButtonInputType::Key ? "is of type Key but lists no keys"
                                                     : "is of type Axis but lists no axes";
        return std::nullopt;
    }
    return binding;
}

// All or nothing: a single bad or missing column drops the entry, so an entry in the table has a
// binding in each column.
std::optional<ButtonMapEntry> ReadEntry(const json& item, const AxisTable* axes,
                                        std::string& error) {
    ButtonMapEntry entry;
    const auto name = item.find("refName");
    if (name == item.end() || !name->is_string() || name->get<std::string>().empty()) {
        error = "has no refName";
        return std::nullopt;
    }
    entry.refName = name->get<std::string>();
    for (const auto& [key, value] : item.items()) {
        // Unknown fields are looked for before the columns, so a misspelt "Xbxo" is reported by
        // that name and not as a missing Xbox column.
        const bool known =
            key == "refName" || key == "note" ||
            std::find(kColumnNames.begin(), kColumnNames.end(), key) != kColumnNames.end();
        if (!known) {
            error = fmt::format("has an unknown field \"{}\"", key);
            return std::nullopt;
        }
    }
    for (size_t c = 0; c < kColumnNames.size(); ++c) {
        const std::string column(kColumnNames[c]);
        const auto it = item.find(column);
        if (it == item.end()) {
            error = fmt::format("has no {} column", column);
            return std::nullopt;
        }
        std::string columnError;
        std::optional<ButtonBinding> binding = ReadColumn(*it, axes, columnError);
        if (!binding) {
            error = fmt::format("column {} {}", column, columnError);
            return std::nullopt;
        }
        entry.columns[c] = std::move(*binding);
    }
    return entry;
}

const ButtonMapEntry* FindIn(const std::vector<ButtonMapEntry>& entries, std::string_view name) {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const ButtonMapEntry& entry) {
        return entry.refName == name;
    });
    return it == entries.end() ? nullptr : &*it;
}

// `axes` may be null to skip the axis check; `fallback` is null only for the built-in map. With a
// fallback the result covers at least its refNames: the text's entries in order, then the ones it
// lacks.
std::vector<ButtonMapEntry> Parse(std::string_view text, std::string_view origin,
                                  const AxisTable* axes,
                                  const std::vector<ButtonMapEntry>* fallback) {
    const json document = json::parse(text, nullptr, false);
    std::string problem;
    if (document.is_discarded()) {
        problem = "it is not valid JSON";
    } else if (!document.is_object() || !document.contains("buttons") ||
               !document["buttons"].is_array()) {
        problem = "it has no \"buttons\" list";
    }
    if (!problem.empty()) {
        log::Error("{}: the controller button map cannot be read ({}); using the built-in map",
                   origin, problem);
        return fallback != nullptr ? *fallback : std::vector<ButtonMapEntry>{};
    }

    std::vector<ButtonMapEntry> entries;
    const json& items = document["buttons"];
    for (size_t i = 0; i < items.size(); ++i) {
        const json& item = items[i];
        std::string error;
        std::optional<ButtonMapEntry> entry;
        // Kept apart from `entry`, because a failed ReadEntry returns nothing while the label and
        // the built-in lookup still need the name.
        std::string refName;
        if (item.is_object()) {
            entry = ReadEntry(item, axes, error);
            if (item.contains("refName") && item["refName"].is_string()) {
                refName = item["refName"].get<std::string>();
            }
        } else {
            error = fmt::format("is {}, not an object", detail::DescribeType(item));
        }
        const std::string label =
            refName.empty() ? fmt::format("entry {}", i + 1) : fmt::format("\"{}\"", refName);
        if (entry && FindIn(entries, entry->refName) != nullptr) {
            log::Warning("{}: {} is mapped twice; the first mapping is kept", origin, label);
            continue;
        }
        if (entry) {
            entries.push_back(std::move(*entry));
            continue;
        }
        const ButtonMapEntry* builtIn =
            fallback != nullptr && !refName.empty() ? FindIn(*fallback, refName) : nullptr;
        // If a valid entry came earlier the broken one is just dropped; otherwise the built-in
        // takes its place, and a later entry of the same refName counts as mapped twice.
        if (builtIn != nullptr && FindIn(entries, refName) == nullptr) {
            log::Warning("{}: {} {}; using the built-in mapping", origin, label, error);
            entries.push_back(*builtIn);
        } else {
            log::Warning("{}: {} {}; it is left out", origin, label, error);
        }
    }
    // A mapping cannot be removed by leaving it out.
    if (fallback != nullptr) {
        for (const ButtonMapEntry& builtIn : *fallback) {
            if (FindIn(entries, builtIn.refName) == nullptr) {
                log::Warning("{}: \"{}\" is not mapped; using the built-in mapping", origin,
                             builtIn.refName);
                entries.push_back(builtIn);
            }
        }
    }
    return entries;
}

}  // namespace

std::string_view ButtonMapColumnName(ButtonMapColumn column) {
    // The value is the index, so `column` must be below kButtonMapColumnCount.
    return kColumnNames[static_cast<size_t>(column)];
}

ButtonMapTable ButtonMapTable::FromJson(std::string_view jsonText, std::string_view origin,
                                        const AxisTable* axes) {
    ButtonMapTable table;
    // Fallback entries are not checked against `axes` again. Tables from AxisTable::Load and
    // FromJson keep at least the built-in axis names, so the axes those entries use are found
    // there.
    table.mEntries = Parse(jsonText, origin, axes, &BuiltIn().mEntries);
    return table;
}

ButtonMapTable ButtonMapTable::Load(const std::filesystem::path& file, const AxisTable* axes) {
    std::string error;
    const std::optional<std::string> text = detail::ReadTableFile(file, error);
    if (!text) {
        log::Error("{}: the controller button map cannot be read ({}); using the built-in map",
                   file.string(), error);
        return BuiltIn();
    }
    return FromJson(*text, file.string(), axes);
}

const ButtonMapTable& ButtonMapTable::BuiltIn() {
    static const ButtonMapTable table = [] {
        ButtonMapTable builtIn;
        // Checked against the built-in axes, so AxisTable::BuiltIn() is built on the way. FromJson
        // would come back here during the initialisation, hence the direct call to Parse.
        builtIn.mEntries = Parse(detail::BuiltInButtonMapJson(), "built-in controller button map",
                                 &AxisTable::BuiltIn(), nullptr);
        return builtIn;
    }();
    return table;
}

const ButtonMapEntry* ButtonMapTable::Find(std::string_view refName) const {
    return FindIn(mEntries, refName);
}

}  // namespace engine::input
