/*
 * Checks the conversion between written input names and input codes in both directions. The
 * parameterized test parses a name, compares the code and formats it back to its lower-case form;
 * the plain tests cover refused names, key codes without a key, and controller axis names.
 */
#include "engine/input/InputNames.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace engine::input {
namespace {

// The last number in the code is 0 when the name gives no controller number, and 2 for "gamepad 2
// start".
struct NameCase {
    const char* name;
    InputCode code;
    const char* canonical;
};

class InputNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(InputNameTest, ParsesAndFormatsBack) {
    const NameCase c = GetParam();
    const std::optional<InputCode> code = ParseInputName(c.name);
    // Must stop the case here, as reading an empty optional is undefined.
    ASSERT_TRUE(code.has_value()) << c.name;
    EXPECT_EQ(*code, c.code);
    EXPECT_EQ(FormatInputName(*code), c.canonical);
}

using Kind = InputCode::Kind;
INSTANTIATE_TEST_SUITE_P(
    Names, InputNameTest,
    ::testing::Values(
        NameCase{"a", {Kind::Key, SDLK_a, 0}, "a"}, NameCase{"W", {Kind::Key, SDLK_w, 0}, "w"},
        NameCase{"Left Shift", {Kind::Key, SDLK_LSHIFT, 0}, "left shift"},
        NameCase{"return", {Kind::Key, SDLK_RETURN, 0}, "return"},
        NameCase{"keypad enter", {Kind::Key, SDLK_KP_ENTER, 0}, "keypad enter"},
        NameCase{"escape", {Kind::Key, SDLK_ESCAPE, 0}, "escape"},
        NameCase{"ac back", {Kind::Key, SDLK_AC_BACK, 0}, "ac back"},
        NameCase{"gamepad a", {Kind::GamepadButton, SDL_CONTROLLER_BUTTON_A, 0}, "gamepad a"},
        NameCase{"GamePad DPUp",
                 {Kind::GamepadButton, SDL_CONTROLLER_BUTTON_DPAD_UP, 0},
                 "gamepad dpup"},
        NameCase{"gamepad 2 start",
                 {Kind::GamepadButton, SDL_CONTROLLER_BUTTON_START, 2},
                 "gamepad 2 start"}));

// Controller numbers start at 1, so "gamepad 0 a" is refused; "gamepad 1x a" fails on the stray
// letter, and "gamepad 1" names no button.
TEST(InputNames, RejectsWhatIsNoInput) {
    for (const char* bad : {"", "lft", "gamepad", "gamepad ", "gamepad z", "gamepad 0 a",
                            "gamepad -1 a", "gamepad 1x a", "gamepad 1"}) {
        EXPECT_FALSE(ParseInputName(bad).has_value()) << '"' << bad << '"';
    }
}

TEST(InputNames, KeyCodesWithoutAKeyHaveNoName) {
    // 10 is a line feed; no key produces it, so it must not pose as one.
    EXPECT_EQ(KeyName(10), "");
    EXPECT_EQ(KeyName(0), "");
    EXPECT_EQ(KeyName(SDLK_SPACE), "space");
}

// Axis names match in either case, as "LeftY" shows, and an unknown one gives an empty optional.
TEST(InputNames, ControllerAxes) {
    EXPECT_EQ(GamepadAxisFromName("lefttrigger"), SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    EXPECT_EQ(GamepadAxisFromName("LeftY"), SDL_CONTROLLER_AXIS_LEFTY);
    EXPECT_FALSE(GamepadAxisFromName("leftz").has_value());
    EXPECT_TRUE(IsGamepadTrigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    EXPECT_FALSE(IsGamepadTrigger(SDL_CONTROLLER_AXIS_LEFTX));
    EXPECT_EQ(GamepadAxisName(SDL_CONTROLLER_AXIS_RIGHTY), "righty");
}

}  // namespace
}  // namespace engine::input
