/*
 * Checks the input axis code in three parts: how an axis value moves towards its target, how a
 * dead zone reshapes a raw value, and how the table of axes is read from JSON. The first two are
 * plain numeric tables. The loading tests capture the log while parsing, then compare the
 * resulting table with the built-in one, which stands in for whatever a file lacks or gets wrong.
 * An entry the parser rejects must therefore leave both a log line and a usable table.
 */
#include "engine/input/AxisTable.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace engine::input {
namespace {

struct SmoothCase {
    const char* name;
    float sensitivity;
    float gravity;
    bool snap;
    float current;
    float target;
    float dt;
    float expected;
};

class SmoothAxisTest : public ::testing::TestWithParam<SmoothCase> {};

TEST_P(SmoothAxisTest, MovesAsConfigured) {
    const SmoothCase c = GetParam();
    AxisBinding binding;
    binding.sensitivity = c.sensitivity;
    binding.gravity = c.gravity;
    binding.snap = c.snap;
    const float value = SmoothAxisValue(c.current, c.target, binding, c.dt);
    // Instant rates are infinite, and infinity times a time step of 0 is NaN. The rows with an
    // instant rate and no elapsed time would expose that.
    EXPECT_FALSE(std::isnan(value));
    EXPECT_NEAR(value, c.expected, 1e-6f);
}

// A value moves by rate times dt and stops at its target: 0.9 plus 3 * 0.1 would be 1.2 and ends
// at 1.0. Gravity is the rate when the target is 0, so 1.0 falls to 0.7. With snap, a target of
// the opposite sign first resets the value to 0, so 0.5 goes to -0.3; without it the same move
// only reaches 0.2.
INSTANTIATE_TEST_SUITE_P(
    Table, SmoothAxisTest,
    ::testing::Values(
        SmoothCase{"RisesAtSensitivity", 3, 1, false, 0.0f, 1.0f, 0.1f, 0.3f},
        SmoothCase{"StopsAtTarget", 3, 1, false, 0.9f, 1.0f, 0.1f, 1.0f},
        SmoothCase{"FallsAtGravity", 1, 3, false, 1.0f, 0.0f, 0.1f, 0.7f},
        SmoothCase{"FallsToZeroNotPast", 1, 3, false, 0.1f, 0.0f, 0.1f, 0.0f},
        SmoothCase{"FallsFromBelowZero", 1, 3, false, -0.5f, 0.0f, 0.1f, -0.2f},
        SmoothCase{"SnapsOnReversal", 3, 3, true, 0.5f, -1.0f, 0.1f, -0.3f},
        SmoothCase{"GlidesThroughZeroWithoutSnap", 3, 3, false, 0.5f, -1.0f, 0.1f, 0.2f},
        SmoothCase{"SnapKeepsSameDirection", 3, 3, true, 0.5f, 1.0f, 0.1f, 0.8f},
        SmoothCase{"FollowsStickBackAtSensitivity", 3, 3, false, 1.0f, 0.5f, 0.1f, 0.7f},
        SmoothCase{"InstantJumps", kInstant, kInstant, false, 0.0f, -1.0f, 0.1f, -1.0f},
        SmoothCase{"InstantWithNoTimeStillJumps", kInstant, kInstant, false, 0.0f, 1.0f, 0.0f,
                   1.0f},
        SmoothCase{"InstantRelease", kInstant, kInstant, false, 1.0f, 0.0f, 0.0f, 0.0f},
        SmoothCase{"NoTimeNoMove", 3, 3, false, 0.4f, 1.0f, 0.0f, 0.4f}),
    [](const auto& test) { return std::string(test.param.name); });

// What is left beyond the zone is stretched back to the full range, keeping the sign: 0.6 with a
// zone of 0.2 gives (0.6 - 0.2) / (1 - 0.2) = 0.5. A value exactly on the edge counts as inside,
// full deflection stays 1, and a zone of 0 changes nothing.
TEST(DeadZone, TakesTheZoneOutAndRescales) {
    struct Case {
        float value;
        float deadZone;
        float expected;
    };
    for (const Case c : {Case{0.1f, 0.2f, 0.0f}, Case{0.2f, 0.2f, 0.0f}, Case{-0.2f, 0.2f, 0.0f},
                         Case{0.6f, 0.2f, 0.5f}, Case{-0.6f, 0.2f, -0.5f}, Case{1.0f, 0.2f, 1.0f},
                         Case{0.3f, 0.0f, 0.3f}}) {
        EXPECT_NEAR(ApplyDeadZone(c.value, c.deadZone), c.expected, 1e-6f)
            << c.value << " with " << c.deadZone;
    }
}

TEST(AxisTable, ShippedFileMatchesTheBuiltInTableAndLoadsCleanly) {
    log::Capture capture;
    // The path is joined by literal concatenation, so the macro has to expand to a string literal.
    const AxisTable table = AxisTable::Load(OPENMOTO_CONTENT_DIR "/input/axes.json");
    // The streamed message is evaluated only when the check fails, which is also the only case
    // where there is a first entry to read.
    EXPECT_TRUE(capture.Entries().empty()) << capture.Entries().front().message;
    // The shipped file and the built-in table hold the same definitions twice, so a change to one
    // has to be made in the other as well.
    EXPECT_EQ(table.GetAxes(), AxisTable::BuiltIn().GetAxes());
}

TEST(AxisTable, DefinesEveryAxisTheGameReads) {
    // The game looks axes up by these exact strings, so renaming one in the built-in table has to
    // fail here.
    for (const char* name :
         {"Horizontal", "Vertical", "Vertical_TouchInput", "Horizontal_TouchInput",
          "Lean_TouchInput", "Acceleration", "Fire2", "Fire3", "Jump", "Gamepad_LeftX",
          "Gamepad_LeftY", "Gamepad_LeftTrigger", "Gamepad_RightTrigger", "Keyboard_Steer",
          "Keyboard_Lean"}) {
        EXPECT_NE(AxisTable::BuiltIn().Find(name), nullptr) << name;
    }
    // A touch axis must exist so that it can be found, but with no bindings, so that no key or
    // stick drives it.
    const AxisDefinition* touch = AxisTable::BuiltIn().Find("Lean_TouchInput");
    ASSERT_NE(touch, nullptr);
    EXPECT_TRUE(touch->bindings.empty()) << "only the game writes the touch axes";
}

TEST(AxisTable, ReadsEveryField) {
    const AxisTable table = AxisTable::FromJson(R"({"axes": [
        {"name": "Custom", "inputs": [
          {"positive": ["e", "gamepad 2 y"], "negative": ["q"], "sensitivity": 2,
           "gravity": 4, "snap": true, "invert": true},
          {"gamepadAxis": "righty", "joystick": 3, "deadZone": 0.25}]}]})",
                                                "test");
    const AxisDefinition* axis = table.Find("Custom");
    ASSERT_NE(axis, nullptr);
    // An ASSERT, because the lines below index both bindings and would read past the end if one
    // had been dropped.
    ASSERT_EQ(axis->bindings.size(), 2u);
    const AxisBinding& keys = axis->bindings[0];
    ASSERT_EQ(keys.positive.size(), 2u);
    // The extra parentheses keep the macro from splitting the braced value at its commas.
    EXPECT_EQ(keys.positive[1], (InputCode{InputCode::Kind::GamepadButton, 3, 2}));
    EXPECT_EQ(keys.sensitivity, 2.0f);
    EXPECT_EQ(keys.gravity, 4.0f);
    EXPECT_TRUE(keys.snap);
    EXPECT_TRUE(keys.invert);
    const AxisBinding& stick = axis->bindings[1];
    // Naming a gamepadAxis is what makes a binding analog; the first binding lists buttons
    // instead.
    EXPECT_TRUE(stick.IsAnalog());
    EXPECT_EQ(stick.joystick, 3);
    EXPECT_EQ(stick.deadZone, 0.25f);
    EXPECT_TRUE(std::isinf(stick.sensitivity)) << "left out means instant";
    EXPECT_NE(table.Find("Horizontal"), nullptr) << "built-in axes the file lacks are added";
}

struct MalformedCase {
    const char* name;
    const char* json;
    log::Level level;
    // Only a part of the logged text, enough to tell the faults apart; most rows leave out the
    // axis name and position.
    const char* message;
};

class MalformedAxesTest : public ::testing::TestWithParam<MalformedCase> {};

// Whatever is wrong, the game keeps every axis it needs, and the log says what was wrong.
TEST_P(MalformedAxesTest, LogsAndFallsBack) {
    const MalformedCase c = GetParam();
    log::Capture capture;
    const AxisTable table = AxisTable::FromJson(c.json, "axes.json");
    // Level and text are checked together: a file that is unusable as a whole logs an error, while
    // a fault in a single axis logs a warning.
    EXPECT_TRUE(capture.Contains(c.level, c.message)) << "no log line with: " << c.message;
    // The rows break axes that have a built-in definition, so comparing every one of them covers
    // both the broken axis, which must be replaced whole, and the axes the file never mentioned.
    for (const AxisDefinition& builtIn : AxisTable::BuiltIn().GetAxes()) {
        const AxisDefinition* axis = table.Find(builtIn.name);
        ASSERT_NE(axis, nullptr) << builtIn.name;
        EXPECT_EQ(*axis, builtIn) << builtIn.name;
    }
    // Only one row defines this name. It has no built-in definition to fall back on, so a faulty
    // entry is left out altogether.
    EXPECT_EQ(table.Find("Broken"), nullptr);
}

// The first four rows are unusable as a whole: broken JSON, or no list under "axes". The others
// parse, and each has one faulty or missing axis. Positions in the messages count from 1, so the
// first entry is "axis 1" and its first binding "input 1". A misspelt field name is reported and
// not ignored, as it would otherwise leave the default in force unnoticed. The last row has an
// empty but valid list, where each built-in axis is missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedAxesTest,
    ::testing::Values(
        MalformedCase{"NotJson", "{\"axes\": [", log::Level::Error, "not valid JSON"},
        MalformedCase{"NoAxesList", R"({"axis": []})", log::Level::Error, "no \"axes\" list"},
        MalformedCase{"AxesNotAList", R"({"axes": 3})", log::Level::Error, "no \"axes\" list"},
        MalformedCase{"TopLevelList", "[]", log::Level::Error, "no \"axes\" list"},
        MalformedCase{"UnknownKey",
                      R"({"axes": [{"name": "Horizontal", "inputs": [{"positive": ["lft"]}]}]})",
                      log::Level::Warning,
                      "axis \"Horizontal\" input 1 unknown input name \"lft\"; using the "
                      "built-in definition"},
        MalformedCase{"MisspeltField",
                      R"({"axes": [{"name": "Vertical", "inputs": [
                          {"positive": ["w"], "sensitivty": 3}]}]})",
                      log::Level::Warning, "unknown field \"sensitivty\""},
        MalformedCase{"DeadZoneTooLarge",
                      R"({"axes": [{"name": "Jump", "inputs": [
                          {"gamepadAxis": "leftx", "deadZone": 1.5}]}]})",
                      log::Level::Warning, "\"deadZone\" must be at least 0 and below 1"},
        MalformedCase{"NegativeRate",
                      R"({"axes": [{"name": "Jump", "inputs": [
                          {"positive": ["w"], "gravity": -1}]}]})",
                      log::Level::Warning, "must be above 0"},
        MalformedCase{"RateNotANumber",
                      R"({"axes": [{"name": "Jump", "inputs": [
                          {"positive": ["w"], "gravity": "fast"}]}]})",
                      log::Level::Warning, "\"gravity\" is a string, not a number"},
        MalformedCase{"AxisAndButtons",
                      R"({"axes": [{"name": "Jump", "inputs": [
                          {"positive": ["w"], "gamepadAxis": "leftx"}]}]})",
                      log::Level::Warning, "both a controller axis and buttons"},
        MalformedCase{"UnknownControllerAxis",
                      R"({"axes": [{"name": "Jump", "inputs": [{"gamepadAxis": "leftz"}]}]})",
                      log::Level::Warning, "not a controller axis name (leftz)"},
        MalformedCase{"EmptyBinding", R"({"axes": [{"name": "Jump", "inputs": [{}]}]})",
                      log::Level::Warning, "neither buttons nor a controller axis"},
        MalformedCase{"BadJoystick",
                      R"({"axes": [{"name": "Jump", "inputs": [
                          {"gamepadAxis": "leftx", "joystick": -2}]}]})",
                      log::Level::Warning, "\"joystick\" must be a whole number"},
        MalformedCase{"NoName", R"({"axes": [{"inputs": []}]})", log::Level::Warning,
                      "axis 1 has no name; it is left out"},
        MalformedCase{"UnknownAxisBroken",
                      R"({"axes": [{"name": "Broken", "inputs": [{"positive": ["nokey"]}]}]})",
                      log::Level::Warning, "axis \"Broken\" input 1 unknown input name"},
        MalformedCase{"InputsMissing", R"({"axes": [{"name": "Fire2"}]})", log::Level::Warning,
                      "axis \"Fire2\" has no \"inputs\" list"},
        MalformedCase{"AxisNotAnObject", R"({"axes": [7]})", log::Level::Warning,
                      "axis 1 is a number, not an object"},
        MalformedCase{"MissingAxis", R"({"axes": []})", log::Level::Warning,
                      "axis \"Horizontal\" is missing; using the built-in definition"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(AxisTable, KeepsTheFirstOfTwoDefinitions) {
    log::Capture capture;
    const AxisTable table = AxisTable::FromJson(R"({"axes": [
        {"name": "Twice", "inputs": [{"positive": ["e"]}]},
        {"name": "Twice", "inputs": [{"positive": ["q"]}]}]})",
                                                "axes.json");
    EXPECT_TRUE(capture.Contains(log::Level::Warning, "axis \"Twice\" is defined twice"));
    ASSERT_NE(table.Find("Twice"), nullptr);
    // The first definition binds 'e' and the second 'q', so the code tells which one was kept.
    EXPECT_EQ(table.Find("Twice")->bindings[0].positive[0].code, 'e');
}

TEST(AxisTable, MissingFileGivesTheBuiltInTable) {
    log::Capture capture;
    // Unlike a fault in one axis, a file that cannot be opened logs an error and yields the
    // complete built-in table, so the caller gets a usable table in either case.
    const AxisTable table = AxisTable::Load("/nonexistent/openmoto/axes.json");
    EXPECT_TRUE(capture.Contains(log::Level::Error, "the input axes cannot be read"));
    EXPECT_EQ(table.GetAxes(), AxisTable::BuiltIn().GetAxes());
}

}  // namespace
}  // namespace engine::input
