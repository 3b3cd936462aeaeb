/*
 * Turns UTF-8 text with bracket tags into styled characters and back into plain UTF-8. ParseMarkup
 * decodes the bytes first, so tag matching works on whole code points, then walks them once while
 * carrying the current bold, superscript and colour state. A recognised tag changes that state and
 * yields no character; a bracket that starts no known tag stays in the text. StripMarkup goes
 * through the same parser, so measured or searched plain text agrees with what the styled form
 * holds.
 */
#include "engine/ui/Markup.h"

#include <optional>

namespace engine::ui {
namespace {

// Accepts both letter cases: 'b' and 'B' both give 1 + 10 = 11. An empty result tells the caller
// that the bracket is not a colour tag.
std::optional<int> HexDigit(char32_t c) {
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<int>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<int>(c - 'A' + 10);
    }
    return std::nullopt;
}

// A tag cut off by the end of the string compares unequal, because compare clamps the length. The
// position itself must not lie past the end, or compare throws.
bool Matches(const std::u32string& s, size_t at, std::u32string_view tag) {
    return s.compare(at, tag.size(), tag) == 0;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t code = 0;
        if (b0 < 0x80) {
            length = 1;
            code = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            length = 2;
            code = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3;
            code = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4;
            code = b0 & 0x07;
        }
        // Checks the length before the continuation bytes are read, so a sequence cut off at the
        // end never reads past the buffer. A stray continuation byte has length 0 and fails here
        // too.
        bool valid = length > 0 && i + static_cast<size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((b & 0xC0) != 0x80) {
                valid = false;
            } else {
                // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and
                // ends as 0x20AC.
                code = (code << 6) | (b & 0x3F);
            }
        }
        // Overlong forms and surrogates are as bad as broken bytes.
        static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid &&
            (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) {
            valid = false;
        }
        if (!valid) {
            out.push_back(U'\uFFFD');
            // Skips one byte rather than the claimed length, so a good character after a broken
            // lead byte survives. C0 80 therefore gives two replacement characters.
            ++i;
            continue;
        }
        out.push_back(code);
        i += static_cast<size_t>(length);
    }
    return out;
}

// Picks the shortest form by range; U+20AC becomes E2 82 AC. Values are not checked, so the caller
// passes real code points, as DecodeUtf8 produces them.
std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::vector<StyledChar> ParseMarkup(std::string_view text) {
    const std::u32string s = DecodeUtf8(text);
    std::vector<StyledChar> out;
    out.reserve(s.size());
    // Colours nest as a stack, while bold and superscript are plain flags: after "[b][b]x[/b]" the
    // text is no longer bold.
    std::vector<Color> colors;
    bool bold = false;
    bool superscript = false;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == U'[') {
            if (Matches(s, i, U"[-]")) {
                // A surplus closing tag is swallowed without effect, since popping an empty vector
                // is undefined.
                if (!colors.empty()) {
                    colors.pop_back();
                }
                i += 3;
                continue;
            }
            if (Matches(s, i, U"[b]")) {
                bold = true;
                i += 3;
                continue;
            }
            if (Matches(s, i, U"[/b]")) {
                bold = false;
                i += 4;
                continue;
            }
            if (Matches(s, i, U"[sup]")) {
                superscript = true;
                i += 5;
                continue;
            }
            if (Matches(s, i, U"[/sup]")) {
                superscript = false;
                i += 6;
                continue;
            }
            // Six hex digits between brackets, eight characters in total: "[FF8000]" pushes
            // 0xFF8000. Testing the closing bracket first also guarantees that the six reads below
            // stay in range.
            if (i + 7 < s.size() && s[i + 7] == U']') {
                uint32_t rgb = 0;
                bool hex = true;
                for (size_t k = 1; k <= 6 && hex; ++k) {
                    const std::optional<int> d = HexDigit(s[i + k]);
                    hex = d.has_value();
                    rgb = (rgb << 4) | static_cast<uint32_t>(d.value_or(0));
                }
                if (hex) {
                    colors.push_back(Color::FromHex(rgb));
                    i += 8;
                    continue;
                }
            }
        }
        StyledChar c;
        c.code = s[i];
        c.bold = bold;
        c.superscript = superscript;
        if (!colors.empty()) {
            c.color = colors.back();
            c.colored = true;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

std::string StripMarkup(std::string_view text) {
    std::u32string plain;
    for (const StyledChar& c : ParseMarkup(text)) {
        plain.push_back(c.code);
    }
    return EncodeUtf8(plain);
}

}  // namespace engine::ui
