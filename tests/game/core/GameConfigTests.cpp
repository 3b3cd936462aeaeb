/*
 * Checks how the game's configuration is read from text and from disk, above all the store host
 * and package that the rating link is made of. Table rows feed small JSON texts to the parser and
 * compare the values and the log; a value that is refused is replaced by its default and reported.
 * Two further tests load the shipped file and a path that does not exist.
 */
#include "engine/log/Log.h"
#include "game/core/GameConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace openmoto {
namespace {

struct ConfigCase {
    const char* name;
    const char* json;
    const char* host;
    const char* packageId;
    const char* logged;  ///< part of a warning or error, or empty for none
};

// GoogleTest finds this overload by argument lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) {
    *os << c.name;
}

class StoreConfig : public testing::TestWithParam<ConfigCase> {};

TEST_P(StoreConfig, ReadsTheStorePageOrKeepsTheDefaults) {
    const ConfigCase& c = GetParam();
    engine::log::Capture log;
    const GameConfig config = GameConfig::FromJson(c.json);
    EXPECT_EQ(config.StoreHost, c.host);
    EXPECT_EQ(config.PackageId, c.packageId);
    if (std::string(c.logged).empty()) {
        // A row that expects no message still allows messages about other sections; just those
        // that mention the store fail it.
        for (const auto& entry : log.Entries()) {
            EXPECT_EQ(entry.message.find("store"), std::string::npos) << entry.message;
        }
    } else {
        // The level is left open: a refused value and an unreadable text need not be logged at the
        // same one.
        EXPECT_TRUE(log.Contains(engine::log::Level::Warning, c.logged) ||
                    log.Contains(engine::log::Level::Error, c.logged));
    }
}

// The host rows refuse a path, a user part and a number; the package rows refuse a query
// character, an empty part and a part that begins with a digit. Both values end up in a web
// address, where such characters would change its meaning.
const ConfigCase kConfigCases[] = {
    {"Both", R"({"store": {"host": "store.example.org", "packageId": "org.example.moto"}})",
     "store.example.org", "org.example.moto", ""},
    {"NoStoreObject", R"({"save": {}})", "play.google.com", "io.github.openmoto", "\"store\""},
    {"HostWithPath", R"({"store": {"host": "evil.example/x?id="}})", "play.google.com",
     "io.github.openmoto", "store.host"},
    {"HostWithUser", R"({"store": {"host": "a@evil.example"}})", "play.google.com",
     "io.github.openmoto", "store.host"},
    {"HostNotText", R"({"store": {"host": 5}})", "play.google.com", "io.github.openmoto",
     "store.host"},
    {"PackageWithQuery", R"({"store": {"packageId": "a.b&x=1"}})", "play.google.com",
     "io.github.openmoto", "store.packageId"},
    {"PackageEmptyPart", R"({"store": {"packageId": "org..moto"}})", "play.google.com",
     "io.github.openmoto", "store.packageId"},
    {"PackageDigitFirst", R"({"store": {"packageId": "org.1moto"}})", "play.google.com",
     "io.github.openmoto", "store.packageId"},
    {"NotJson", "{", "play.google.com", "io.github.openmoto", "not a JSON object"},
};

INSTANTIATE_TEST_SUITE_P(Files, StoreConfig, testing::ValuesIn(kConfigCases),
                         [](const testing::TestParamInfo<ConfigCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(GameConfigFile, TheShippedConfigurationLoads) {
    engine::log::Capture log;
    // The directory is a macro joined to the path by the compiler, so the build has to define it
    // as a string literal.
    const GameConfig config = GameConfig::Load(OPENMOTO_CONTENT_DIR "/config/game.json");
    // The shipped values are not pinned, so they can be edited without touching this test.
    EXPECT_FALSE(config.StoreHost.empty());
    EXPECT_FALSE(config.PackageId.empty());
    EXPECT_FALSE(log.Contains(engine::log::Level::Error, ""));
}

// An unreadable file is logged as an error, yet the caller still gets a usable configuration.
TEST(GameConfigFile, AMissingFileGivesTheDefaults) {
    engine::log::Capture log;
    const GameConfig config = GameConfig::Load("/nonexistent/game.json");
    EXPECT_EQ(config.StoreHost, "play.google.com");
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "Could not read game configuration"));
}

}  // namespace
}  // namespace openmoto
