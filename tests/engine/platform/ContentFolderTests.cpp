/*
 * Checks which folders are proposed for content from the program's path, and that a folder named
 * outright is accepted only if the marker file is in it.
 */
#include "TempDir.h"

#include "engine/log/Log.h"
#include "engine/platform/ContentFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace engine::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

void MakeContent(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "config");
    // An ofstream creates the file but not its parent directory, hence the directory made first.
    std::ofstream(folder / ContentFolder::kMarker) << "{}";
}

TEST(ContentFolderTest, LooksBesideTheProgramThenInTheInstalledPrefix) {
    // The program's name is dropped to give bin, and one level further up gives the prefix that
    // share/openmoto/content is appended to.
    EXPECT_THAT(ContentFolder::Candidates("/opt/game/bin/openmoto"),
                ElementsAre("/opt/game/bin/content", "/opt/game/share/openmoto/content"));
    EXPECT_TRUE(ContentFolder::Candidates({}).empty());
}

TEST(ContentFolderTest, ANamedFolderIsTakenOnlyWhenItHoldsContent) {
    test::TempDir temp;
    const std::filesystem::path good = temp.Path() / "good";
    MakeContent(good);
    EXPECT_THAT(ContentFolder::Locate(good), Optional(good));

    log::Capture capture;
    // A wrong folder is an error of the player's, not a reason to look elsewhere.
    EXPECT_EQ(ContentFolder::Locate(temp.Path() / "missing"), std::nullopt);
    // This folder exists but only its child holds the marker.
    EXPECT_EQ(ContentFolder::Locate(temp.Path()), std::nullopt);
    EXPECT_EQ(capture.Entries().size(), 2u);
    EXPECT_TRUE(capture.Contains(log::Level::Error, "has no config/game.json"));
}

}  // namespace
}  // namespace engine::platform
