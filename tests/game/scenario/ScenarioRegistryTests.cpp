/*
 * These tests drive the scenario registry from script text to visible effect: a script is parsed
 * against a registry, the resulting commands go to a runner on a bare scene, and frames are
 * stepped until the runner finishes or fails. Each test registers its own sections, calls,
 * commands or fields as lambdas first, because parsing already looks names and argument types up
 * in the registry. Problems travel as strings, and an empty string means success, both for values
 * being read and for actions being run. The checks therefore compare exact wording as well as
 * effects, and tell problems found while parsing from those found while running.
 */
#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "game/scenario/ScenarioRegistry.h"
#include "game/scenario/ScenarioRunner.h"
#include "game/scenario/ScenarioScript.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;

TEST(ScenarioValueType, ReadsWordsOrSaysWhatIsWrong) {
    enum class Colour { Red = 3 };
    const auto parseColour = [](std::string_view word) -> std::optional<Colour> {
        return word == "Red" ? std::optional(Colour::Red) : std::nullopt;
    };
    // Both limits belong to the range: the table accepts -2147483648 and refuses 2147483648, one
    // past the upper limit.
    const ScenarioValueType int32 =
        ScenarioValueType::Whole(std::numeric_limits<int32_t>::min(), 2147483647);
    struct Case {
        ScenarioValueType type;
        const char* word;
        // Holds just the start of the wanted message, so a longer explanation after it does not
        // fail the case.
        const char* problem;  ///< empty: read
    };
    const Case cases[] = {
        {ScenarioValueType::Bool(), "true", ""},
        {ScenarioValueType::Bool(), "yes", "'yes' is not true or false"},
        {ScenarioValueType::Number(), "-0.5", ""},
        {ScenarioValueType::Number(), "nan", "'nan' is not a number"},
        {ScenarioValueType::Number(), "1e39", "'1e39' is out of range for a number"},
        {int32, "16777217", ""},
        {int32, "+7", ""},
        {int32, "-2147483648", ""},
        {int32, "2147483648", "'2147483648' is out of range (-2147483648 to 2147483647)"},
        {int32, "99999999999999999999", "'99999999999999999999' is out of range"},
        {int32, "1.0", "'1.0' is not a whole number"},
        {int32, "1e3", "'1e3' is not a whole number"},
        {int32, "+-1", "'+-1' is not a whole number"},
        {int32, "", "'' is not a whole number"},
        {ScenarioValueType::Choice<Colour>("colour", "a colour (Red)", parseColour), "Red", ""},
        {ScenarioValueType::Choice<Colour>("colour", "a colour (Red)", parseColour), "Blue",
         "'Blue' is not a colour (Red)"},
    };
    for (const Case& c : cases) {
        ScenarioValue value;
        const std::string problem = c.type.Read(c.word, value);
        // The message is cut to the length of the expected text before comparing. An empty
        // expectation would thus match any message, which is why the emptiness of both is compared
        // as well.
        EXPECT_EQ(problem.substr(0, std::string(c.problem).size()), c.problem)
            << c.type.Usage() << " '" << c.word << "' gave " << problem;
        EXPECT_EQ(problem.empty(), std::string(c.problem).empty()) << c.word;
    }
    ScenarioValue value;
    ASSERT_EQ(int32.Read("16777217", value), "");
    // 16777217 is 2^24 + 1, the first whole number a 32-bit float cannot hold; a detour through
    // float would give 16777216 here.
    EXPECT_EQ(value.Whole, 16777217);
}

/// A registry of its own with a runner on a bare scene, dump lines captured.
class ScenarioRegistryTest : public testing::Test {
protected:
    /// Runs the script to its end; the first problem, or empty.
    std::string Run(std::string_view script) {
        // The registry used for parsing is also the one handed to the runner, so names resolve
        // alike in both stages. A parse problem returns before a runner exists, so no command can
        // have had an effect by then.
        ScenarioParse parse = ParseScenario(script, registry);
        if (!parse.Ok()) {
            return parse.error;
        }
        ScenarioRunner runner({.Scene = &scene, .Out = &out, .Registry = &registry},
                              std::move(parse.commands));
        // Asked before the first Advance, so a script the runner refuses at the outset is reported
        // without running a frame.
        if (!runner.CheckError().empty()) {
            return runner.CheckError();
        }
        // The cap turns a script that never ends into a readable failure instead of a hang.
        // Scripts passed to Run must end within 100 calls to Advance.
        for (int frame = 0; frame < 100; ++frame) {
            switch (runner.Advance()) {
                case ScenarioRunner::Status::Failed:
                    return runner.GetError();
                case ScenarioRunner::Status::Finished:
                    return {};
                case ScenarioRunner::Status::Running:
                    // The clock moves only here, by 0.02 for each unfinished pass, and before
                    // RunFrame so that the frame sees the new time.
                    clock.Advance(0.02);
                    scene.RunFrame();
                    break;
            }
        }
        return "the script did not end";
    }

    std::vector<std::string> DumpKeys() const {
        std::vector<std::string> keys;
        // The whole captured output is parsed as one JSON value, so the script must have dumped
        // exactly once: empty output or a second line makes the parse throw. The ordered JSON type
        // keeps the keys as they were written; a plain nlohmann::json would sort them and hide a
        // wrong order.
        const Json line = Json::parse(out.str());
        for (const auto& [key, value] : line.items()) {
            keys.push_back(key);
        }
        return keys;
    }

    // Declared before the scene, which takes its address, so the clock is built first and
    // destroyed last.
    engine::ManualClock clock;
    engine::Scene scene{&clock};
    ScenarioRegistry registry;
    std::ostringstream out;
};

TEST_F(ScenarioRegistryTest, DumpSectionsFollowTheirOrderNotTheOrderOfRegistration) {
    const auto constant = [](int value) {
        // The value is captured by copy because the reader runs during the dump, long after this
        // outer lambda has returned.
        return [value](engine::Scene&) -> std::optional<Json> { return value; };
    };
    registry.AddDumpSection("late", 900, constant(3));
    // Order 50 would put this section ahead of the others if its empty result were written, so a
    // stray key would show up in the comparison.
    registry.AddDumpSection("absent", 50, [](engine::Scene&) { return std::optional<Json>(); });
    registry.AddDumpSection("early", 100, constant(1));
    registry.AddDumpSection("alsoEarly", 100, constant(2));
    ASSERT_EQ(Run("dump"), "");
    const std::vector<std::string> expected = {
        "line", "frame", "time", "realTime", "timeScale", "roots",
        // Ties go by key; a section that reads nothing is left out.
        "alsoEarly", "early", "late", "scripted"};
    EXPECT_EQ(DumpKeys(), expected);
}

TEST_F(ScenarioRegistryTest, CallsReadTheirArgumentsBeforeTheScriptRuns) {
    // The callback below refers to this local, while the registry belongs to the fixture and
    // outlives it, so the call must not run after the test body ends.
    std::vector<int64_t> seen;
    registry.AddCall("Counter.Add", {ScenarioValueType::Whole(0, 10)},
                     [&seen](const ScenarioRegistry::Values& args, ScenarioCallContext&) {
                         seen.push_back(args[0].Whole);
                         return std::string();
                     });
    registry.AddCall("Counter.Fail", {}, [](const auto&, auto&) { return std::string("jammed"); });

    // The wait puts the two calls on different frames, and 10 checks that the upper limit is
    // itself allowed.
    EXPECT_EQ(Run("call Counter.Add 4\nwait 1\ncall Counter.Add 10"), "");
    EXPECT_EQ(seen, (std::vector<int64_t>{4, 10}));

    seen.clear();
    // The first line is valid, but the second fails to parse, so Run returns without a runner and
    // even the 4 is never recorded.
    EXPECT_EQ(Run("call Counter.Add 4\ncall Counter.Add 11"),
              "line 2: call Counter.Add: '11' is out of range (0 to 10)");
    EXPECT_EQ(Run("call Counter.Add"), "line 1: usage: call Counter.Add <whole number>");
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test; the text after the name is left open.
    EXPECT_EQ(Run("call Counter.Take 1").rfind("line 1: call: unknown operation 'Counter.Take'", 0),
              0u);
    EXPECT_TRUE(seen.empty()) << "nothing runs from a script with a bad line";

    // This script parses, since the call takes no arguments; the problem comes from the callback
    // at run time and gains the line number and the call's name.
    EXPECT_EQ(Run("call Counter.Fail"), "line 1: call Counter.Fail: jammed");
}

TEST_F(ScenarioRegistryTest, RegisteredCommandsReadTheirWordsBeforeTheScriptRuns) {
    std::vector<std::string> ran;
    registry.AddCommand(
        "beep", "beep <word> [loud]",
        [&ran](const std::vector<std::string>& words, const ScenarioCallContext&,
               ScenarioAction& action) -> std::string {
            // The empty case is refused here, so words[0] can be read further down.
            if (words.empty() || words.size() > 2 || (words.size() == 2 && words[1] != "loud")) {
                return "usage: beep <word> [loud]";
            }
            if (words[0] == "jam") {
                action = [] { return std::string("beep: jammed"); };
                return {};
            }
            // The words are copied into the action, which runs later than this call and cannot
            // rely on the parameter still being there.
            action = [&ran, words] {
                ran.push_back(words.size() == 2 ? words[0] + "!" : words[0]);
                return std::string();
            };
            return {};
        });

    // Quoting makes "b c" a single word, so with "loud" there are two words and the recorded text
    // is "b c!".
    EXPECT_EQ(Run("beep a\nwait 1\nbeep \"b c\" loud"), "");
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b c!"})) << "the words after the name";

    ran.clear();
    EXPECT_EQ(Run("beep a\nbeep a b"), "line 2: usage: beep <word> [loud]");
    EXPECT_TRUE(ran.empty()) << "nothing runs from a script with a bad line";
    // The action's text gets only the line number in front; unlike with a call, the name "beep"
    // has to come from the action itself.
    EXPECT_EQ(Run("wait 1\nbeep jam\nbeep late"), "line 2: beep: jammed");
    EXPECT_TRUE(ran.empty()) << "the run stops at the failing command";

    // Another registry does not know the command: it is an unknown one there, as before.
    EXPECT_EQ(ParseScenario("beep a", ScenarioRegistry()).error, "line 1: unknown command 'beep'");

    std::ostringstream help;
    PrintScenarioHelp(help, registry);
    EXPECT_NE(help.str().find("command beep <word> [loud]\n"), std::string::npos) << help.str();
}

TEST_F(ScenarioRegistryTest, SceneFieldsAreWrittenInTheRunsScene) {
    engine::Scene* written = nullptr;
    float value = 0.0f;
    registry.AddSceneField("Thing.Size", ScenarioValueType::Number(),
                           [&](const ScenarioValue& v, engine::Scene& s) -> std::string {
                               // The address is kept to prove that the callback got the very scene
                               // the runner was given.
                               written = &s;
                               value = v.Number;
                               return {};
                           });
    EXPECT_EQ(Run("set Thing.Size 2.5"), "");
    EXPECT_EQ(written, &scene);
    EXPECT_FLOAT_EQ(value, 2.5f);
    EXPECT_EQ(Run("set Thing.Size big"), "line 1: set Thing.Size: 'big' is not a number");

    // Compiled without a scene, it says so rather than writing nowhere.
    ScenarioAction action;
    EXPECT_NE(registry.CompileSet("Thing.Size", "1", action).find("lives in a scene"),
              std::string::npos);
}

TEST_F(ScenarioRegistryTest, ListsComeSortedByName) {
    const auto nothing = [](const ScenarioRegistry::Values&, ScenarioCallContext&) {
        return std::string();
    };
    // Registered in reverse of the alphabetical order, so the help cannot pass by simply listing
    // calls as they were added.
    registry.AddCall("B.Second", {}, nothing);
    registry.AddCall("A.First", {ScenarioValueType::Text(), ScenarioValueType::Bool()}, nothing);
    registry.AddField("Z.Field", ScenarioValueType::Number(),
                      [](const ScenarioValue&) { return std::string(); });
    std::ostringstream help;
    PrintScenarioHelp(help, registry);
    const std::string text = help.str();
    // The closing newline pins the whole usage line, so an extra argument after the last one would
    // fail the search.
    const size_t first = text.find("call A.First <\"text\"> <true|false>\n");
    const size_t second = text.find("call B.Second\n");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_NE(text.find("set Z.Field <number>\n"), std::string::npos) << text;
    // The test registers neither of these last two entries; the help has to list them beside the
    // registered names.
    EXPECT_NE(text.find("command wait <frames>"), std::string::npos) << text;
    EXPECT_NE(text.find("dump scripted\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace openmoto
