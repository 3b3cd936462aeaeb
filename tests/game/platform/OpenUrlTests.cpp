#include "../../engine/platform/TempDir.h"

#include "engine/log/Log.h"
#include "game/platform/OpenUrl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace openmoto {
namespace {

struct UrlCase {
    // Becomes part of the test's name, so it must be unique and hold letters, digits and
    // underscores.
    const char* name;
    std::string url;
    bool accepted;
};

void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << c.name;
}

class UrlAcceptance : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlAcceptance, ChecksAndRecordsOnlyWhatIsAccepted) {
    const UrlCase& c = GetParam();
    // CheckUrl returns the reason for a refusal and an empty string for a good link; a mismatch
    // prints that reason.
    EXPECT_EQ(CheckUrl(c.url).empty(), c.accepted) << CheckUrl(c.url);

    engine::log::Capture log;
    UrlOpener opener(UrlOpener::Mode::Record);
    EXPECT_EQ(opener.OpenUrl(c.url), c.accepted);
    if (c.accepted) {
        ASSERT_EQ(opener.GetRecordedUrls().size(), 1u);
        // The link is recorded as given: an upper-case scheme or host is not rewritten.
        EXPECT_EQ(opener.GetRecordedUrls()[0], c.url);
        EXPECT_EQ(opener.GetRefusedCount(), 0);
    } else {
        EXPECT_TRUE(opener.GetRecordedUrls().empty());
        EXPECT_EQ(opener.GetRefusedCount(), 1);
        EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "Refused to open the link"));
        // A hostile link must not reach the log with its control characters.
        for (const auto& entry : log.Entries()) {
            // Read as unsigned, because a UTF-8 byte above 0x7F would be negative where char is
            // signed and would fail the comparison with 0x20.
            for (unsigned char ch : entry.message) {
                EXPECT_TRUE(ch >= 0x20 && ch != 0x7f) << "control character in the log";
            }
        }
    }
}

// The accepted links show what must keep working, and the refused ones mostly break one rule each.
// In "nul" the explicit length of 21 covers the 20 characters of the address and the zero byte;
// without it the string would stop before the zero and be a valid link. "port_too_big" exceeds
// 65535, and in "user_info" the host is what follows the "@". "too_long" comes to 2120 characters.
const UrlCase kUrlCases[] = {
    {"store_page", "https://play.google.com/store/apps/details?id=io.github.openmoto", true},
    {"plain_http", "http://example.com", true},
    {"upper_case_scheme_port_fragment", "HTTPS://Example.COM:8080/a/b?c=d&e=f#top", true},
    {"ipv6_host", "http://[::1]:8080/", true},
    {"encoded_path", "https://example.com/%E4%BD%A0%20x", true},
    {"mailto", "mailto:someone@example.com", true},
    {"mailto_with_fields", "mailto:a.b@example.com?subject=Hi%20there&body=x", true},
    {"empty", "", false},
    {"javascript", "javascript:alert(1)", false},
    {"file", "file:///etc/passwd", false},
    {"data", "data:text/html,<script>", false},
    {"intent", "intent://scan/#Intent;scheme=zxing;end", false},
    {"no_scheme", "example.com/page", false},
    {"leading_dash", "-https://example.com", false},
    {"no_slashes", "https:example.com", false},
    {"no_host", "https:///path", false},
    {"space", "https://exa mple.com", false},
    {"newline", "https://example.com/\nrm", false},
    {"escape_sequence", "https://example.com/\x1b[31mred", false},
    {"nul", std::string("https://example.com/\0x", 21), false},
    {"delete", "https://example.com/\x7f", false},
    {"non_ascii_host", "https://\xe4\xbe\x8b\xe5\xad\x90.cn/", false},
    {"user_info", "https://play.google.com@evil.example/", false},
    {"port_too_big", "https://example.com:99999/", false},
    {"empty_port", "https://example.com:/", false},
    {"port_not_number", "https://example.com:80a/", false},
    {"label_dash", "https://-bad.example.com/", false},
    {"empty_label", "https://example..com/", false},
    {"quote", "https://example.com/\"x\"", false},
    {"pipe", "https://example.com/|x", false},
    {"backslash", "https://example.com\\@evil.example", false},
    {"backtick", "https://example.com/`id`", false},
    {"angle_brackets", "https://example.com/<script>", false},
    {"bad_escape", "https://example.com/%zz", false},
    {"short_escape", "https://example.com/%4", false},
    {"two_fragments", "https://example.com/#a#b", false},
    {"mailto_empty", "mailto:", false},
    {"mailto_no_at", "mailto:nobody", false},
    {"mailto_header_injection", "mailto:a@example.com\r\nBcc:b@example.com", false},
    {"too_long", "https://example.com/" + std::string(2100, 'a'), false},
};

INSTANTIATE_TEST_SUITE_P(Links, UrlAcceptance, testing::ValuesIn(kUrlCases),
                         [](const testing::TestParamInfo<UrlCase>& param) {
                             return std::string(param.param.name);
                         });

/// Puts a stand-in `xdg-open` first on PATH that writes its arguments, one per line, to a
/// file, so that the test sees exactly what the opener was given.
class SystemOpener : public testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        // Copied, because a later setenv may invalidate the pointer that getenv returned.
        mOldPath = path != nullptr ? path : "";
        mLogFile = mTemp.Path() / "args.txt";
        const std::filesystem::path script = mTemp.Path() / "xdg-open";
        std::ofstream out(script);
        // The "%s" format prints an argument as it stands, without reading escapes in it. ">>"
        // appends, so a second start would add lines instead of replacing the first ones.
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
            << mLogFile.string() << "'\n";
        // Closed before use: the text must be on disk, and Linux refuses to execute a file that is
        // still open for writing.
        out.close();
        // A file made by ofstream has no execute permission.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // The temporary directory comes first, so it wins over an installed xdg-open.
        setenv("PATH", (mTemp.Path().string() + ":" + mOldPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", mOldPath.c_str(), 1); }

    std::string Arguments() const {
        std::ifstream in(mLogFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    engine::test::TempDir mTemp;
    std::filesystem::path mLogFile;
    std::string mOldPath;
};

TEST_F(SystemOpener, PassesTheLinkAsOneArgumentWithoutAShell) {
    // Shell syntax that is still a valid link: with a shell it would create the file.
    const std::filesystem::path marker = mTemp.Path() / "pwned";
    // The semicolon and the quotes are legal in a link, but a shell would end the command at the
    // semicolon and run touch.
    const std::string url = "https://example.com/a;touch'" + marker.string() + "'";
    // Without this check a refused link would make the test meaningless, since nothing would be
    // started.
    ASSERT_EQ(CheckUrl(url), "");
    UrlOpener opener(UrlOpener::Mode::System);
    ASSERT_TRUE(opener.OpenUrl(url));
    opener.WaitForOpeners();
    // A link split into several arguments would come out on several lines.
    EXPECT_EQ(Arguments(), url + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(SystemOpener, StartsNothingForARefusedLink) {
    UrlOpener opener(UrlOpener::Mode::System);
    EXPECT_FALSE(opener.OpenUrl("file:///etc/passwd"));
    opener.WaitForOpeners();
    // The script's redirection creates the file even without arguments, so its absence shows that
    // the script did not run.
    EXPECT_FALSE(std::filesystem::exists(mLogFile));
}

TEST(SystemOpenerMissing, ReportsAnOpenerThatCannotStart) {
    const char* path = std::getenv("PATH");
    const std::string oldPath = path != nullptr ? path : "";
    engine::test::TempDir empty;
    // PATH now names just an empty directory, so no xdg-open can be found.
    setenv("PATH", empty.Path().c_str(), 1);
    engine::log::Capture log;
    UrlOpener opener(UrlOpener::Mode::System);
    // The failed start is reported by the call itself, not later by a wait. EXPECT lets the test
    // go on after a failure, so PATH is still restored below.
    EXPECT_FALSE(opener.OpenUrl("https://example.com/"));
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "Could not start xdg-open"));
}

}  // namespace
}  // namespace openmoto
