/*
 * Checks the markup parser by turning its result back into text. Describe writes a style mark
 * wherever the style changes, so one string per table row states which characters survive and how
 * they are styled. Separate cases cover StripMarkup and the UTF-8 conversion in both directions.
 */
#include "engine/ui/Markup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace engine::ui {
namespace {

std::string HexOf(const Color& c) {
    char buffer[8];
    // Adding 0.5 rounds to the nearest byte, so a channel stored slightly below 128/255 still
    // prints as 80 and not 7F. Six digits and the terminator fit the buffer as long as channels
    // stay within 0 to 1.
    std::snprintf(buffer, sizeof(buffer), "%02X%02X%02X", static_cast<int>(c.r * 255.0f + 0.5f),
                  static_cast<int>(c.g * 255.0f + 0.5f), static_cast<int>(c.b * 255.0f + 0.5f));
    return buffer;
}

/// Renders styled text back as a compact string: each run of equal style as
/// "<style>text", style letters: colour hex or "-", then b and s flags.
std::string Describe(std::string_view markup) {
    std::string out;
    std::string lastStyle;
    for (const StyledChar& c : ParseMarkup(markup)) {
        std::string style = c.colored ? HexOf(c.color) : "-";
        style += c.bold ? "b" : "";
        style += c.superscript ? "s" : "";
        // A style string has at least "-" or six digits, so it differs from the empty start value
        // and the first character gets a mark. Empty markup gives an empty string.
        if (style != lastStyle) {
            out += "<" + style + ">";
            lastStyle = style;
        }
        out += EncodeUtf8(std::u32string(1, c.code));
    }
    return out;
}

struct MarkupCase {
    const char* name;
    const char* markup;
    const char* expected;
};

class MarkupParse : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupParse, ReadsSpansAndShowsEverythingElse) {
    EXPECT_EQ(Describe(GetParam().markup), GetParam().expected) << GetParam().markup;
}

// In the nested row the first [-] returns from green to red and the second to no colour. Unknown
// tags and malformed colours stay visible as text, whereas a known closing tag with nothing open
// disappears.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupParse,
    ::testing::Values(MarkupCase{"Plain", "abc", "<->abc"},
                      MarkupCase{"Colour", "a[FFFF00]b[-]c", "<->a<FFFF00>b<->c"},
                      MarkupCase{"NestedSpansPopBackToTheOuterColour", "[FF0000]r[00FF00]g[-]r[-]w",
                                 "<FF0000>r<00FF00>g<FF0000>r<->w"},
                      MarkupCase{"LowerCaseHex", "[ff8000]x", "<FF8000>x"},
                      MarkupCase{"BoldAndSuperscript", "[b]B[/b][sup]s[/sup]n", "<-b>B<-s>s<->n"},
                      MarkupCase{"BoldInsideColour", "[b][FF0000]你[-][/b]好", "<FF0000b>你<->好"},
                      MarkupCase{"UnknownTagsAreText", "[i]x[/i] [url=a]", "<->[i]x[/i] [url=a]"},
                      MarkupCase{"ShortHexIsText", "[FFFF0]x", "<->[FFFF0]x"},
                      MarkupCase{"NonHexIsText", "[GGGGGG]x", "<->[GGGGGG]x"},
                      MarkupCase{"StrayBrackets", "a[b", "<->a[b"},
                      MarkupCase{"ClosingWithoutOpeningIsDropped", "[-]a[/b]b[/sup]c", "<->abc"},
                      MarkupCase{"LineBreak", "a\nb", "<->a\nb"},
                      MarkupCase{"SpanAcrossLines", "[FFFF00]a\nb[-]", "<FFFF00>a\nb"},
                      MarkupCase{"ChineseWithSpan", "通过驾驶来解锁  [FFFF00]12.3 公里![-]",
                                 "<->通过驾驶来解锁  <FFFF00>12.3 公里!"}),
    [](const ::testing::TestParamInfo<MarkupCase>& param) {
        // GoogleTest uses this as the end of the test's name, so row names must be unique and made
        // of letters and digits.
        return std::string(param.param.name);
    });

TEST(Markup, StripLeavesWhatThePlayerReads) {
    EXPECT_EQ(StripMarkup("[b][FF0000]你跟丢了嫌疑人![-][/b]\n[sup]x[/sup]"), "你跟丢了嫌疑人!\nx");
}

TEST(Markup, BrokenUtf8ShowsReplacementCharacters) {
    // The byte ff can start no sequence, and e4 bd is a three-byte sequence cut short. Each bad
    // byte gives one U+FFFD, so three follow the "a".
    const std::u32string decoded = DecodeUtf8("a\xff\xe4\xbd");
    EXPECT_EQ(decoded, std::u32string(U"a\uFFFD\uFFFD\uFFFD"));
    // An overlong encoding of '/' is not accepted as '/'.
    EXPECT_EQ(DecodeUtf8("\xc0\xaf"), std::u32string(U"\uFFFD\uFFFD"));
    // The round trip covers sequences of one, three and four bytes.
    EXPECT_EQ(EncodeUtf8(DecodeUtf8("速度 km/h 😀")), "速度 km/h 😀");
}

}  // namespace
}  // namespace engine::ui
