#pragma once

#include "engine/render/Color.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

/// One character of a label's text after its markup was read.
struct StyledChar {
    char32_t code = 0;  ///< '\n' for a line break
    Color color = Color::White();
    bool colored = false;  ///< inside a colour span (else the label's own colour applies)
    bool bold = false;
    bool superscript = false;
};

/// Reads the labels' inline markup from UTF-8 text:
/// - "[RRGGBB]" (six hexadecimal digits) starts a colour span and "[-]" ends the innermost
///   one; spans nest;
/// - "[b]" … "[/b]" is bold, "[sup]" … "[/sup]" is small raised text;
/// - a line-feed character breaks the line.
/// Any other bracketed text, and a stray "[" or "]", is shown as it is written. A "[-]",
/// "[/b]" or "[/sup]" with nothing to close is dropped. Invalid UTF-8 bytes show as U+FFFD.
std::vector<StyledChar> ParseMarkup(std::string_view text);

/// The text without its markup (what a player would read), UTF-8.
std::string StripMarkup(std::string_view text);

/// Decodes UTF-8; invalid sequences become U+FFFD, one per bad byte.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace engine::ui
