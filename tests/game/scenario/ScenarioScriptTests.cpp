/*
 * These tests pin down how script text becomes commands. A table feeds single lines through the
 * parser and compares the kind, words and numbers of the one command that results; two further
 * tests cover line numbering and bad input. Parsing is all or nothing: the first bad line yields
 * an error with its line number and an empty command list. The tests stop at the parsed form and
 * run no command.
 */
#include "game/scenario/ScenarioScript.h"

#include <gtest/gtest.h>

namespace openmoto {
namespace {

using Kind = ScenarioCommand::Kind;

// One line and the command expected from it. Text and numbers land in separate lists, so
// "controller axis 1 leftx 0.75" gives words {leftx} and numbers {1, 0.75}, and their relative
// places in the line are lost.
struct LineCase {
    const char* line;
    Kind kind;
    std::vector<std::string> words;
    std::vector<double> numbers;
};

// GoogleTest finds this function through the argument's namespace, so it must stay in the same one
// as LineCase; failures then name the script line instead of dumping raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

class ScenarioLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ScenarioLineTest, ReadsCommand) {
    const LineCase& c = GetParam();
    const ScenarioParse parse = ParseScenario(c.line);
    ASSERT_TRUE(parse.Ok()) << parse.error;
    // A fatal check, because the lines below index the first command and an empty list would be
    // read out of bounds.
    ASSERT_EQ(parse.commands.size(), 1u);
    EXPECT_EQ(parse.commands[0].kind, c.kind);
    EXPECT_EQ(parse.commands[0].words, c.words);
    // Doubles are compared exactly, which works because the numbers in the table, such as 0.75 or
    // 2147483647, have an exact double form. A value like 0.1 would rest on both sides rounding
    // alike.
    EXPECT_EQ(parse.commands[0].numbers, c.numbers);
}

// Arguments of set and call stay words even when they look numeric, so 479.5 is expected as text.
// The order of words is not always that of the line: the optional "sdl" comes after the
// controller's name, leaving the name at index 0 in both forms. The trailing carriage return on
// "quit" covers scripts with Windows line endings.
INSTANTIATE_TEST_SUITE_P(
    Commands, ScenarioLineTest,
    ::testing::Values(
        LineCase{"wait 12", Kind::WaitFrames, {}, {12}},
        LineCase{"wait 2147483647", Kind::WaitFrames, {}, {2147483647}},
        LineCase{"wait 2.5s", Kind::WaitGameSeconds, {}, {2.5}},
        LineCase{"wait 3s real", Kind::WaitRealSeconds, {}, {3}},
        LineCase{"press ToggleSound", Kind::Press, {"ToggleSound"}, {}},
        LineCase{"press path \"UI Root/Menu/Play Button\"",
                 Kind::PressPath,
                 {"UI Root/Menu/Play Button"},
                 {}},
        LineCase{"axis Horizontal -0.5", Kind::SetAxis, {"Horizontal"}, {-0.5}},
        LineCase{"key down escape", Kind::KeyDown, {"escape"}, {}},
        LineCase{"key up w", Kind::KeyUp, {"w"}, {}},
        LineCase{"controller connect \"Xbox 360 Controller\"",
                 Kind::ControllerConnect,
                 {"Xbox 360 Controller"},
                 {}},
        LineCase{"controller connect sdl \"PLAYSTATION(R)3 Controller\"",
                 Kind::ControllerConnect,
                 {"PLAYSTATION(R)3 Controller", "sdl"},
                 {}},
        LineCase{"controller disconnect 0", Kind::ControllerDisconnect, {}, {0}},
        LineCase{"controller axis 1 leftx 0.75", Kind::ControllerAxis, {"leftx"}, {1, 0.75}},
        LineCase{"controller button 0 a down", Kind::ControllerButton, {"a", "down"}, {0}},
        LineCase{"touch down 2 100 200.5", Kind::TouchDown, {}, {2, 100, 200.5}},
        LineCase{"touch move 2 110 200", Kind::TouchMove, {}, {2, 110, 200}},
        LineCase{"touch up 2", Kind::TouchUp, {}, {2}},
        LineCase{"tilt 0.5 0 -1", Kind::Tilt, {}, {0.5, 0, -1}},
        LineCase{"set PlayerAnalytics.TotalIngamePlayTime 479.5",
                 Kind::Set,
                 {"PlayerAnalytics.TotalIngamePlayTime", "479.5"},
                 {}},
        LineCase{"call MessagePopupManager.ShowMessage \"标题\" \"正文\" yes=A",
                 Kind::Call,
                 {"MessagePopupManager.ShowMessage", "标题", "正文", "yes=A"},
                 {}},
        LineCase{"call GameManager.TogglePausedState",
                 Kind::Call,
                 {"GameManager.TogglePausedState"},
                 {}},
        LineCase{"watch GetMenuNavigation", Kind::Watch, {"GetMenuNavigation"}, {}},
        LineCase{"  dump  ", Kind::Dump, {}, {}},
        LineCase{"screenshot out/menu.png", Kind::Screenshot, {"out/menu.png"}, {}},
        LineCase{"quit\r", Kind::Quit, {}, {}}));

TEST(ScenarioScript, SkipsBlankLinesAndCommentsAndKeepsLineNumbers) {
    const ScenarioParse parse = ParseScenario("# start\n\nwait 1\n  # indented comment\ndump\n");
    ASSERT_TRUE(parse.Ok()) << parse.error;
    ASSERT_EQ(parse.commands.size(), 2u);
    EXPECT_EQ(parse.commands[0].line, 3);
    EXPECT_EQ(parse.commands[1].line, 5);
}

TEST(ScenarioScript, FirstBadLineStopsEverything) {
    struct Bad {
        const char* script;
        // Only the start of the message, so the rest of a usage text can change without touching
        // the table.
        const char* expected;
    };
    // For wait, a whole number outside the range is told apart from a malformed one: -1 is out of
    // range, while 1.5 without the "s" gets the usage text. "nans" looks like a duration with its
    // suffix, but "nan" must not pass as a number.
    const Bad cases[] = {
        {"wait 1\nfly away\ndump", "line 2: unknown command 'fly'"},
        {"wait -1", "line 1: wait: '-1' is out of range"},
        {"wait 1.5", "line 1: usage: wait"},
        {"wait 2s later", "line 1: usage: wait"},
        {"wait nans", "line 1: usage: wait"},
        {"axis Horizontal", "line 1: usage: axis"},
        {"axis Horizontal fast", "line 1: usage: axis"},
        {"key press w", "line 1: usage: key"},
        {"touch down 1 2", "line 1: usage: touch"},
        {"controller button 0 a pressed", "line 1: usage: controller"},
        {"dump now", "line 1: usage: dump"},
        {"screenshot", "line 1: usage: screenshot"},
        {"controller connect usb \"Pad\"", "line 1: usage: controller"},
        {"tilt 1 2", "line 1: usage: tilt"},
        // Levels are entered for real now; the old stand-in is gone.
        {"ingame on", "line 1: unknown command 'ingame'"},
        {"set TotalPlayTime 3", "line 1: usage: set"},
        {"call Pause", "line 1: usage: call"},
        {"watch", "line 1: usage: watch"},
        // A quote left open would swallow the rest of the line into one name.
        {"controller connect \"Xbox 360", "line 1: unterminated quote"},
        {"press path \"UI/Screen", "line 1: unterminated quote"},
        // Past the range of a frame count, not a wait of no frames.
        {"wait 99999999999999999999", "line 1: wait: '99999999999999999999' is out of range"},
        {"wait 2147483648", "line 1: wait: '2147483648' is out of range"},
    };
    for (const Bad& c : cases) {
        const ScenarioParse parse = ParseScenario(c.script);
        EXPECT_FALSE(parse.Ok()) << c.script;
        // The first case has a valid "wait 1" ahead of its bad line, so this also proves that
        // commands already read are dropped.
        EXPECT_TRUE(parse.commands.empty()) << c.script;
        // Position 0 restricts the backwards search to the very start of the error.
        EXPECT_EQ(parse.error.rfind(c.expected, 0), 0u) << c.script << " gave " << parse.error;
    }
}

}  // namespace
}  // namespace openmoto
