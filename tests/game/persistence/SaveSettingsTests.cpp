// The save settings read from the game configuration.

#include "engine/log/Log.h"
#include "game/persistence/SaveSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace openmoto {
namespace {

using engine::log::Capture;
using engine::log::Level;

// Fourteen UTF-16 units, one of them outside ASCII. Kept as UTF-8 bytes the same text would be 15
// long, which the size check below would show.
const std::u16string kDefaultKey = u"Tz8&mQ\u00a7r3!Wd@5";

// A fallback yields the same values, so the values alone would not prove that the file was read.
// The empty log does, because the fallback cases below all expect an entry.
TEST(SaveSettingsTest, TheShippedConfigurationHoldsTheDefaults) {
    Capture log;
    SaveSettings settings =
        SaveSettings::Load(std::string(OPENMOTO_CONTENT_DIR) + "/config/game.json");
    EXPECT_EQ(settings.EncryptionKey, kDefaultKey);
    EXPECT_EQ(settings.EncryptionKey.size(), 14u);
    EXPECT_EQ(settings.IterationLimit, 500);
    EXPECT_TRUE(log.Entries().empty());
}

TEST(SaveSettingsTest, ReadsOtherValues) {
    SaveSettings settings = SaveSettings::FromJson(
        R"({"save": {"encryptionKey": "k\u00e9y\u4e2d", "iterationLimit": 7}})");
    EXPECT_EQ(settings.EncryptionKey, u"k\u00e9y\u4e2d");
    EXPECT_EQ(settings.IterationLimit, 7);
}

// One broken configuration and what must survive of it. The flags are separate because a bad value
// must not cost the other one: NoKey falls back for the key but keeps its limit of 9.
struct BadConfigCase {
    std::string Name;
    std::string Json;
    bool KeyKept;    ///< the key is not the default
    bool LimitKept;  ///< the limit is not the default
    // Absent parts give a warning; unparsable text, a wrong type or an unusable value gives an
    // error.
    Level Logged;
    friend void PrintTo(const BadConfigCase& c, std::ostream* out) { *out << c.Name; }
};

class SaveSettingsFallbackTest : public ::testing::TestWithParam<BadConfigCase> {};

TEST_P(SaveSettingsFallbackTest, LogsAndUsesTheDefaultForWhatIsMissingOrInvalid) {
    const BadConfigCase& c = GetParam();
    Capture log;
    SaveSettings settings = SaveSettings::FromJson(c.Json);
    // A kept value has to differ from its default, or this comparison would take it for a
    // fallback.
    EXPECT_EQ(settings.EncryptionKey == kDefaultKey, !c.KeyKept);
    EXPECT_EQ(settings.IterationLimit == 500, !c.LimitKept);
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().front().level, c.Logged);
}

// HugeLimit is 2^32, which would become 0 if cut to 32 bits. The surrogate pair in KeyBeyondU+FFFF
// is one character that needs two UTF-16 units.
INSTANTIATE_TEST_SUITE_P(
    Configs, SaveSettingsFallbackTest,
    ::testing::Values(
        BadConfigCase{"NotJson", "{\"save\": ", false, false, Level::Error},
        BadConfigCase{"NotAnObject", "[1, 2]", false, false, Level::Error},
        BadConfigCase{"NoSaveObject", "{\"audio\": {}}", false, false, Level::Warning},
        BadConfigCase{"NoKey", R"({"save": {"iterationLimit": 9}})", false, true, Level::Warning},
        BadConfigCase{"NoLimit", R"({"save": {"encryptionKey": "abc"}})", true, false,
                      Level::Warning},
        BadConfigCase{"EmptyKey", R"({"save": {"encryptionKey": "", "iterationLimit": 9}})", false,
                      true, Level::Error},
        BadConfigCase{"KeyNotText", R"({"save": {"encryptionKey": 5, "iterationLimit": 9}})", false,
                      true, Level::Error},
        BadConfigCase{"KeyBeyondU+FFFF",
                      R"({"save": {"encryptionKey": "a\ud83d\ude00", "iterationLimit": 9}})", false,
                      true, Level::Error},
        BadConfigCase{"ZeroLimit", R"({"save": {"encryptionKey": "abc", "iterationLimit": 0}})",
                      true, false, Level::Error},
        BadConfigCase{"FractionalLimit",
                      R"({"save": {"encryptionKey": "abc", "iterationLimit": 2.5}})", true, false,
                      Level::Error},
        BadConfigCase{"HugeLimit",
                      R"({"save": {"encryptionKey": "abc", "iterationLimit": 4294967296}})", true,
                      false, Level::Error}),
    [](const auto& param) {
        // GoogleTest names may hold letters, digits and underscores, so KeyBeyondU+FFFF is
        // registered as KeyBeyondUFFFF.
        std::string name = param.param.Name;
        std::erase(name, '+');
        return name;
    });

TEST(SaveSettingsTest, AMissingFileGivesTheDefaults) {
    Capture log;
    SaveSettings settings = SaveSettings::Load("/nonexistent/openmoto/game.json");
    EXPECT_EQ(settings.EncryptionKey, kDefaultKey);
    EXPECT_EQ(settings.IterationLimit, 500);
    EXPECT_TRUE(log.Contains(Level::Error, "Could not read game configuration"));
}

}  // namespace
}  // namespace openmoto
