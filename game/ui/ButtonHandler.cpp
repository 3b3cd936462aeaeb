/*
 * Turns the events of an interface button into game actions. The event methods compare the event
 * with the button's configured type and meet in CallEvent, which runs the large switch in
 * RunAction and adds haptic feedback if the action was handled. Managers are reached through their
 * Instance pointers and tested for null, so an action carries on without those that are absent.
 * Between events a button remembers whether it is held, which Update relies on, and a siren button
 * also rewrites its own action. The publisher panel is one reference shared by all buttons.
 */
#include "game/ui/ButtonHandler.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "game/audio/SoundManager.h"
#include "game/camera/CameraManager.h"
#include "game/core/GameManager.h"
#include "game/input/AccelerometerManager.h"
#include "game/input/InputManager.h"
#include "game/persistence/SaveDataManager.h"
#include "game/platform/JarLoader.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/RefuelingButton.h"
#include "game/ui/ScreenManager.h"
#include "game/vehicles/VehicleManager.h"

#include <array>
#include <string>

namespace openmoto {

// One reference for all handlers: OnEnable fills it in, GoLevelSelect hides the panel and
// GoMainMenu shows it again.
engine::Ref<engine::Node> ButtonHandler::apkManager;

namespace {

using ButtonType = ButtonHandler::ButtonType;
using SoundList = SoundManager::SoundList;
using ScreenType = ScreenManager::ScreenType;

// The position is the link to the enum: both lookups below cast between index and ButtonType, so
// entries must follow the enumerators' order. Index 2, for example, has to be NextCameraAngle. A
// surplus name does not compile, but a missing one only leaves an empty entry at the end.
constexpr std::array<std::string_view, ButtonHandler::kButtonTypeCount> kButtonTypeNames = {
    "GoMainMenu",
    "MoreGames",
    "NextCameraAngle",
    "ResetVehiclePosition",
    "PauseGame",
    "UnPauseGame",
    "PopupMessageYesButton",
    "PopupMessageNoButton",
    "FlipVehicle",
    "BackscreenQuit",
    "BackscreenResume",
    "BackscreenRate",
    "ToggleSirenStinger",
    "ToggleSirenWail",
    "ToggleSirenYelp",
    "ToggleSirenOff",
    "SelectJoystickControls",
    "SelectTiltControls",
    "ChangeControls",
    "StartGameMap1",
    "StartGameMap2",
    "GoLevelSelect",
    "SelectBike1",
    "SelectBike2",
    "SelectBike3",
    "SelectBike4",
    "ShowBikeSelect",
    "DoRefuel",
    "SelectBike",
    "CloseBikeSelect",
    "MissionSelectMode1",
    "MissionSelectMode2",
    "CompleteScreenMenu",
    "CompleteScreenRetry",
    "CompleteScreenNextLevel",
    "FailScreenMenu",
    "FailScreenChangeLevel",
    "FailScreenRetry",
    "ToggleArrowRelative",
    "PrevMissionSelectPage",
    "NextMissionSelectPage",
    "ToggleSound",
    "SendFeedback",
    "DeveloperCredits",
    "OptionsScreen",
    "DebugToggleAdmobBanner",
    "BackLevelSelect",
    "RefuelBikeSelection",
    "MediationTestSuite",
};

// Interface feedback sounds are a little quieter than the popup beep.
constexpr float kButtonSoundVolume = 0.75f;

void PlayButtonSound(SoundList sound) {
    if (SoundManager* sounds = SoundManager::Instance) {
        sounds->PlaySound(sound, 1.0f, kButtonSoundVolume, false);
    }
}

void SetScreen(ScreenType screen) {
    if (ScreenManager* screens = ScreenManager::Instance) {
        screens->SetScreen(screen, true);
    }
}

void SetCameraMode(CameraManager::CameraMode mode) {
    if (CameraManager* camera = CameraManager::Instance) {
        camera->SetCameraMode(mode);
    }
}

/// The device's tilt now becomes level.
void CalibrateTilt() {
    if (AccelerometerManager* tilt = AccelerometerManager::Instance) {
        tilt->SetCalibrationAngle();
    }
}

void ShowPopup(const std::string& title, const std::string& body) {
    if (MessagePopupManager* popups = MessagePopupManager::Instance) {
        popups->ShowMessage(title, body);
    }
}

/// One press of the siren button: the next siren when the ridden vehicle has one, otherwise
/// the siren off, a note that there is none, and the button parked on "off" so that the next
/// vehicle with a siren starts its cycle cleanly.
ButtonType AdvanceSiren(ButtonType current) {
    using Siren = VehicleManager::SirenTypes;
    VehicleManager* vehicles = VehicleManager::Instance;
    // True only with a vehicle manager present, which is why the call at the end of the function
    // needs no null test of its own.
    const bool hasSiren = vehicles != nullptr && vehicles->HasActiveVehicleGotSiren();
    if (!hasSiren) {
        if (vehicles != nullptr) {
            vehicles->ChangeSirenType(Siren::None);
        }
        ShowPopup("Bike does not have a siren attached!", "This bike does not have a siren!");
        return ButtonType::ToggleSirenOff;
    }
    // These starting values are the answer for ToggleSirenOff: the siren goes off and the next
    // press gives the stinger.
    Siren siren = Siren::None;
    ButtonType next = ButtonType::ToggleSirenStinger;
    // The button's type names what this press does, and `next` what the following one will do. The
    // cycle runs stinger, wail, yelp, off and back to stinger. A button parked on "off" therefore
    // needs one press that sets no siren before the stinger sounds.
    switch (current) {
        case ButtonType::ToggleSirenStinger:
            siren = Siren::Stinger;
            next = ButtonType::ToggleSirenWail;
            break;
        case ButtonType::ToggleSirenWail:
            siren = Siren::Wail;
            next = ButtonType::ToggleSirenYelp;
            break;
        case ButtonType::ToggleSirenYelp:
            siren = Siren::Yelp;
            next = ButtonType::ToggleSirenOff;
            break;
        default:
            break;
    }
    vehicles->ChangeSirenType(siren);
    return next;
}

}  // namespace

void ButtonHandler::CallEvent() {
    // The action runs first and in any case; the feedback follows only if it returned true and the
    // button asks for it.
    if (RunAction() && DoHapticFeedback) {
        JarLoader::DoHapticFeedback(1);
    }
}

// Runs the action whatever ButtonEventType is set to, so a button meant for presses or double
// clicks also answers to a controller.
void ButtonHandler::OnControllerSelect() {
    CallEvent();
}

// Returns true when the action is one this switch handles, even if the manager it needs is absent,
// and false for actions that only log a warning. CallEvent uses the result to decide on haptic
// feedback.
bool ButtonHandler::RunAction() {
    GameManager* game = GameManager::Instance;
    switch (ButtonActionType) {
        case ButtonType::GoMainMenu:
            PlayButtonSound(SoundList::CancelSelect);
            if (game != nullptr) {
                game->CleanupLevel();
            }
            SetCameraMode(CameraManager::CameraMode::Menu);
            SetScreen(ScreenType::Menu);
            // Brings back the panel that GoLevelSelect hid; the reference is empty if no panel has
            // been found yet.
            if (engine::Node* panel = apkManager.Get()) {
                panel->SetActive(true);
            }
            return true;
        case ButtonType::NextCameraAngle:
            PlayButtonSound(SoundList::RightMove);
            if (CameraManager* camera = CameraManager::Instance) {
                camera->NextCameraAngle();
            }
            return true;
        case ButtonType::PauseGame:
            PlayButtonSound(SoundList::CancelSelect);
            SetScreen(ScreenType::Pause);
            if (game != nullptr) {
                game->SetPausedState(true);
            }
            return true;
        case ButtonType::UnPauseGame:
            PlayButtonSound(SoundList::ConfirmSelect);
            SetScreen(ScreenType::Ingame);
            // Calibrated before the game is released, so that play resumes with the way the device
            // is held now as level.
            CalibrateTilt();
            if (game != nullptr) {
                game->SetPausedState(false);
            }
            return true;
        case ButtonType::SelectJoystickControls:
        case ButtonType::SelectTiltControls: {
            // Both buttons share one path; the method chosen here decides the sound, the game's
            // setting and the saved setting.
            const ControlMethods method = ButtonActionType == ButtonType::SelectTiltControls
                                              ? ControlMethods::Tilt
                                              : ControlMethods::Joystick;
            PlayButtonSound(method == ControlMethods::Tilt ? SoundList::HighSelect
                                                           : SoundList::LowSelect);
            if (game != nullptr) {
                game->SetControlMethod(method);
            }
            // Both fields are set before the save call so that one save covers the choice and the
            // fact that it was made.
            if (SaveDataManager* save = SaveDataManager::Instance) {
                save->PlayerAnalytics.HasSelectedControls = true;
                save->PlayerSettings.ControlMethod = method;
                save->SaveData();
            }
            SetScreen(ScreenType::Ingame);
            CalibrateTilt();
            if (game != nullptr) {
                // Choosing a control method also ends a pause, just as UnPauseGame does.
                game->SetPausedState(false);
            }
            return true;
        }
        case ButtonType::ChangeControls:
            // With a controller active the selection screen is not opened; the player gets an
            // error sound and a note instead. The press still counts as handled.
            if (InputManager* input = InputManager::Instance;
                input != nullptr && input->IsControllerActive()) {
                PlayButtonSound(SoundList::ErrorSelect);
                JarLoader::DisplayToastMessage(
                    "You can only change controls while playing in touch mode!");
                const auto& main = input->MainController();
                // The main controller may be missing, so it is tested before its name is read. The
                // search is case-sensitive and finds "keyboard" anywhere in the name.
                if (main && main->RefName.find("keyboard") != std::string::npos) {
                    input->ShowKeyboardControlHelpPopup();
                }
                return true;
            }
            PlayButtonSound(SoundList::Select);
            SetScreen(ScreenType::ControlSelect);
            return true;
        case ButtonType::StartGameMap1:
        case ButtonType::StartGameMap2:
            PlayButtonSound(SoundList::Select);
            if (game != nullptr) {
                // Levels count from 0: the button for map 1 starts level 0 and the one for map 2
                // starts level 1.
                game->StartLevel(ButtonActionType == ButtonType::StartGameMap1 ? 0 : 1);
            }
            return true;
        case ButtonType::GoLevelSelect:
            // The publisher's reward box and interstitials are not shown: no adverts.
            PlayButtonSound(SoundList::Select);
            SetScreen(ScreenType::LevelSelect);
            if (engine::Node* panel = apkManager.Get()) {
                panel->SetActive(false);
            }
            return true;
        // Leads to the same screen as GoLevelSelect, but with the cancel sound and without
        // touching the publisher panel.
        case ButtonType::BackLevelSelect:
            PlayButtonSound(SoundList::CancelSelect);
            SetScreen(ScreenType::LevelSelect);
            return true;
        case ButtonType::PopupMessageYesButton:
            PlayButtonSound(SoundList::ConfirmSelect);
            if (MessagePopupManager* popups = MessagePopupManager::Instance) {
                popups->OnYesClick();
            }
            return true;
        case ButtonType::PopupMessageNoButton:
            PlayButtonSound(SoundList::CancelSelect);
            if (MessagePopupManager* popups = MessagePopupManager::Instance) {
                popups->OnNoClick();
            }
            return true;
        case ButtonType::BackscreenQuit:
            PlayButtonSound(SoundList::CancelSelect);
            // Only a request: the method returns normally afterwards, and CallEvent can still give
            // its haptic feedback.
            GetScene().RequestQuit();
            return true;
        case ButtonType::BackscreenResume:
            PlayButtonSound(SoundList::CancelSelect);
            if (game != nullptr) {
                game->SetBackscreenState(false);
            }
            return true;
        case ButtonType::BackscreenRate:
            PlayButtonSound(SoundList::ConfirmSelect);
            if (game != nullptr) {
                game->OpenRateLink();
            }
            return true;
        case ButtonType::ToggleSound: {
            SoundManager* sounds = SoundManager::Instance;
            // Leaves before either popup, since without a sound manager nothing has been toggled
            // and both texts would be wrong.
            if (sounds == nullptr) {
                return true;
            }
            // The state before the press picks the branch. The muting branch plays no button
            // sound.
            if (sounds->IsSoundEnabled()) {
                sounds->MuteSound();
                ShowPopup("Sound Muted!",
                          "Sounds have been muted!\nThis setting has been saved, toggle sound "
                          "again to unmute!");
            } else {
                // Has to come before the button sound, which would otherwise be requested while
                // sound is still muted.
                sounds->UnmuteSound();
                PlayButtonSound(SoundList::Select);
                ShowPopup("Sound Unmuted!",
                          "Sounds have been unmuted!\nThis setting has been saved, toggle sound "
                          "again to mute!");
            }
            return true;
        }
        case ButtonType::OptionsScreen:
            PlayButtonSound(SoundList::Select);
            SetScreen(ScreenType::Options);
            return true;
        case ButtonType::MediationTestSuite:
            // Accepted without doing anything, so no warning is logged and haptic feedback can
            // still follow.
            return true;
        case ButtonType::DoRefuel:
            PlayButtonSound(SoundList::ConfirmSelect);
            if (RefuelingButton* refuel = RefuelingButton::Instance) {
                refuel->RefuelButtonClick();
            }
            return true;
        case ButtonType::RefuelBikeSelection:
            if (RefuelingButton* refuel = RefuelingButton::Instance) {
                refuel->RefuelBikeSelectionClick();
            }
            return true;
        case ButtonType::FlipVehicle:
            PlayButtonSound(SoundList::Select);
            if (VehicleManager* vehicles = VehicleManager::Instance) {
                vehicles->FlipVehicle();
                vehicles->RepairVehicle();
            }
            return true;
        case ButtonType::ToggleSirenStinger:
        case ButtonType::ToggleSirenWail:
        case ButtonType::ToggleSirenYelp:
        case ButtonType::ToggleSirenOff:
            // The button takes on the returned type, so its next press arrives through another of
            // these four labels and moves the cycle one step on.
            ButtonActionType = AdvanceSiren(ButtonActionType);
            return true;
        case ButtonType::MissionSelectMode1:
            PlayButtonSound(SoundList::ErrorSelect);
            ShowPopup("Not yet available!",
                      "Sorry but the Police Training Ground missions are not yet available! "
                      "They'll be added in an upcoming future update!");
            return true;
        case ButtonType::MissionSelectMode2:
            PlayButtonSound(SoundList::Select);
            if (ScreenManager* screens = ScreenManager::Instance) {
                // Modes count from 0, so the second mode passes 1. It is set before the screen is
                // switched, so the mission screen opens with the mode already chosen.
                screens->SetMissionMode(1);
            }
            SetScreen(ScreenType::MissionSelect);
            return true;
        // These types are known by name but have no action here; returning false also keeps
        // CallEvent from giving haptic feedback.
        case ButtonType::ResetVehiclePosition:
        case ButtonType::SelectBike1:
        case ButtonType::SelectBike2:
        case ButtonType::SelectBike3:
        case ButtonType::SelectBike4:
        case ButtonType::DebugToggleAdmobBanner:
            engine::log::Warning("Unknown button action!");
            return false;
        // Catches every type without a label above, MoreGames and ShowBikeSelect among them.
        default:
            // The rest arrive with the missions and bike select.
            engine::log::Warning("Button action {} is not available in this build",
                                 ButtonTypeName(ButtonActionType));
            return false;
    }
}

// Both ends are tested because an enum value can come from a cast of any number; one outside the
// table gives an empty view. The names are string literals, so a returned view stays valid for the
// whole run.
std::string_view ButtonHandler::ButtonTypeName(ButtonType type) {
    const int index = static_cast<int>(type);
    if (index < 0 || index >= kButtonTypeCount) {
        return {};
    }
    return kButtonTypeNames[static_cast<size_t>(index)];
}

// The reverse of ButtonTypeName. The match is exact and case-sensitive, and an unknown name gives
// nullopt, leaving the caller to choose what to do.
std::optional<ButtonHandler::ButtonType> ButtonHandler::ButtonTypeFromName(std::string_view name) {
    for (size_t i = 0; i < kButtonTypeNames.size(); ++i) {
        if (kButtonTypeNames[i] == name) {
            return static_cast<ButtonType>(i);
        }
    }
    return std::nullopt;
}

bool ButtonHandler::OnPress(bool pressed) {
    // Kept for presses and releases alike and for every event type, before any action runs, since
    // Update depends on it.
    IsPressDown = pressed;
    if (pressed && ButtonEventType == EventType::OnPress) {
        CallEvent();
    }
    // Containers (a scroll view) still learn of the press.
    return false;
}

// Returns true whether or not an action ran, so a button set to another event type gives the same
// answer to a click.
bool ButtonHandler::OnClick() {
    if (ButtonEventType == EventType::OnClick) {
        CallEvent();
    }
    return true;
}

bool ButtonHandler::OnDoubleClick() {
    if (ButtonEventType == EventType::OnDoubleClick) {
        CallEvent();
    }
    return true;
}

// Repeats the action on every update while the button is held, and with it any sound and haptic
// feedback the action brings.
void ButtonHandler::Update() {
    if (ButtonEventType == EventType::OnUpdateWhilePressed && IsPressDown) {
        CallEvent();
    }
}

void ButtonHandler::OnEnable() {
    // Looked up on every enable, not just once: the panel of a reloaded publisher scene
    // replaces the one remembered.
    if (engine::Node* panel = GetScene().FindNode(kPublisherPanelName)) {
        // Replaced only when a panel is found; otherwise the reference from an earlier enable
        // stays as it is.
        apkManager = panel;
    }
}

void ButtonHandler::OnDisable() {
    // A button disabled while held could otherwise still count as pressed when it is enabled
    // again, and Update would go on firing its action without a new press.
    IsPressDown = false;
}

}  // namespace openmoto
