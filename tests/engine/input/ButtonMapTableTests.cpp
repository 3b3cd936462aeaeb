/*
 * Checks the controller button map in two ways: as shipped in the content directory, and as built
 * from short JSON texts written in the tests. The fixture loads the axis table first, since the
 * map is loaded against it, and turns whatever the map load logs into a failure. Its tests then go
 * from reference name to entry to column. The parameterized test feeds faulty text to FromJson and
 * expects a log line and a map that still holds each built-in entry unchanged. The last two tests
 * cover a valid custom mapping and a file that cannot be read.
 */
#include "engine/input/AxisTable.h"
#include "engine/input/ButtonMapTable.h"
#include "engine/input/InputNames.h"
#include "engine/log/Log.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace engine::input {
namespace {

// Every controller reference name the game's input manager asks for.
constexpr const char* kReferenceNames[] = {"right_trigger",
                                           "btn_bottom",
                                           "dpad_up",
                                           "left_trigger",
                                           "btn_left",
                                           "dpad_down",
                                           "left_analog_horizontal",
                                           "dpad_left",
                                           "dpad_right",
                                           "left_analog_vertical",
                                           "left_bumper",
                                           "right_bumper",
                                           "btn_start",
                                           "btn_select",
                                           "btn_top",
                                           "btn_right"};

// Written out by hand, so a column added to the enum goes unchecked until it is added here too.
constexpr ButtonMapColumn kColumns[] = {ButtonMapColumn::Keyboard, ButtonMapColumn::Xbox,
                                        ButtonMapColumn::Sony,     ButtonMapColumn::Sony_DS3,
                                        ButtonMapColumn::Amazon,   ButtonMapColumn::Default};

class ShippedButtonMap : public ::testing::Test {
protected:
    void SetUp() override {
        // The macro has to expand to a string literal, because the path is joined to it by the
        // compiler.
        axes = AxisTable::Load(OPENMOTO_CONTENT_DIR "/input/axes.json");
        // Capturing starts after the axis table is loaded, so only messages from the button map
        // load are reported below.
        log::Capture capture;
        map = ButtonMapTable::Load(OPENMOTO_CONTENT_DIR "/input/buttonmap.json", &axes);
        // ADD_FAILURE does not stop the test, so all the logged messages show up in one run,
        // whatever their level.
        for (const auto& entry : capture.Entries()) {
            ADD_FAILURE() << "buttonmap.json: " << entry.message;
        }
    }
    // Declared before the map, which is loaded with this table's address; members are destroyed in
    // reverse order, so the table outlives the map.
    AxisTable axes;
    ButtonMapTable map;
};

// Walks 16 names by 6 columns, 96 bindings in all. A binding passes when the list its type selects
// is not empty and each name in that list resolves, keys through ParseInputName and axes through
// the loaded axis table.
TEST_F(ShippedButtonMap, CoversEveryReferenceNameInEveryColumn) {
    for (const char* name : kReferenceNames) {
        const ButtonMapEntry* entry = map.Find(name);
        // Stops here on a missing entry, since the pointer is dereferenced next.
        ASSERT_NE(entry, nullptr) << name;
        for (const ButtonMapColumn column : kColumns) {
            const ButtonBinding& binding = entry->Column(column);
            const auto where = std::string(name) + " / " + std::string(ButtonMapColumnName(column));
            if (binding.type == ButtonInputType::Key) {
                ASSERT_FALSE(binding.keys.empty()) << where;
                for (const std::string& key : binding.keys) {
                    EXPECT_TRUE(ParseInputName(key).has_value()) << where << ": " << key;
                }
            } else {
                ASSERT_FALSE(binding.axes.empty()) << where;
                for (const std::string& axis : binding.axes) {
                    EXPECT_NE(axes.Find(axis), nullptr) << where << ": " << axis;
                }
            }
        }
    }
    // All 16 names were found above, so an equal count leaves no room for an extra or repeated
    // entry.
    EXPECT_EQ(map.GetEntries().size(), std::size(kReferenceNames)) << "no stray names";
    // The shipped file and the built-in map carry the same mappings, so a change to one must be
    // made in the other as well.
    EXPECT_EQ(map.GetEntries(), ButtonMapTable::BuiltIn().GetEntries());
}

TEST_F(ShippedButtonMap, KeyboardAsTheHelpPopupDescribes) {
    // Returns a copy of the key list, because a lambda without a declared return type returns by
    // value.
    const auto keys = [&](const char* name) {
        return map.Find(name)->Column(ButtonMapColumn::Keyboard).keys;
    };
    // Looks for one key among several, so binding further keys to an action does not break this
    // test.
    const auto has = [](const std::vector<std::string>& list, const char* key) {
        return std::find(list.begin(), list.end(), key) != list.end();
    };
    EXPECT_TRUE(has(keys("right_trigger"), "w") && has(keys("right_trigger"), "up"));
    EXPECT_TRUE(has(keys("left_trigger"), "s") && has(keys("left_trigger"), "down"));
    EXPECT_TRUE(has(keys("dpad_left"), "a") && has(keys("dpad_left"), "left"));
    EXPECT_TRUE(has(keys("dpad_right"), "d") && has(keys("dpad_right"), "right"));
    EXPECT_TRUE(has(keys("btn_right"), "q")) << "Q switches sirens";
    EXPECT_TRUE(has(keys("btn_top"), "c")) << "C switches camera angles";
    EXPECT_TRUE(has(keys("left_bumper"), "left shift")) << "Shift is the handbrake";
    EXPECT_TRUE(has(keys("btn_start"), "return") && has(keys("btn_bottom"), "space"));
    EXPECT_TRUE(has(keys("btn_select"), "escape")) << "Esc is the back key";
}

// Here whole lists are compared, unlike the keyboard test: a second key or axis in one of these
// three columns fails it.
TEST_F(ShippedButtonMap, ControllerColumnsUseTheStandardLayout) {
    const ButtonMapEntry* confirm = map.Find("btn_bottom");
    const ButtonMapEntry* accelerate = map.Find("right_trigger");
    for (const ButtonMapColumn column :
         {ButtonMapColumn::Xbox, ButtonMapColumn::Sony, ButtonMapColumn::Sony_DS3}) {
        EXPECT_EQ(confirm->Column(column).keys, std::vector<std::string>{"gamepad a"});
        EXPECT_EQ(accelerate->Column(column).type, ButtonInputType::Axis);
        EXPECT_EQ(accelerate->Column(column).axes,
                  std::vector<std::string>{"Gamepad_RightTrigger"});
    }
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The message is a fragment of the expected log line, not the full text.
struct MalformedCase {
    const char* name;
    std::string json;
    log::Level level;
    const char* message;
};

class MalformedButtonMapTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedButtonMapTest, LogsAndKeepsEveryMapping) {
    const MalformedCase c = GetParam();
    log::Capture capture;
    const ButtonMapTable map =
        ButtonMapTable::FromJson(c.json, "buttonmap.json", &AxisTable::BuiltIn());
    EXPECT_TRUE(capture.Contains(c.level, c.message)) << "no log line with: " << c.message;
    for (const ButtonMapEntry& builtIn : ButtonMapTable::BuiltIn().GetEntries()) {
        const ButtonMapEntry* entry = map.Find(builtIn.refName);
        ASSERT_NE(entry, nullptr) << builtIn.refName;
        EXPECT_EQ(*entry, builtIn) << builtIn.refName;
    }
}

// btn_top as the file would hold it, with its Xbox column given by each case.
std::string BtnTopWithXbox(const std::string& xbox) {
    // The five fixed columns must equal the built-in btn_top entry. The malformed cases compare
    // the whole entry with it, so only the Xbox column may differ, and that one is replaced by the
    // built-in mapping.
    std::string entry = R"({"buttons": [{"refName": "btn_top",
        "Keyboard": {"type": "Key", "keys": ["c"]},
        "Sony": {"type": "Key", "keys": ["gamepad y"]},
        "Sony_DS3": {"type": "Key", "keys": ["gamepad y"]},
        "Amazon": {"type": "Key", "keys": ["gamepad y"]},
        "Default": {"type": "Key", "keys": ["gamepad y"]})";
    // With no text given the column is left out altogether, which is how the MissingColumn case is
    // made.
    if (!xbox.empty()) {
        entry += ", \"Xbox\": " + xbox;
    }
    return entry + "}]}";
}

// The first two cases spoil the whole text and expect an error; the others still have a readable
// "buttons" list and expect a warning. In EmptyList the type is Axis while only "keys" is filled,
// which shows that the type alone decides which list counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedButtonMapTest,
    ::testing::Values(
        MalformedCase{"NotJson", "{\"buttons\": [}", log::Level::Error, "not valid JSON"},
        MalformedCase{"NoList", R"({"mappings": []})", log::Level::Error, "no \"buttons\" list"},
        MalformedCase{"MissingColumn", BtnTopWithXbox(""), log::Level::Warning,
                      "\"btn_top\" has no Xbox column; using the built-in mapping"},
        MalformedCase{"UnknownKey", BtnTopWithXbox(R"({"type": "Key", "keys": ["gamepad yy"]})"),
                      log::Level::Warning, "column Xbox names an unknown key \"gamepad yy\""},
        MalformedCase{"UnknownAxis", BtnTopWithXbox(R"({"type": "Axis", "axes": ["NoSuchAxis"]})"),
                      log::Level::Warning, "names an axis \"NoSuchAxis\" the axis table lacks"},
        MalformedCase{"BadType", BtnTopWithXbox(R"({"type": "Button", "keys": ["gamepad y"]})"),
                      log::Level::Warning, "needs \"type\": \"Key\" or \"Axis\""},
        MalformedCase{"EmptyList", BtnTopWithXbox(R"({"type": "Axis", "keys": ["gamepad y"]})"),
                      log::Level::Warning, "is of type Axis but lists no axes"},
        MalformedCase{"KeysNotAList", BtnTopWithXbox(R"({"type": "Key", "keys": "gamepad y"})"),
                      log::Level::Warning, "\"keys\" is a string, not a list of names"},
        MalformedCase{"NoRefName", R"({"buttons": [{"Xbox": {}}]})", log::Level::Warning,
                      "entry 1 has no refName; it is left out"},
        MalformedCase{"Missing", R"({"buttons": []})", log::Level::Warning,
                      "\"btn_select\" is not mapped; using the built-in mapping"}),
    [](const auto& test) { return std::string(test.param.name); });

// Only btn_top is in the text, with two keys in its Xbox column. Both must survive in their order,
// and the entry must come first in the map.
TEST(ButtonMapTable, KeepsAValidFileAsWritten) {
    log::Capture capture;
    const ButtonMapTable map = ButtonMapTable::FromJson(
        BtnTopWithXbox(R"({"type": "Key", "keys": ["gamepad x", "gamepad 2 y"]})"),
        "buttonmap.json", &AxisTable::BuiltIn());
    EXPECT_EQ(map.GetEntries().front().refName, "btn_top") << "file order first";
    EXPECT_EQ(map.Find("btn_top")->Column(ButtonMapColumn::Xbox).keys,
              (std::vector<std::string>{"gamepad x", "gamepad 2 y"}));
    // Asks about btn_top only, since the names this text leaves unmapped may log warnings of their
    // own.
    EXPECT_FALSE(capture.Contains(log::Level::Warning, "btn_top"));
}

// Loads without an axis table. An unreadable file must give the complete built-in map, not an
// empty one, along with an error in the log.
TEST(ButtonMapTable, MissingFileGivesTheBuiltInMap) {
    log::Capture capture;
    const ButtonMapTable map = ButtonMapTable::Load("/nonexistent/buttonmap.json");
    EXPECT_TRUE(capture.Contains(log::Level::Error, "controller button map cannot be read"));
    EXPECT_EQ(map.GetEntries(), ButtonMapTable::BuiltIn().GetEntries());
}

}  // namespace
}  // namespace engine::input
