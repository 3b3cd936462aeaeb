#pragma once

#include "game/persistence/DecodeResult.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The text stages between the serialised bytes of a slot and the string kept in the
// preference store: Base64, the XOR scramble and the URL escape.

namespace openmoto::slot_text {

/// RFC 4648 standard alphabet with "=" padding and no line breaks.
std::string Base64Encode(std::span<const uint8_t> bytes);

/// Strict: the length must be a multiple of 4, only the alphabet is allowed, "=" only as one
/// or two final characters, and the bits a padded group leaves unused must be zero.
DecodeResult<std::vector<uint8_t>> Base64Decode(std::u16string_view text);

/// XORs evenly spaced code units of `text` with the key character of their position; the
/// same call undoes it. Positions 0, s, 2s ... with stride s = 1 below `iterationLimit`
/// characters and length / iterationLimit otherwise, so fewer than 2 * iterationLimit units
/// change whatever the length. An empty key or a limit below 1 leaves the text unchanged.
void Scramble(std::u16string& text, std::u16string_view key, int32_t iterationLimit);

/// The text as UTF-8 with a space as "+" and every byte below 0x20, above 0x7E or among
/// @&;:<>=?"'/\!#%+$,{}|^[]` as "%" and two lowercase hex digits. An unpaired surrogate is
/// written as U+FFFD, as the platform's UTF-8 encoder does.
std::string UrlEscape(std::u16string_view text);

/// "+" becomes a space and "%" with two hex digits (either case) that byte; the bytes must
/// then be valid UTF-8. A "%" without two hex digits is an error.
DecodeResult<std::u16string> UrlUnescape(std::string_view text);

/// UTF-8 to UTF-16, or an error for invalid UTF-8.
DecodeResult<std::u16string> Utf8ToUtf16(std::string_view text);

/// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace openmoto::slot_text
