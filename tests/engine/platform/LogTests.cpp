/*
 * Checks the log by what a Capture records and by what reaches a real file. A Capture sees the
 * messages logged while it is alive, so a test creates it before the calls it inspects. The stderr
 * level and the log file are set by free functions and are not tied to a Capture's scope.
 */
#include "TempDir.h"

#include "engine/log/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace engine::log {
namespace {

using ::testing::ElementsAre;
using ::testing::FieldsAre;
using ::testing::HasSubstr;

TEST(LogTest, CaptureRecordsLevelAndTextOfEveryOverload) {
    Capture capture;
    Info("plain info");
    Warning("plain warning");
    Error("plain error");
    Info("info {} of {}", 1, "three");
    Warning("warning {:.2f}", 2.5);
    Error("error {}", std::string("text"));
    // Without arguments the text is not a format string, so braces stay as written.
    Info("literal {} braces");

    EXPECT_THAT(capture.Entries(), ElementsAre(FieldsAre(Level::Info, "plain info"),
                                               FieldsAre(Level::Warning, "plain warning"),
                                               FieldsAre(Level::Error, "plain error"),
                                               FieldsAre(Level::Info, "info 1 of three"),
                                               FieldsAre(Level::Warning, "warning 2.50"),
                                               FieldsAre(Level::Error, "error text"),
                                               FieldsAre(Level::Info, "literal {} braces")));
}

TEST(LogTest, ContainsMatchesLevelAndSubstring) {
    Capture capture;
    Warning("Could not open file /tmp/x");

    EXPECT_TRUE(capture.Contains(Level::Warning, "open file"));
    EXPECT_TRUE(capture.Contains(Level::Warning, ""));
    EXPECT_FALSE(capture.Contains(Level::Error, "open file"));
    EXPECT_FALSE(capture.Contains(Level::Warning, "close file"));

    capture.Clear();
    EXPECT_TRUE(capture.Entries().empty());
    EXPECT_FALSE(capture.Contains(Level::Warning, "open file"));
}

TEST(LogTest, NestedCapturesEachRecordWhileAlive) {
    Capture outer;
    Info("before");
    {
        // The inner capture takes nothing away from the outer one: "during" has to appear in both,
        // and in the outer list between "before" and "after".
        Capture inner;
        Warning("during");
        EXPECT_THAT(inner.Entries(), ElementsAre(FieldsAre(Level::Warning, "during")));
    }
    Error("after");

    EXPECT_THAT(outer.Entries(),
                ElementsAre(FieldsAre(Level::Info, "before"), FieldsAre(Level::Warning, "during"),
                            FieldsAre(Level::Error, "after")));
}

TEST(LogTest, QuietStderrStillCaptures) {
    // No scope object restores this level, so Info is set again by hand, after the message has
    // been logged with stderr off.
    SetStderrLevel(Level::Off);
    Capture capture;
    Error("hidden from stderr");
    SetStderrLevel(Level::Info);

    EXPECT_TRUE(capture.Contains(Level::Error, "hidden from stderr"));
}

TEST(LogTest, OpenFileWritesLaterMessagesAndReportsFailure) {
    test::TempDir dir;
    // The logs folder does not exist in the fresh temp folder, so OpenFile has to create it.
    const std::filesystem::path file = dir.Path() / "logs" / "game.log";
    ASSERT_TRUE(OpenFile(file));
    Warning("to the file {}", 42);

    // The log has not been closed here, so the message must already be in the file when Warning
    // returns.
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_THAT(text.str(), HasSubstr("to the file 42"));

    Capture capture;
    // A folder cannot be opened as a file for writing, which makes this a dependable failure.
    EXPECT_FALSE(OpenFile(dir.Path()));
    EXPECT_TRUE(capture.Contains(Level::Warning, dir.Path().string()));

    // The earlier file stays the log's file after a failed open.
    Info("still logging");
    std::ifstream again(file);
    std::stringstream after;
    after << again.rdbuf();
    EXPECT_THAT(after.str(), HasSubstr("still logging"));
}

}  // namespace
}  // namespace engine::log
