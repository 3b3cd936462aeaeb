/*
 * Drives the game's input from virtual SDL gamepads and checks what the input manager makes of
 * them. Each case attaches a pad by name, compares the manager's bindings with one column of the
 * button map on disk, then works the pad's axes and buttons. The test body is one sequence: touch
 * stays in charge until the stick moves, the controller then takes over, and detaching the pad
 * hands input back to touch. Pad changes show in the manager once a frame has run.
 */
#include "InputWorld.h"

#include "engine/input/ButtonMapTable.h"
#include "engine/input/SdlInput.h"
#include "engine/input/VirtualGamepad.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace openmoto::testing {
namespace {

using Column = engine::input::ButtonMapColumn;
using Family = InputManager::ButtonMapType;

struct PadCase {
    const char* name;
    Family family;
    bool ds3;
    Column column;
};

/// SDL's own controller path, fed by virtual pads, all the way to the input manager.
class SdlPadTest : public InputWorld, public ::testing::WithParamInterface<PadCase> {
protected:
    void SetUp() override {
        sdl = engine::input::SdlInput::Open({.userMappingFile = {}, .ownEventLoop = true});
        ASSERT_NE(sdl, nullptr);
        input.SetBackend(sdl.get());
        Frame();
    }
    void TearDown() override {
        // The pad goes first and a frame lets the backend notice. The backend is then unset before
        // sdl is destroyed, because the input service lives in the base class and outlasts it.
        pad.reset();
        Frame();
        input.SetBackend(nullptr);
    }

    std::unique_ptr<engine::input::SdlInput> sdl;
    std::unique_ptr<engine::input::VirtualGamepad> pad;
};

TEST_P(SdlPadTest, PadDrivesTheGameThroughItsMappingColumn) {
    const PadCase& c = GetParam();
    pad = engine::input::VirtualGamepad::Attach(c.name);
    ASSERT_NE(pad, nullptr);
    Frame();
    ASSERT_TRUE(manager->IsControllerAvailable());
    EXPECT_EQ(manager->MainController()->Type, c.family);
    EXPECT_EQ(manager->MainController()->IsDS3, c.ds3);

    const auto table = engine::input::ButtonMapTable::Load(
        std::filesystem::path(OPENMOTO_CONTENT_DIR) / "input" / "buttonmap.json", &input.GetAxes());
    // Walks the whole table, so a wrong column shows up even for bindings the steps below do not
    // use.
    for (const engine::input::ButtonMapEntry& entry : table.GetEntries()) {
        const engine::input::ButtonBinding& binding = entry.Column(c.column);
        EXPECT_EQ(manager->GetButtonKeyNames(entry.refName), binding.keys) << entry.refName;
        EXPECT_EQ(manager->GetButtonAxisNames(entry.refName), binding.axes) << entry.refName;
        EXPECT_EQ(static_cast<int>(manager->GetButtonInputType(entry.refName)),
                  static_cast<int>(binding.type))
            << entry.refName;
    }

    // The throttle trigger alone leaves the game on touch.
    ASSERT_TRUE(pad->SetAxis("righttrigger", 1.0f));
    Frame();
    EXPECT_FLOAT_EQ(manager->GetAcceleration(), 1.0f);
    EXPECT_FALSE(manager->IsControllerActive());
    // The trigger is released so that the later acceleration check can only be met by the bottom
    // button.
    pad->SetAxis("righttrigger", 0.0f);

    ASSERT_TRUE(pad->SetAxis("leftx", -1.0f));
    Frame();
    EXPECT_FLOAT_EQ(manager->GetHorizontalTurn(), -1.0f);
    EXPECT_TRUE(manager->IsControllerActive());
    // ElementsAre demands exactly one toast, which also proves that connecting the pad and pulling
    // the trigger announced nothing.
    EXPECT_THAT(toasts, ::testing::ElementsAre("Now using " + manager->MainController()->RefName +
                                               " for game input!"));
    pad->SetAxis("leftx", 0.0f);

    ASSERT_TRUE(pad->SetButton("dpdown", true));
    Frame();
    EXPECT_EQ(manager->GetMenuNavigation(), 1.0f);
    // The button is still held, yet navigation drops to 0: a press counts for one frame only, and
    // confirm and back behave likewise below.
    Frame();
    EXPECT_EQ(manager->GetMenuNavigation(), 0.0f);
    pad->SetButton("dpdown", false);

    ASSERT_TRUE(pad->SetButton("a", true));
    ASSERT_TRUE(pad->SetButton("back", true));
    Frame();
    EXPECT_TRUE(manager->GetMenuConfirm());
    EXPECT_TRUE(manager->GetBackscreenKey());
    EXPECT_FLOAT_EQ(manager->GetAcceleration(), 1.0f) << "the bottom button also accelerates";
    Frame();
    EXPECT_FALSE(manager->GetMenuConfirm());
    EXPECT_FALSE(manager->GetBackscreenKey());

    pad.reset();
    Frames(2);
    EXPECT_FALSE(manager->IsControllerAvailable());
    EXPECT_FALSE(manager->IsControllerActive());
    EXPECT_EQ(toasts.back(), "Controller disconnected! Now using touch for game input!");
}

INSTANTIATE_TEST_SUITE_P(
    Pads, SdlPadTest,
    ::testing::Values(PadCase{"Xbox 360 Controller", Family::Xbox, false, Column::Xbox},
                      PadCase{"PLAYSTATION(R)3 Controller", Family::Sony, true, Column::Sony_DS3}),
    [](const ::testing::TestParamInfo<PadCase>& p) {
        // Test names allow only letters, digits and underscores, so the pad names with their
        // spaces and brackets cannot be used.
        return p.param.ds3 ? std::string("Ds3") : std::string("Xbox");
    });

}  // namespace
}  // namespace openmoto::testing
