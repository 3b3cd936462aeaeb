// The text stages of a stored slot: Base64, the scramble and the URL escape.

#include "game/persistence/SlotText.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace openmoto::slot_text {
namespace {

// Index 6 holds the one character above U+007F; the escape test below relies on that position.
const std::u16string kKey = u"Tz8&mQ\u00a7r3!Wd@5";

// Widens char by char, so the input must be ASCII: where char is signed, a byte above 0x7F would
// be sign-extended to 0xFFxx.
std::u16string U16(std::string_view ascii) {
    return {ascii.begin(), ascii.end()};
}

// The lengths cover the three possible remainders modulo 3, and so two, one and no padding
// characters. For "f" (0x66) the first six bits are 25, "Z", and the remaining 10 padded with
// zeros is 32, "g".
TEST(Base64Test, EncodesTheRfcVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        std::vector<uint8_t> bytes(plain.begin(), plain.end());
        EXPECT_EQ(Base64Encode(bytes), encoded) << plain;
        DecodeResult<std::vector<uint8_t>> decoded = Base64Decode(U16(encoded));
        ASSERT_TRUE(decoded) << encoded << ": " << decoded.Error();
        EXPECT_EQ(decoded.Value(), bytes) << encoded;
    }
}

// 256 bytes are 85 full groups and one byte over, so this also passes through a padded last group.
TEST(Base64Test, EveryByteValueRoundTrips) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<uint8_t>(255 - i));
    }
    DecodeResult<std::vector<uint8_t>> decoded = Base64Decode(U16(Base64Encode(bytes)));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.Value(), bytes);
}

// A byte sequence has exactly one accepted spelling. "Zh==" would yield the same byte as "Zg==",
// since the two differ just in the four bits that padding discards; likewise "Zm9=" and "Zm8=".
TEST(Base64Test, RejectsAnythingButCanonicalText) {
    const std::u16string cases[] = {
        u"Zg=",        // not a multiple of 4
        u"Zg==Zm8=",   // padding before the end
        u"Z===",       // too much padding
        u"====",       // nothing but padding
        u"Zh==",       // unused bits set
        u"Zm9=",       // unused bits set
        u"Zm9v\r\n",   // line break
        u"Zm 9",       // space
        u"Zm9\u00e9",  // outside the alphabet
        u"Zm9-",       // URL-safe alphabet
        u"Zm=v",       // "=" inside a group
    };
    for (const std::u16string& text : cases) {
        DecodeResult<std::vector<uint8_t>> decoded = Base64Decode(text);
        EXPECT_FALSE(decoded) << std::string(text.begin(), text.end());
        EXPECT_FALSE(decoded.Error().empty());
    }
}

// What a limit of 500 does to one text length. The stride is Length / 500 rounded down but at
// least 1, and Count is Length / Stride rounded down. The limit thus sets the spacing and is no
// cap on the count: 999 characters give stride 1 and 999 changes.
struct StrideCase {
    size_t Length;
    size_t Stride;
    size_t Count;
    friend void PrintTo(const StrideCase& c, std::ostream* out) { *out << c.Length; }
};

class ScrambleStrideTest : public ::testing::TestWithParam<StrideCase> {};

// The filler is one repeated letter and the key holds no zero character, so XOR changes a position
// if and only if it was visited. With stride 3 the second visited position is 3 and takes key
// character 3, not 1.
TEST_P(ScrambleStrideTest, TouchesEvenlySpacedPositionsWithTheirOwnKeyCharacter) {
    const StrideCase& c = GetParam();
    std::u16string text(c.Length, u'A');
    Scramble(text, kKey, 500);

    std::set<size_t> expected;
    for (size_t i = 0; i < c.Count; ++i) {
        expected.insert(i * c.Stride);
    }
    std::set<size_t> touched;
    for (size_t p = 0; p < text.size(); ++p) {
        if (text[p] != u'A') {
            touched.insert(p);
            // The key follows the position, not the step number.
            EXPECT_EQ(text[p], u'A' ^ kKey[p % kKey.size()]) << p;
        }
    }
    EXPECT_EQ(touched, expected);

    // XOR with the same key cancels out, and the length, which fixes the stride, has not changed,
    // so the second call visits the same positions.
    Scramble(text, kKey, 500);
    EXPECT_EQ(text, std::u16string(c.Length, u'A')) << "the same call undoes it";
}

// 1001 and 1999 do not divide evenly and leave a tail alone: 1001 has stride 2 and 500 steps, so
// 998 is the last position changed and 1000 stays as it is. Likewise 1999 stops at 1995, although
// 1998 is also a multiple of 3.
INSTANTIATE_TEST_SUITE_P(Lengths, ScrambleStrideTest,
                         ::testing::Values(StrideCase{0, 1, 0}, StrideCase{499, 1, 499},
                                           StrideCase{999, 1, 999}, StrideCase{1000, 2, 500},
                                           StrideCase{1001, 2, 500}, StrideCase{1500, 3, 500},
                                           StrideCase{1999, 3, 666}),
                         [](const auto& param) { return std::to_string(param.param.Length); });

// A scrambled character equal to zero, a space or above U+007F survives the stored text.
TEST(ScrambleTest, CharactersTheKeyTurnsIntoControlSpaceOrLatin1AreEscaped) {
    struct Case {
        std::string Input;
        std::string Stored;
    };
    const Case cases[] = {
        {"T", "%00"},           // equal to key[0]
        {"t", "+"},             // 't' ^ 'T' = U+0020
        {"AAAAAAN", "%c3%a9"},  // 'N' ^ U+00A7 at position 6 = U+00E9
    };
    for (const Case& c : cases) {
        std::u16string text = U16(c.Input);
        Scramble(text, kKey, 500);
        std::string stored = UrlEscape(text);
        // Just the end is compared, because in the third case the six leading letters are
        // scrambled too and produce output of their own.
        EXPECT_TRUE(stored.ends_with(c.Stored)) << c.Input << " -> " << stored;

        // Reading back runs the stages in reverse: the escapes must be undone first, since the
        // scramble works on character positions and "%c3%a9" takes up six where the original had
        // one.
        DecodeResult<std::u16string> unescaped = UrlUnescape(stored);
        ASSERT_TRUE(unescaped) << unescaped.Error();
        Scramble(unescaped.Value(), kKey, 500);
        EXPECT_EQ(unescaped.Value(), U16(c.Input));
    }
}

// An empty key has no character for a position to select, and a limit of 0 or less gives no usable
// spacing; both leave the text as it was.
TEST(ScrambleTest, EmptyKeyOrLimitBelowOneChangesNothing) {
    std::u16string text = u"abc";
    Scramble(text, u"", 500);
    Scramble(text, kKey, 0);
    Scramble(text, kKey, -3);
    EXPECT_EQ(text, u"abc");
}

// The text is turned into UTF-8 first and each byte is then judged by itself, with lower-case hex
// digits. A surrogate pair is joined into one four-byte sequence. An unpaired surrogate is
// replaced by U+FFFD, so that input does not survive a round trip.
TEST(UrlEscapeTest, EscapesExactlyTheListedBytes) {
    const std::pair<std::u16string, std::string> cases[] = {
        {u"AZaz09-._~*()", "AZaz09-._~*()"},
        {u" ", "+"},
        {std::u16string(1, u'\0'), "%00"},
        {u"\u001f\u007f", "%1f%7f"},
        {u"\u00e9", "%c3%a9"},
        {u"\u00a7", "%c2%a7"},
        {u"\u4e2d", "%e4%b8%ad"},
        {u"\U0001F600", "%f0%9f%98%80"},
        {std::u16string(1, u'\xd800'), "%ef%bf%bd"},  // unpaired surrogate
        {u"a b/\u00e9", "a+b%2f%c3%a9"},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(UrlEscape(text), escaped);
    }

    const std::string listed = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
    // Guards the list itself: a slip in its C++ escapes would otherwise quietly move a character
    // into the loop below.
    ASSERT_EQ(listed.size(), 25u);
    for (char c : listed) {
        // The plus sign has to be in the list, because a bare "+" stands for a space; it is
        // written as "%2b".
        std::string expected = "%" + fmt::format("{:02x}", static_cast<unsigned char>(c));
        EXPECT_EQ(UrlEscape(std::u16string(1, static_cast<char16_t>(c))), expected) << c;
    }
    // Every other printable ASCII character is written as itself.
    for (char c = 0x21; c < 0x7f; ++c) {
        // The loop leaves out space and U+007F, which the table above covers. Of its 94
        // characters, 69 remain after the listed 25.
        if (listed.find(c) == std::string::npos) {
            EXPECT_EQ(UrlEscape(std::u16string(1, static_cast<char16_t>(c))), std::string(1, c));
        }
    }
}

// Decoding accepts more than UrlEscape writes: upper-case digits, and escapes for characters that
// need none, such as "%41" for "A".
TEST(UrlUnescapeTest, DecodesEscapesOfEitherCase) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"plain", u"plain"},
        {"a+b", u"a b"},
        {"%41%2f%2F", u"A//"},
        {"%c3%A9", u"\u00e9"},
        {"%f0%9f%98%80", u"\U0001F600"},
        {"%00", std::u16string(1, u'\0')},
    };
    for (const auto& [text, expected] : cases) {
        DecodeResult<std::u16string> decoded = UrlUnescape(text);
        ASSERT_TRUE(decoded) << text << ": " << decoded.Error();
        EXPECT_EQ(decoded.Value(), expected) << text;
    }
}

// Two checks apply: the hex digits must be complete, and the resulting bytes must be strict UTF-8.
// "%c0%80" would be a second spelling of U+0000, and "%f4%90%80%80" would be U+110000.
TEST(UrlUnescapeTest, RejectsBrokenEscapesAndInvalidUtf8) {
    const std::string cases[] = {
        "%",
        "%4",
        "abc%zz",
        "%g0",
        "%ff",           // not a UTF-8 lead byte
        "%c3",           // truncated sequence
        "%c3%28",        // bad continuation
        "%c0%80",        // overlong
        "%ed%a0%80",     // encoded surrogate
        "%f4%90%80%80",  // above U+10FFFF
    };
    for (const std::string& text : cases) {
        EXPECT_FALSE(UrlUnescape(text)) << text;
    }
}

}  // namespace
}  // namespace openmoto::slot_text
