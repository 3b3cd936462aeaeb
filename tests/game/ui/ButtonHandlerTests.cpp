/*
 * Tests the button component by sending it pointer, controller and enable events directly, then by
 * clicking through real screens. Most tests count actions through the vibrations requested from
 * the platform bridge, since a button vibrates once for each action it runs. The tests of single
 * actions look at the effect instead: saved settings, popup text, sounds, the quit request or the
 * screen on top.
 */
#include "GameUiFixture.h"

#include "engine/log/Log.h"
#include "engine/ui/Label.h"
#include "game/ui/ButtonHandler.h"

#include <string>

namespace openmoto::testing {
namespace {

using EventType = ButtonHandler::EventType;
using ButtonType = ButtonHandler::ButtonType;

class ButtonHandlerTest : public GameUiTest {
protected:
    /// A button whose action only vibrates, so the vibrations count its actions.
    ButtonHandler* MakeButton(EventType event, ButtonType action = ButtonType::MediationTestSuite) {
        engine::Node* node = scene.CreateNode("Button", ui.Root);
        return node->AddComponent<ButtonHandler>(event, action);
    }
    // A running total for the whole test, so tests that press more than once compare it with a
    // value taken before.
    int Actions() const { return bridge->HapticRequestCount; }
};

TEST_F(ButtonHandlerTest, EachEventTypeFiresOnItsOwnEvent) {
    struct Case {
        EventType type;
        // Expected number of actions for each call, made in this order. OnUpdateWhilePressed has
        // zeros throughout because no frame runs between press and release here; the next test
        // covers held buttons.
        int onPress, onRelease, onClick, onDouble;
    };
    for (const Case c :
         {Case{EventType::OnClick, 0, 0, 1, 0}, Case{EventType::OnPress, 1, 0, 0, 0},
          Case{EventType::OnRelease, 0, 0, 0, 0}, Case{EventType::OnDoubleClick, 0, 0, 0, 1},
          Case{EventType::OnUpdateWhilePressed, 0, 0, 0, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        ButtonHandler* button = MakeButton(c.type);
        int before = Actions();
        button->OnPress(true);
        EXPECT_EQ(Actions() - before, c.onPress);
        EXPECT_TRUE(button->IsPressDown);
        before = Actions();
        button->OnPress(false);
        EXPECT_EQ(Actions() - before, c.onRelease);
        EXPECT_FALSE(button->IsPressDown);
        before = Actions();
        button->OnClick();
        EXPECT_EQ(Actions() - before, c.onClick);
        before = Actions();
        button->OnDoubleClick();
        EXPECT_EQ(Actions() - before, c.onDouble);
        scene.Destroy(&button->GetNode());
        Step();
    }
}

TEST_F(ButtonHandlerTest, HeldButtonsFireEveryFrameUntilReleasedOrDisabled) {
    ButtonHandler* button = MakeButton(EventType::OnUpdateWhilePressed);
    Step();
    button->OnPress(true);
    int before = Actions();
    Steps(5);
    EXPECT_EQ(Actions() - before, 5);
    button->OnPress(false);
    before = Actions();
    Steps(3);
    EXPECT_EQ(Actions(), before);

    button->OnPress(true);
    // Disabling a held button has to clear the press, as no release is sent here. Otherwise the
    // button would go on firing once it is enabled again.
    button->SetEnabled(false);
    EXPECT_FALSE(button->IsPressDown);
    button->SetEnabled(true);
    before = Actions();
    Steps(3);
    EXPECT_EQ(Actions(), before);
}

TEST_F(ButtonHandlerTest, ControllerSelectFiresAtOnce) {
    ButtonHandler* button = MakeButton(EventType::OnDoubleClick);
    // A double-click button shows best that the event type is bypassed: by the table above, a
    // single press or click would not fire it.
    button->OnControllerSelect();
    EXPECT_EQ(Actions(), 1);
}

TEST_F(ButtonHandlerTest, VibrationIsOptionalAndUnknownActionsNeitherRunNorVibrate) {
    ButtonHandler* quiet = MakeButton(EventType::OnClick);
    quiet->DoHapticFeedback = false;
    quiet->CallEvent();
    EXPECT_EQ(Actions(), 0);

    for (ButtonType unknown : {ButtonType::ResetVehiclePosition, ButtonType::SelectBike1,
                               ButtonType::SelectBike4, ButtonType::DebugToggleAdmobBanner}) {
        // A new capture for each action, so exactly one entry means that this action logged once.
        engine::log::Capture capture;
        MakeButton(EventType::OnClick, unknown)->CallEvent();
        EXPECT_EQ(Actions(), 0);
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, "Unknown button action!");
    }
}

TEST_F(ButtonHandlerTest, EveryActionHasItsName) {
    for (int i = 0; i < ButtonHandler::kButtonTypeCount; ++i) {
        const auto type = static_cast<ButtonType>(i);
        const std::string_view name = ButtonHandler::ButtonTypeName(type);
        ASSERT_FALSE(name.empty()) << i;
        EXPECT_EQ(ButtonHandler::ButtonTypeFromName(name), type);
    }
    EXPECT_EQ(ButtonHandler::ButtonTypeName(ButtonType::ToggleSound), "ToggleSound");
    EXPECT_EQ(ButtonHandler::ButtonTypeName(ButtonType::MediationTestSuite), "MediationTestSuite");
    // 49 lies outside the range walked above, where each value has a name. Unknown values give an
    // empty name, and the lookup by name is case-sensitive.
    EXPECT_EQ(ButtonHandler::ButtonTypeName(static_cast<ButtonType>(49)), "");
    EXPECT_EQ(ButtonHandler::ButtonTypeFromName("togglesound"), std::nullopt);
}

TEST_F(ButtonHandlerTest, ToggleSoundSwitchesSavesAndSays) {
    ButtonHandler* toggle = MakeButton(EventType::OnClick, ButtonType::ToggleSound);
    ASSERT_TRUE(sounds->IsSoundEnabled());
    toggle->CallEvent();
    EXPECT_FALSE(save.PlayerSettings.SoundEnabled);
    EXPECT_EQ(popups->TitleLabel->GetText(), "Sound Muted!");
    EXPECT_EQ(popups->BodyLabel->GetText(),
              "Sounds have been muted!\nThis setting has been saved, toggle sound again to "
              "unmute!");
    EXPECT_EQ(Actions(), 1);
    {
        // A second manager on the same store shows that the setting was really written, not just
        // changed in memory.
        SaveDataManager reader(store);
        reader.LoadData();
        EXPECT_FALSE(reader.PlayerSettings.SoundEnabled);
    }

    // Stopped first, so that Select playing afterwards can only come from the second toggle.
    sounds->StopSound(SoundManager::SoundList::Select);
    toggle->CallEvent();
    EXPECT_TRUE(save.PlayerSettings.SoundEnabled);
    EXPECT_TRUE(Playing(SoundManager::SoundList::Select));
    EXPECT_EQ(popups->TitleLabel->GetText(), "Sound Unmuted!");
    EXPECT_EQ(popups->BodyLabel->GetText(),
              "Sounds have been unmuted!\nThis setting has been saved, toggle sound again to "
              "mute!");
    EXPECT_EQ(popups->OkLabel->GetText(), "确定");
}

TEST_F(ButtonHandlerTest, ThePublisherPanelIsLookedUpOnEveryEnable) {
    engine::Node* first = scene.CreateNode(std::string(ButtonHandler::kPublisherPanelName));
    ButtonHandler* button = MakeButton(EventType::OnClick);
    EXPECT_EQ(ButtonHandler::apkManager.Get(), first);

    // The publisher scene came again with a panel of its own.
    first->SetActive(false);
    engine::Node* second = scene.CreateNode(std::string(ButtonHandler::kPublisherPanelName));
    button->SetEnabled(false);
    button->SetEnabled(true);
    EXPECT_EQ(ButtonHandler::apkManager.Get(), second);

    // No panel to find: the one known stays.
    second->SetActive(false);
    button->SetEnabled(false);
    button->SetEnabled(true);
    EXPECT_EQ(ButtonHandler::apkManager.Get(), second);
    // The reference is static and would otherwise outlive this test, still referring to its scene.
    ButtonHandler::apkManager = {};
}

TEST_F(ButtonHandlerTest, BackscreenQuitAsksTheGameToStop) {
    MakeButton(EventType::OnClick, ButtonType::BackscreenQuit)->CallEvent();
    EXPECT_TRUE(scene.IsQuitRequested());
    EXPECT_TRUE(Playing(SoundManager::SoundList::CancelSelect));
}

TEST_F(ButtonHandlerTest, ButtonSoundsPlayAtThreeQuarterVolume) {
    MakeButton(EventType::OnClick, ButtonType::OptionsScreen)->CallEvent();
    EXPECT_TRUE(Playing(SoundManager::SoundList::Select));
    EXPECT_FLOAT_EQ(sounds->GetSource(SoundManager::SoundList::Select)->GetVolume(), 0.75f);
    EXPECT_NE(FramesUntilTopmost(ScreenType::Options), -1);
}

TEST_F(ButtonHandlerTest, TheMenuReachesTheOptionsAndBackByPointer) {
    Arrive(ScreenType::Menu);
    Click(*Screen(ScreenType::Menu)->Find("Options"));
    // The options have to be on top before their buttons are clicked; FramesUntilTopmost gives -1
    // if that does not happen.
    ASSERT_NE(FramesUntilTopmost(ScreenType::Options), -1);
    EXPECT_FALSE(screens->IsScreenActive(ScreenType::Menu));
    Click(*Screen(ScreenType::Options)->Find("Sound"));
    EXPECT_FALSE(save.PlayerSettings.SoundEnabled);
    Click(*popups->OkContainer.Get());
    EXPECT_FALSE(popups->IsShown());
    Click(*Screen(ScreenType::Options)->Find("Back"));
    EXPECT_NE(FramesUntilTopmost(ScreenType::Menu), -1);
    // Four clicks, four vibrations: Options, Sound, the popup's OK and Back.
    EXPECT_EQ(Actions(), 4);
}

}  // namespace
}  // namespace openmoto::testing
