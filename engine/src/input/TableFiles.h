#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::input::detail {

/// The shipped tables as they were when the engine was built.
std::string_view BuiltInAxesJson();
std::string_view BuiltInButtonMapJson();

/// Whole text of a small data file; null with `error` set when it cannot be read or is
/// implausibly large for a table.
std::optional<std::string> ReadTableFile(const std::filesystem::path& file, std::string& error);

/// Human name of a JSON value's type for messages ("a number", "an array").
std::string_view DescribeType(const nlohmann::json& value);

/// Reads an optional array of strings at `key`; false with `error` set when it is not one.
bool ReadStringList(const nlohmann::json& object, const char* key, std::vector<std::string>& out,
                    std::string& error);

}  // namespace engine::input::detail
