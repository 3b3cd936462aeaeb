/*
 * Supplies raw bytes to tests, either assembled in code through a chainable builder or read from a
 * commented hex text file into named sections. Both sides use std::vector<uint8_t>, so a fixture
 * section can be appended to a stream under construction. Malformed input such as an overlong
 * string or an odd hex group throws, which ends the test with a message.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace openmoto::test {

/// Builds byte streams by hand, for streams our writer would never produce.
class Bytes {
public:
    Bytes& U8(uint8_t value) {
        mBytes.push_back(value);
        return *this;
    }
    // Writes the low byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01,
    // and -2 becomes FE FF FF FF.
    Bytes& I32(int32_t value) {
        auto bits = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i) {
            mBytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        }
        return *this;
    }
    // Stores the bit pattern, not a converted number: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
    Bytes& F32(float value) { return I32(std::bit_cast<int32_t>(value)); }
    /// A length-prefixed string; the names used here are all shorter than 128 bytes.
    Bytes& Str(std::string_view text) {
        // The prefix is one byte and counts bytes, not characters.
        if (text.size() >= 128) {
            throw std::logic_error("long string");
        }
        U8(static_cast<uint8_t>(text.size()));
        mBytes.insert(mBytes.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& Append(const std::vector<uint8_t>& bytes) {
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // The reference lives as long as the builder, so the result of a chain on a temporary must be
    // copied within the same expression.
    const std::vector<uint8_t>& Get() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

/// The sections of a hex fixture file: hex byte groups, "quoted" ASCII text, "#" comments,
/// "[name]" section headers.
inline std::map<std::string, std::vector<uint8_t>> ReadHexFixture(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("missing fixture " + path);
    }
    std::map<std::string, std::vector<uint8_t>> sections;
    // Points into the map, whose elements do not move when later sections are added. It is null
    // until a header is read, so a header must precede the first bytes.
    std::vector<uint8_t>* current = nullptr;
    std::string line;
    while (std::getline(file, line)) {
        size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            if (c == '#') {
                break;
            }
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '[') {
                size_t end = line.find(']', i);
                // A repeated header continues the earlier section, and a header without data still
                // leaves an empty entry.
                current = &sections[line.substr(i + 1, end - i - 1)];
                i = end + 1;
            } else if (c == '"') {
                // The whole quoted run is consumed here, so a "#" or "[" inside it is text. The
                // closing quote must be on the same line.
                size_t end = line.find('"', i + 1);
                current->insert(current->end(), line.begin() + static_cast<long>(i) + 1,
                                line.begin() + static_cast<long>(end));
                i = end + 1;
            } else {
                size_t end = line.find_first_of(" \t\r#\"", i);
                // Passing npos as the count takes the rest of the line.
                std::string hex = line.substr(i, end == std::string::npos ? end : end - i);
                if (hex.size() % 2 != 0) {
                    throw std::runtime_error("odd hex group " + hex);
                }
                for (size_t j = 0; j < hex.size(); j += 2) {
                    current->push_back(
                        static_cast<uint8_t>(std::stoul(hex.substr(j, 2), nullptr, 16)));
                }
                i = end == std::string::npos ? line.size() : end;
            }
        }
    }
    return sections;
}

}  // namespace openmoto::test
