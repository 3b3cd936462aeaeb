/*
 * Provides the text steps of the slot codec: Base64, the XOR scramble, UTF-8 and UTF-16
 * conversion, and URL escaping. The functions share only constant tables and keep no state.
 * Encoders accept any input and replace unpaired surrogates with U+FFFD, while decoders are strict
 * and stop at the first fault with its position. Scrambling can turn Base64 letters into control
 * characters or non-ASCII units, which is why escaping comes after it when writing and unescaping
 * before it when reading.
 */
#include "game/persistence/SlotText.h"

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace openmoto::slot_text {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// "%" and "+" have to be in this set because they carry meaning in escaped text: a plain "+" would
// be read back as a space.
constexpr std::string_view kEscaped = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
constexpr std::string_view kHexDigits = "0123456789abcdef";

// Maps an ASCII code to its 6-bit value, or -1 outside the alphabet. "=" is also -1, so padding is
// accepted only where Base64Decode expects it.
constexpr std::array<int8_t, 128> MakeDecodeTable() {
    std::array<int8_t, 128> table{};
    for (int8_t& entry : table) {
        entry = -1;
    }
    for (size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<size_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    }
    return table;
}
constexpr std::array<int8_t, 128> kDecodeTable = MakeDecodeTable();

// Space stays unmarked because UrlEscape writes it as "+" before it looks here. The upper bound
// marks every byte of a multi-byte UTF-8 sequence.
constexpr std::array<bool, 256> MakeEscapeTable() {
    std::array<bool, 256> table{};
    for (size_t byte = 0; byte < table.size(); ++byte) {
        table[byte] = byte < 0x20 || byte > 0x7e;
    }
    for (char c : kEscaped) {
        table[static_cast<uint8_t>(c)] = true;
    }
    return table;
}
constexpr std::array<bool, 256> kMustEscape = MakeEscapeTable();

// Accepts both letter cases, although UrlEscape writes lower case only.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Does not check for surrogates; callers must have paired or replaced them. U+00A7 takes the
// two-byte branch: 0xc0 | 2 and 0x80 | 0x27 give c2 a7.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xd800 && c <= 0xdbff;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xdc00 && c <= 0xdfff;
}

}  // namespace

std::string Base64Encode(std::span<const uint8_t> bytes) {
    // Rounds up to whole groups, so 1 to 3 bytes take 4 characters and 4 bytes take 8. Filling
    // with "=" up front means that the tail below writes only the real characters and leaves the
    // padding in place.
    std::string text((bytes.size() + 2) / 3 * 4, '=');
    char* out = text.data();
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3, out += 4) {
        uint32_t group = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        out[0] = kAlphabet[group >> 18];
        out[1] = kAlphabet[(group >> 12) & 0x3f];
        out[2] = kAlphabet[(group >> 6) & 0x3f];
        out[3] = kAlphabet[group & 0x3f];
    }
    // One or two bytes remain. For 4d 61 the group is 0x4d6100, giving the values 19, 22 and 4, so
    // the text is "TWE=". A single byte also leaves out[2] as "=".
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (rest == 2) {
            group |= uint32_t{bytes[i + 1]} << 8;
            out[2] = kAlphabet[(group >> 6) & 0x3f];
        }
        out[0] = kAlphabet[group >> 18];
        out[1] = kAlphabet[(group >> 12) & 0x3f];
    }
    return text;
}

DecodeResult<std::vector<uint8_t>> Base64Decode(std::u16string_view text) {
    using Result = DecodeResult<std::vector<uint8_t>>;
    if (text.size() % 4 != 0) {
        return Result::Failure(
            fmt::format("Base64 text of length {} is not a multiple of 4", text.size()));
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        size_t padding = 0;
        if (last) {
            // Padding counts only in the last group and only from its end. "AB=C" has none by this
            // rule, so its "=" fails the table lookup, and "A===" has two, so the "=" at index 1
            // fails as well.
            padding = text[i + 3] == u'=' ? (text[i + 2] == u'=' ? 2 : 1) : 0;
        }
        uint32_t group = 0;
        for (size_t j = 0; j < 4; ++j) {
            char16_t c = text[i + j];
            int value = -1;
            // The bound on `c` protects the table: text unscrambled with another key can hold
            // units far above 127.
            if (j < 4 - padding && c < kDecodeTable.size()) {
                value = kDecodeTable[c];
            } else if (j >= 4 - padding) {
                value = 0;  // padding, checked above to be "="
            }
            if (value < 0) {
                return Result::Failure(
                    fmt::format("invalid Base64 character U+{:04X} at position {}",
                                static_cast<unsigned>(c), i + j));
            }
            group = group << 6 | static_cast<uint32_t>(value);
        }
        // Bits that no output byte receives must be zero, so each byte sequence has exactly one
        // accepted text. "TWE=" passes, while "TWF=" leaves 0x40 in the low byte and is refused.
        if ((padding == 1 && (group & 0xff) != 0) || (padding == 2 && (group & 0xffff) != 0)) {
            return Result::Failure(
                fmt::format("Base64 group at position {} has unused bits set", i));
        }
        bytes.push_back(static_cast<uint8_t>(group >> 16));
        if (padding < 2) {
            bytes.push_back(static_cast<uint8_t>(group >> 8));
        }
        if (padding < 1) {
            bytes.push_back(static_cast<uint8_t>(group));
        }
    }
    return bytes;
}

// Its own inverse: the length stays the same, so a second call with equal key and limit meets the
// same positions. The early return also prevents a division by zero, through the key size or the
// limit.
void Scramble(std::u16string& text, std::u16string_view key, int32_t iterationLimit) {
    if (key.empty() || iterationLimit < 1) {
        return;
    }
    size_t length = text.size();
    auto limit = static_cast<size_t>(iterationLimit);
    // Spreads the work over long texts. With limit 500, a length of 1200 gives stride 2 and 600
    // changed characters, and a length of 999 gives stride 1 and all 999. The limit is thus a
    // target: once the text is that long, the count lies from the limit up to just under twice it.
    size_t stride = length < limit ? 1 : length / limit;
    size_t count = length / stride;
    for (size_t i = 0; i < count; ++i) {
        size_t position = i * stride;
        // The key index follows the character position, not the step number.
        text[position] = static_cast<char16_t>(text[position] ^ key[position % key.size()]);
    }
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Each half carries 10 bits above 0x10000: d83c dfcd gives 0x10000 + 0xf000 + 0x3cd =
            // U+1F3CD.
            char32_t pair = 0x10000 + ((char32_t{c} - 0xd800) << 10) + (text[i + 1] - 0xdc00);
            AppendUtf8(out, pair);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendUtf8(out, 0xfffd);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

// The lead byte sets the number of continuation bytes and the smallest code point that needs this
// length. Stray continuation bytes and leads from 0xf8 up match no branch and fail.
DecodeResult<std::u16string> Utf8ToUtf16(std::string_view text) {
    using Result = DecodeResult<std::u16string>;
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<uint8_t>(text[i]);
        size_t extra = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            extra = 1;
            c = lead & 0x1fu;
            minimum = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            extra = 2;
            c = lead & 0x0fu;
            minimum = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            extra = 3;
            c = lead & 0x07u;
            minimum = 0x10000;
        } else {
            return Result::Failure(fmt::format("invalid UTF-8 byte 0x{:02x} at {}", lead, i));
        }
        // The lead and its `extra` bytes must all be present before the loop reads them; e2 82 at
        // the end has 2 bytes left and needs 3.
        if (text.size() - i <= extra) {
            return Result::Failure(fmt::format("truncated UTF-8 sequence at {}", i));
        }
        for (size_t j = 1; j <= extra; ++j) {
            auto next = static_cast<uint8_t>(text[i + j]);
            if ((next & 0xc0) != 0x80) {
                return Result::Failure(fmt::format("invalid UTF-8 sequence at {}", i));
            }
            c = c << 6 | (next & 0x3fu);
        }
        // `minimum` refuses overlong forms: c0 80 decodes to 0, below 0x80. The other tests refuse
        // values past Unicode's end, such as any from lead f5, and encoded surrogates.
        if (c < minimum || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) {
            return Result::Failure(fmt::format("invalid UTF-8 sequence at {}", i));
        }
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += extra + 1;
    }
    return out;
}

std::string UrlEscape(std::u16string_view text) {
    // At most three escaped bytes per UTF-8 byte, and three UTF-8 bytes per code unit (a
    // surrogate pair is two units for four bytes).
    std::string out(text.size() * 9, '\0');
    // `put` writes through this pointer without a bounds check and relies on the size reserved
    // above. U+20AC reaches the full nine characters per unit, "%e2%82%ac".
    char* next = out.data();
    auto put = [&next](uint8_t byte) {
        if (byte == ' ') {
            *next++ = '+';
        } else if (kMustEscape[byte]) {
            next[0] = '%';
            next[1] = kHexDigits[byte >> 4];
            next[2] = kHexDigits[byte & 0x0f];
            next += 3;
        } else {
            *next++ = static_cast<char>(byte);
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c < 0x80) {
            put(static_cast<uint8_t>(c));
            continue;
        }
        char32_t codePoint = c;
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // `++i` consumes the low half, so the loop does not meet it again as an unpaired
            // surrogate.
            codePoint = 0x10000 + ((char32_t{c} - 0xd800) << 10) + (text[++i] - 0xdc00);
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            codePoint = 0xfffd;  // unpaired, as the platform's encoder writes it
        }
        std::string utf8;
        AppendUtf8(utf8, codePoint);
        for (char byte : utf8) {
            put(static_cast<uint8_t>(byte));
        }
    }
    // Cuts the unused rest of the worst-case size, which would otherwise remain as zero
    // characters.
    out.resize(static_cast<size_t>(next - out.data()));
    return out;
}

DecodeResult<std::u16string> UrlUnescape(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            bytes.push_back(' ');
        } else if (c == '%') {
            // Both digits must lie inside the text: "%41" gives "A", but "%4" at the end yields -1
            // and fails.
            int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return DecodeResult<std::u16string>::Failure(
                    fmt::format("invalid escape at position {}", i));
            }
            bytes.push_back(static_cast<char>(high << 4 | low));
            i += 2;
        } else {
            bytes.push_back(c);
        }
    }
    // Decoding waits until all bytes are collected, because one character may be spread over
    // several escapes, as in "%c2%a7".
    return Utf8ToUtf16(bytes);
}

}  // namespace openmoto::slot_text
