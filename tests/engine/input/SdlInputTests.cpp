/*
 * Drives SDL controllers end to end through virtual pads and checks what reaches InputService. The
 * fixture opens an SdlInput and makes it the service's backend; a test then changes a pad, calls
 * Frame() so the service advances, and reads keys and axes by name. Pad changes are checked after
 * a Frame(), so that order has to be kept. The parameterised test sends the same presses through
 * two columns of the button map, while the others cover pad slots, state held before connection,
 * the text keyboard and mapping files.
 */
#include "engine/input/ButtonMapTable.h"
#include "engine/input/InputService.h"
#include "engine/input/SdlInput.h"
#include "engine/input/VirtualGamepad.h"
#include "engine/log/Log.h"

#include <SDL.h>
#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace engine::input {
namespace {

using ::testing::ElementsAre;

constexpr const char* kXboxName = "Xbox 360 Controller";
constexpr const char* kDs3Name = "PLAYSTATION(R)3 Controller";

// SDL's own controllers, driven through virtual pads: what a pad does arrives in the service
// under the names the button map uses.
class SdlInputTest : public ::testing::Test {
protected:
    // If an ASSERT fails here, gtest skips the test body but still runs TearDown, which copes with
    // a null sdl because it only clears the pointer.
    void SetUp() override {
        sdl = SdlInput::Open({.userMappingFile = {}, .ownEventLoop = true});
        ASSERT_NE(sdl, nullptr);
        input.SetBackend(sdl.get());
        // One frame passes before a test attaches its pads, so they come as later connections and
        // are not present from the start.
        Frame();
    }
    // The service is given a bare pointer while sdl owns the object. Members are destroyed in
    // reverse order of declaration, sdl before input, so the service has to let go of the backend
    // first.
    void TearDown() override { input.SetBackend(nullptr); }
    void Frame() { input.Advance(1.0f / 60.0f); }

    /// A reference name's value in one column, read the way the game's input manager reads
    /// it: the largest of its keys (1 when held) or axes.
    float ReadReference(const char* refName, ButtonMapColumn column) const {
        const ButtonMapEntry* entry = ButtonMapTable::BuiltIn().Find(refName);
        EXPECT_NE(entry, nullptr) << refName;
        // ASSERT macros need a function returning void, so the failure is recorded with EXPECT and
        // the null entry is handled by hand.
        if (entry == nullptr) {
            return 0.0f;
        }
        const ButtonBinding& binding = entry->Column(column);
        // Starting from 0 makes a negative axis read as 0, as does a binding without keys or axes.
        // Two axes at -1 and 0.5 give 0.5.
        float value = 0.0f;
        if (binding.type == ButtonInputType::Key) {
            for (const std::string& key : binding.keys) {
                value = std::max(value, input.GetKey(key) ? 1.0f : 0.0f);
            }
        } else {
            for (const std::string& axis : binding.axes) {
                value = std::max(value, input.GetAxis(axis));
            }
        }
        return value;
    }

    InputService input;
    std::unique_ptr<SdlInput> sdl;
};

struct PadCase {
    const char* padName;
    ButtonMapColumn column;
};

class VirtualPadTest : public SdlInputTest, public ::testing::WithParamInterface<PadCase> {};

TEST_P(VirtualPadTest, ArrivesUnderTheMappedNames) {
    const PadCase c = GetParam();
    std::unique_ptr<VirtualGamepad> pad = VirtualGamepad::Attach(c.padName);
    ASSERT_NE(pad, nullptr);
    Frame();
    ASSERT_THAT(input.GetConnectedJoystickNames(), ElementsAre(c.padName));
    // Checked before the first press, so that a trigger resting at half travel or a button stuck
    // down is not mistaken for the effect of a press.
    for (const char* refName : {"right_trigger", "left_trigger", "btn_bottom", "dpad_up"}) {
        EXPECT_EQ(ReadReference(refName, c.column), 0.0f) << refName << " at rest";
    }

    struct Press {
        const char* control;  ///< a button, or an axis when value is set
        // Axis position to set. A negative number marks the control as a button, so this table can
        // push axes only to zero or above.
        float value;
        const char* refName;
        float expected;
    };
    // The last row shows the travel rescaled outside the dead zone: (0.6 - 0.2) / (1 - 0.2) = 0.5,
    // while a full push still gives 1.
    const Press presses[] = {
        {"a", -1.0f, "btn_bottom", 1.0f},
        {"b", -1.0f, "btn_right", 1.0f},
        {"x", -1.0f, "btn_left", 1.0f},
        {"y", -1.0f, "btn_top", 1.0f},
        {"start", -1.0f, "btn_start", 1.0f},
        {"back", -1.0f, "btn_select", 1.0f},
        {"leftshoulder", -1.0f, "left_bumper", 1.0f},
        {"rightshoulder", -1.0f, "right_bumper", 1.0f},
        {"dpup", -1.0f, "dpad_up", 1.0f},
        {"dpdown", -1.0f, "dpad_down", 1.0f},
        {"dpleft", -1.0f, "dpad_left", 1.0f},
        {"dpright", -1.0f, "dpad_right", 1.0f},
        {"righttrigger", 1.0f, "right_trigger", 1.0f},
        {"lefttrigger", 1.0f, "left_trigger", 1.0f},
        {"leftx", 1.0f, "left_analog_horizontal", 1.0f},
        {"lefty", 0.6f, "left_analog_vertical", 0.5f},  // down, past the 0.2 dead zone
    };
    for (const Press& press : presses) {
        const bool isAxis = press.value >= 0.0f;
        // A refused control name stops the test here instead of turning up below as a wrong
        // reading.
        ASSERT_TRUE(isAxis ? pad->SetAxis(press.control, press.value)
                           : pad->SetButton(press.control, true))
            << press.control;
        Frame();
        // The tolerance leaves room for rounding, since SDL carries axis positions as 16-bit
        // integers.
        EXPECT_NEAR(ReadReference(press.refName, c.column), press.expected, 1e-3f)
            << press.control << " -> " << press.refName;
        // Each control is let go before the next row, so a reading cannot come from the row
        // before.
        isAxis ? pad->SetAxis(press.control, 0.0f) : pad->SetButton(press.control, false);
        Frame();
        EXPECT_EQ(ReadReference(press.refName, c.column), 0.0f) << press.control << " released";
    }
}

INSTANTIATE_TEST_SUITE_P(Pads, VirtualPadTest,
                         ::testing::Values(PadCase{kXboxName, ButtonMapColumn::Xbox},
                                           PadCase{kDs3Name, ButtonMapColumn::Sony_DS3}),
                         [](const auto& test) {
                             // These become part of the test names, where gtest accepts only
                             // letters, digits and underscores and rejects duplicates. A third pad
                             // would need a branch of its own, because every column but Xbox is
                             // called Ds3.
                             return test.param.column == ButtonMapColumn::Xbox ? std::string("Xbox")
                                                                               : std::string("Ds3");
                         });

TEST_F(SdlInputTest, HotPlugKeepsTheOrderOfConnection) {
    std::unique_ptr<VirtualGamepad> xbox = VirtualGamepad::Attach(kXboxName);
    std::unique_ptr<VirtualGamepad> ds3 = VirtualGamepad::Attach(kDs3Name);
    ASSERT_TRUE(xbox && ds3);
    Frame();
    EXPECT_THAT(input.GetConnectedJoystickNames(), ElementsAre(kXboxName, kDs3Name));

    ds3->SetButton("start", true);
    Frame();
    // Key names count pads from 1, so the second entry in the name list is "gamepad 2".
    EXPECT_TRUE(input.GetKey("gamepad 2 start"));
    EXPECT_FALSE(input.GetKey("gamepad 1 start"));

    // Destroying the virtual pad unplugs it. Its slot stays in the list as an empty name, so the
    // pads after it are not renumbered.
    xbox.reset();
    Frame();
    EXPECT_THAT(input.GetConnectedJoystickNames(), ElementsAre("", kDs3Name));
    EXPECT_TRUE(input.GetKey("gamepad 2 start")) << "the remaining pad keeps its slot";

    // A new pad takes the free slot instead of being appended, which would give three entries.
    xbox = VirtualGamepad::Attach("Xbox One Controller");
    Frame();
    EXPECT_THAT(input.GetConnectedJoystickNames(), ElementsAre("Xbox One Controller", kDs3Name));
}

TEST_F(SdlInputTest, APadAlreadyPushedWhenItArrivesIsRead) {
    std::unique_ptr<VirtualGamepad> pad = VirtualGamepad::Attach(kXboxName);
    ASSERT_NE(pad, nullptr);
    // Both are set before the service has had a frame with this pad, so the state must be picked
    // up on arrival and not from a later change. The held button counts as newly pressed in that
    // frame.
    pad->SetAxis("leftx", -1.0f);
    pad->SetButton("a", true);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Gamepad_LeftX"), -1.0f);
    EXPECT_TRUE(input.GetKeyDown("gamepad a"));
}

TEST_F(SdlInputTest, HeadlessTextKeyboardIsRemembered) {
    input.SetTextKeyboardShown(true);
    EXPECT_TRUE(input.IsTextKeyboardShown());
    input.SetTextKeyboardShown(false);
    EXPECT_FALSE(input.IsTextKeyboardShown());
    // On a device with a sensor the reading depends on how it is held, so there is nothing fixed
    // to compare.
    if (!sdl->HasAccelerometer()) {
        Frame();
        EXPECT_EQ(input.GetAcceleration(), Vec3(0.0f)) << "no sensor reads as no tilt";
    }
}

TEST(SdlMappings, UserFileAddsItsLinesAndReportsBadOnes) {
    std::unique_ptr<SdlInput> sdl = SdlInput::Open({});
    ASSERT_NE(sdl, nullptr);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("openmoto-mappings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ".txt");
    {
        std::ofstream out(file);
        // Blank and comment lines count towards the reported line number: the bad line is the
        // fifth. Only the third adds a mapping, and its carriage return must not become part of
        // the platform name.
        out << "# a comment\n"
               "\n"
               "03000000aabb0000ccdd000000000000,Test Pad,a:b0,b:b1,leftx:a0,platform:"
            << SDL_GetPlatform()
            << "\r\n"
               "03000000aabb0000ccdd000000000001,Other Pad,a:b0,platform:Elsewhere\n"
               "this is not a mapping\n";
    }
    log::Capture capture;
    EXPECT_EQ(SdlInput::AddMappingsFromFile(file), 1);
    EXPECT_TRUE(capture.Contains(log::Level::Warning, "line 5: not a controller mapping"));
    EXPECT_FALSE(capture.Contains(log::Level::Warning, "line 4"))
        << "lines of other platforms are skipped quietly";
    std::filesystem::remove(file);

    // Drops the earlier warnings, so the next check sees only what the missing file causes.
    capture.Clear();
    EXPECT_EQ(SdlInput::AddMappingsFromFile(file), 0);
    EXPECT_TRUE(capture.Contains(log::Level::Warning, "the controller mappings cannot be read"));
}

}  // namespace
}  // namespace engine::input
