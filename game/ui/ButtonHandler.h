#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/PointerHandler.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {
class Node;
}

namespace openmoto {

/// Turns a pointer event on its button into one of the game's interface actions: a feedback
/// sound, the calls into the managers, then a short vibration.
class ButtonHandler : public engine::Copyable<ButtonHandler>, public engine::ui::PointerHandler {
public:
    /// Which pointer event triggers the action.
    enum class EventType : int32_t {
        OnClick = 0,
        OnPress = 1,
        OnRelease = 2,  ///< no pointer event fires an action for it
        OnDoubleClick = 3,
        OnUpdateWhilePressed = 4,  ///< every frame while held
    };

    /// Every interface action of the game (mission buttons and the bike-select swipe have
    /// their own components).
    enum class ButtonType : int32_t {
        GoMainMenu = 0,
        MoreGames = 1,
        NextCameraAngle = 2,
        ResetVehiclePosition = 3,
        PauseGame = 4,
        UnPauseGame = 5,
        PopupMessageYesButton = 6,
        PopupMessageNoButton = 7,
        FlipVehicle = 8,
        BackscreenQuit = 9,
        BackscreenResume = 10,
        BackscreenRate = 11,
        ToggleSirenStinger = 12,
        ToggleSirenWail = 13,
        ToggleSirenYelp = 14,
        ToggleSirenOff = 15,
        SelectJoystickControls = 16,
        SelectTiltControls = 17,
        ChangeControls = 18,
        StartGameMap1 = 19,
        StartGameMap2 = 20,
        GoLevelSelect = 21,
        SelectBike1 = 22,
        SelectBike2 = 23,
        SelectBike3 = 24,
        SelectBike4 = 25,
        ShowBikeSelect = 26,
        DoRefuel = 27,
        SelectBike = 28,
        CloseBikeSelect = 29,
        MissionSelectMode1 = 30,
        MissionSelectMode2 = 31,
        CompleteScreenMenu = 32,
        CompleteScreenRetry = 33,
        CompleteScreenNextLevel = 34,
        FailScreenMenu = 35,
        FailScreenChangeLevel = 36,
        FailScreenRetry = 37,
        ToggleArrowRelative = 38,
        PrevMissionSelectPage = 39,
        NextMissionSelectPage = 40,
        ToggleSound = 41,
        SendFeedback = 42,
        DeveloperCredits = 43,
        OptionsScreen = 44,
        DebugToggleAdmobBanner = 45,
        BackLevelSelect = 46,
        RefuelBikeSelection = 47,
        MediationTestSuite = 48,
    };
    static constexpr int kButtonTypeCount = 49;

    EventType ButtonEventType = EventType::OnClick;
    ButtonType ButtonActionType = ButtonType::GoMainMenu;
    /// Vibrate after a handled action.
    bool DoHapticFeedback = true;
    /// The button is held down.
    bool IsPressDown = false;
    /// The publisher services' main-menu panel, looked up whenever a button is enabled; the
    /// desktop build has none, so it stays empty.
    static engine::Ref<engine::Node> apkManager;
    /// Name of the publisher panel's node that the lookup searches for.
    static constexpr std::string_view kPublisherPanelName = "PublisherMenuPanel";

    ButtonHandler() = default;
    ButtonHandler(EventType eventType, ButtonType actionType, bool doHapticFeedback = true)
        : ButtonEventType(eventType),
          ButtonActionType(actionType),
          DoHapticFeedback(doHapticFeedback) {}
    ButtonHandler(const ButtonHandler& other) = default;

    /// Runs the action, then vibrates when asked to (not after an action it does not know).
    void CallEvent();
    /// The game-controller navigation confirms this button.
    void OnControllerSelect();

    /// The enum member's name ("ToggleSound"), or empty for a value outside the enum.
    static std::string_view ButtonTypeName(ButtonType type);
    static std::optional<ButtonType> ButtonTypeFromName(std::string_view name);

    bool OnPress(bool pressed) override;
    bool OnClick() override;
    bool OnDoubleClick() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    /// False for an action this build does not handle (nothing ran).
    bool RunAction();
};

}  // namespace openmoto
