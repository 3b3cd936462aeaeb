/*
 * Exercises a folder of named byte files against a real temporary directory: round trips,
 * replacement, deletion, missing files, and names or directories that must be refused. Outcomes
 * are checked three ways: by the returned value, by listing the directory on disk, and by the log
 * entries captured while the calls run. A missing file is a quiet, normal result, while a refused
 * one is logged as an error. The last test needs no folder and instead changes environment
 * variables of the whole process, putting them back at the end.
 */
#include "TempDir.h"

#include "engine/log/Log.h"
#include "engine/platform/DataFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace engine::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Optional;

std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Hidden files are listed too, so a leftover temporary file would show up whatever its name. The
// iteration order is unspecified, which does not matter while the callers expect at most one
// entry.
std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class DataFolderTest : public ::testing::Test {
protected:
    // Must stay declared before mFolder, which is built from its path and has to be destroyed
    // first. The data subfolder does not exist beforehand, so constructing mFolder has to create
    // it.
    test::TempDir mTemp;
    DataFolder mFolder{mTemp.Path() / "data"};
};

TEST_F(DataFolderTest, CreatesMissingRoot) {
    EXPECT_TRUE(std::filesystem::is_directory(mFolder.Root()));
    DataFolder nested(mTemp.Path() / "a" / "b" / "c");
    EXPECT_TRUE(std::filesystem::is_directory(nested.Root()));
}

TEST_F(DataFolderTest, WriteReplacesWholeContentAndLeavesNoTemporaryFiles) {
    // The longer text goes first so that overwriting in place without truncating would leave its
    // tail behind the short one.
    ASSERT_TRUE(mFolder.WriteAllBytes("IAS_3.png", Bytes("a much longer first version")));
    ASSERT_TRUE(mFolder.WriteAllBytes("IAS_3.png", Bytes("short")));

    EXPECT_THAT(mFolder.ReadAllBytes("IAS_3.png"), Optional(Bytes("short")));
    EXPECT_TRUE(mFolder.Exists("IAS_3.png"));
    EXPECT_EQ(mFolder.PathOf("IAS_3.png"), mFolder.Root() / "IAS_3.png");
    EXPECT_THAT(Listing(mFolder.Root()), ElementsAre("IAS_3.png"));
}

TEST_F(DataFolderTest, EmptyFileIsNotMissing) {
    ASSERT_TRUE(mFolder.WriteAllBytes("empty", {}));
    // An optional holding no bytes, as opposed to the nullopt that a missing file gives.
    EXPECT_THAT(mFolder.ReadAllBytes("empty"), Optional(IsEmpty()));
}

TEST_F(DataFolderTest, MissingFileReadsAsNulloptWithoutLogging) {
    log::Capture capture;
    EXPECT_EQ(mFolder.ReadAllBytes("never-written.json"), std::nullopt);
    EXPECT_FALSE(mFolder.Exists("never-written.json"));
    // Deleting what is not there counts as success; a rejected name, by contrast, returns false.
    EXPECT_TRUE(mFolder.Delete("never-written.json"));
    EXPECT_THAT(capture.Entries(), IsEmpty());
}

TEST_F(DataFolderTest, DeleteRemovesFile) {
    ASSERT_TRUE(mFolder.WriteAllBytes("cache.json", Bytes("{}")));
    EXPECT_TRUE(mFolder.Delete("cache.json"));
    EXPECT_FALSE(mFolder.Exists("cache.json"));
}

TEST_F(DataFolderTest, DirectoryIsNeitherReadNorOverwritten) {
    std::filesystem::create_directory(mFolder.Root() / "sub");
    // Gives sub some content, so the check after the failed write can tell that the directory was
    // left alone rather than replaced.
    std::filesystem::create_directory(mFolder.Root() / "sub" / "inner");
    log::Capture capture;

    EXPECT_FALSE(mFolder.Exists("sub"));
    EXPECT_EQ(mFolder.ReadAllBytes("sub"), std::nullopt);
    EXPECT_FALSE(mFolder.WriteAllBytes("sub", Bytes("x")));

    EXPECT_TRUE(capture.Contains(log::Level::Error, "not a regular file"));
    EXPECT_TRUE(capture.Contains(log::Level::Error, "previous content is kept"));
    EXPECT_TRUE(std::filesystem::is_directory(mFolder.Root() / "sub" / "inner"));
    EXPECT_THAT(Listing(mFolder.Root()), ElementsAre("sub"));
}

TEST_F(DataFolderTest, AcceptsPlainNames) {
    // The 255-byte name is the longest accepted; the next test rejects 256.
    const std::string names[] = {"IAS_12.jpg", ".hidden", "with space", "ünïcödé-名前.json",
                                 std::string(255, 'n')};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(DataFolder::IsValidName(name));
        ASSERT_TRUE(mFolder.WriteAllBytes(name, Bytes(name)));
        EXPECT_THAT(mFolder.ReadAllBytes(name), Optional(Bytes(name)));
    }
}

TEST_F(DataFolderTest, RejectsHostileNamesEverywhereAndTouchesNothing) {
    // A file outside the folder that an escaping name could reach.
    ASSERT_TRUE(DataFolder(mTemp.Path()).WriteAllBytes("victim", Bytes("keep")));
    // The name with an embedded null passes its length explicitly, since construction from a plain
    // literal would stop at "nul", leaving an ordinary name.
    const std::string hostile[] = {
        "",
        ".",
        "..",
        "...",
        "../victim",
        "..\\victim",
        "sub/file",
        "/etc/passwd",
        "back\\slash",
        std::string("nul\0byte", 8),
        "tab\tname",
        "line\nbreak",
        "escape\x1b[31m",
        "delete\x7f",
        std::string(256, 'n'),
    };
    for (const std::string& name : hostile) {
        SCOPED_TRACE(::testing::PrintToString(name));
        EXPECT_FALSE(DataFolder::IsValidName(name));

        // A fresh capture for each name, started after IsValidName, so only the five calls below
        // are counted, one entry each.
        log::Capture capture;
        EXPECT_FALSE(mFolder.WriteAllBytes(name, Bytes("evil")));
        EXPECT_EQ(mFolder.ReadAllBytes(name), std::nullopt);
        EXPECT_FALSE(mFolder.Exists(name));
        EXPECT_FALSE(mFolder.Delete(name));
        EXPECT_EQ(mFolder.PathOf(name), std::filesystem::path());
        ASSERT_EQ(capture.Entries().size(), 5u);
        for (const log::Capture::Entry& entry : capture.Entries()) {
            EXPECT_EQ(entry.level, log::Level::Error);
            EXPECT_THAT(entry.message, ::testing::HasSubstr("Rejected data file name"));
            // Control bytes are escaped so a name cannot forge log lines.
            EXPECT_EQ(entry.message.find_first_of("\n\t\x1b\x7f"), std::string::npos);
        }
    }
    EXPECT_THAT(Listing(mFolder.Root()), IsEmpty());
    // The root is the data folder directly inside the temporary one, so "../victim" would resolve
    // to exactly this file.
    EXPECT_THAT(DataFolder(mTemp.Path()).ReadAllBytes("victim"), Optional(Bytes("keep")));
}

TEST(DataFolderDefaultRootTest, FollowsXdgDataHomeThenHome) {
    struct Case {
        const char* xdgDataHome;  // nullptr: unset
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/xdg/data", "/home/rider", "/xdg/data/openmoto"},
        {nullptr, "/home/rider", "/home/rider/.local/share/openmoto"},
        {"", "/home/rider", "/home/rider/.local/share/openmoto"},
        // Relative values are not trusted.
        {"relative/data", "/home/rider", "/home/rider/.local/share/openmoto"},
    };

    // Copies the value, because a later setenv may invalidate the pointer from getenv. Nullopt
    // keeps an unset variable distinct from an empty one.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& value) {
        // Tests whether a value was saved, not whether it is empty, so a variable that was set but
        // empty is restored as such.
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    };
    const std::optional<std::string> xdg = saved("XDG_DATA_HOME");
    const std::optional<std::string> home = saved("HOME");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        c.xdgDataHome != nullptr ? setenv("XDG_DATA_HOME", c.xdgDataHome, 1)
                                 : unsetenv("XDG_DATA_HOME");
        setenv("HOME", c.home, 1);
        // A failed EXPECT lets the loop run on to the restores below; an ASSERT would return early
        // and leave the altered environment to later tests.
        EXPECT_EQ(DataFolder::DefaultRoot(), std::filesystem::path(c.expected));
    }
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}

}  // namespace
}  // namespace engine::platform
