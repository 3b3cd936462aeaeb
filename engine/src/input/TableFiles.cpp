/*
 * Loads the text of small data files and checks pieces of parsed JSON for the input tables.
 * Nothing here logs: a failure comes back as an empty optional or false, with the reason in error
 * for the caller to report in its own context.
 */
#include "TableFiles.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine::input::detail {
namespace {

// Tables are a few kilobytes; anything this big is not one of ours.
constexpr std::uintmax_t kMaxTableBytes = 4u << 20;

}  // namespace

std::optional<std::string> ReadTableFile(const std::filesystem::path& file, std::string& error) {
    std::error_code code;
    const std::uintmax_t size = std::filesystem::file_size(file, code);
    if (code) {
        error = code.message();
        return std::nullopt;
    }
    // The size is checked before opening, so a huge file is not loaded. The limit is 4 * 1048576 =
    // 4194304 bytes, and a file of exactly that size passes.
    if (size > kMaxTableBytes) {
        error = fmt::format("{} bytes is too large for an input table", size);
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = "read error";
        return std::nullopt;
    }
    // An empty file gives an empty string, not nullopt.
    return text.str();
}

std::string_view DescribeType(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            return "a number";
        default:
            return "an unexpected value";
    }
}

// A missing key is fine and leaves out empty; a null value is an error, since it is present but no
// array. After a false return out may hold the names before the bad item: ["a", 3] leaves "a".
bool ReadStringList(const nlohmann::json& object, const char* key, std::vector<std::string>& out,
                    std::string& error) {
    out.clear();
    const auto it = object.find(key);
    if (it == object.end()) {
        return true;
    }
    if (!it->is_array()) {
        error = fmt::format("\"{}\" is {}, not a list of names", key, DescribeType(*it));
        return false;
    }
    for (const nlohmann::json& item : *it) {
        if (!item.is_string()) {
            error = fmt::format("\"{}\" holds {}, not a name", key, DescribeType(item));
            return false;
        }
        out.push_back(item.get<std::string>());
    }
    return true;
}

}  // namespace engine::input::detail
