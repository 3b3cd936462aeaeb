#pragma once

#include "engine/core/Component.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::input {
class ButtonMapTable;
class InputService;
}  // namespace engine::input

namespace openmoto {

/// The one place the game reads its controls: the engine's named axes and keys, the extra
/// axis values written by the on-screen controls and the tilt reader, and a per-family
/// controller button map from abstract button names ("btn_bottom", "left_trigger") to
/// engine keys or axes. It also decides whether the game is played with a controller or
/// with touch and tells the player about every switch.
///
/// Runs early in the frame (kExecutionOrder) so that most readers see this frame's cache.
class InputManager : public engine::Copyable<InputManager> {
public:
    static constexpr int kExecutionOrder = -100;

    /// The controller family, which picks the mapping column.
    enum class ButtonMapType : int { Xbox = 0, Sony = 1, Amazon = 2, Default = 3 };
    /// How one column of a mapping is read.
    enum class InputType : int { Key = 0, Axis = 1 };

    /// One abstract controller button in each of the six columns. Keys are engine input
    /// names ("w", "left shift", "gamepad a"); axes are names of the engine's axis table.
    struct ButtonMapping {
        std::string RefName;
        InputType KeyboardInputType = InputType::Key;
        std::vector<std::string> KeyboardKeyName;
        std::vector<std::string> KeyboardAxisName;
        InputType XboxInputType = InputType::Key;
        std::vector<std::string> XboxKeyName;
        std::vector<std::string> XboxAxisName;
        InputType SonyInputType = InputType::Key;
        std::vector<std::string> SonyKeyName;
        std::vector<std::string> SonyAxisName;
        InputType Sony_DS3InputType = InputType::Key;
        std::vector<std::string> Sony_DS3KeyName;
        std::vector<std::string> Sony_DS3AxisName;
        InputType AmazonInputType = InputType::Key;
        std::vector<std::string> AmazonKeyName;
        std::vector<std::string> AmazonAxisName;
        InputType DefaultInputType = InputType::Key;
        std::vector<std::string> DefaultKeyName;
        std::vector<std::string> DefaultAxisName;
    };

    /// One connected controller.
    struct ControllerData {
        ControllerData() = default;
        ControllerData(ButtonMapType InType, std::string InRefName, bool InIsTriggersFlipped,
                       bool InIsDS3)
            : Type(InType),
              RefName(std::move(InRefName)),
              IsTriggersFlipped(InIsTriggersFlipped),
              IsDS3(InIsDS3) {}

        ButtonMapType Type = ButtonMapType::Default;
        std::string RefName;             ///< the engine's name for it, lower-cased
        bool IsTriggersFlipped = false;  ///< recorded only
        bool IsDS3 = false;              ///< a PlayStation 3 pad: its own mapping column
    };

    /// One extra axis value.
    struct InputData {
        InputData() = default;
        InputData(std::string InInputName, float InValue)
            : InputName(std::move(InInputName)), Value(InValue) {}

        std::string InputName;
        float Value = 0.0f;
    };

    static InputManager* Instance;

    InputManager() = default;
    InputManager(const InputManager& other) = default;
    ~InputManager() override;

    /// One entry per axis name ever set.
    std::vector<InputData> InputExtra;
    /// One entry per name the engine reports, in its order.
    std::vector<ControllerData> ConnectedControllers;
    /// The mappings; filled from content/input/buttonmap.json at creation when left empty.
    std::vector<ButtonMapping> ButtonMap;
    bool HasGaveControllerWarning = false;
    /// Reference-name values read this frame.
    std::unordered_map<std::string, float> ControllerInputCache;
    float LastMenuNavigation = 0.0f;
    bool LastMenuConfirm = false;
    bool LastBackscreenKey = false;
    bool LastTopButton = false;
    bool LastRightButton = false;

    /// A controller with a non-empty name is connected.
    bool IsControllerAvailable() const { return mIsControllerAvailable; }
    /// The game is played with the controller rather than touch.
    bool IsControllerActive() const { return mIsControllerActive; }
    /// The controller whose mapping column is used; empty for none.
    const std::optional<ControllerData>& MainController() const { return mMainController; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    /// Replaces ButtonMap with the engine table's entries.
    void SetButtonMap(const engine::input::ButtonMapTable& table);

    // Accessors for the rest of the game; all read this frame's values.
    /// The value of one reference name in the main controller's column (cached per frame).
    float GetControllerInputValue(std::string_view ButtonName);
    /// -1..1; the on-screen pedals win whenever they are non-zero.
    float GetAcceleration();
    /// Positive steers right.
    float GetHorizontalTurn();
    float GetWheelie();
    float GetHandbrake();
    float GetNitro();
    /// -1..1, reported once per change; negative is left/up.
    float GetMenuNavigation();
    /// True only on the frame a confirm press begins.
    bool GetMenuConfirm();
    bool GetBackscreenKey();
    bool GetTopButton();
    bool GetRightButton();
    /// True on the frame one of the keyboard column's keys of ButtonRef goes down, whichever
    /// column is in use: the desktop keyboard's shortcuts work beside a controller.
    bool GetKeyboardButtonDown(std::string_view ButtonRef) const;
    /// Engine axis plus the extra value of that name, clamped to -1..1.
    float GetAxis(std::string_view AxisName) const;
    /// The same with the engine's unsmoothed value.
    float GetAxisRaw(std::string_view AxisName) const;
    void SetAxis(std::string_view AxisName, float Value);
    float GetExtraAxisVal(std::string_view AxisName) const;

    bool GetKey(std::string_view KeyName) const;
    bool GetKeyDown(std::string_view KeyName) const;
    bool GetKey(int KeyCode) const;
    bool GetKeyDown(int KeyCode) const;
    bool GetButton(std::string_view ButtonName) const;
    bool GetButtonDown(std::string_view ButtonName) const;
    /// Empty entries for unplugged slots.
    std::vector<std::string> GetConnectedJoystickNames() const;

    void RefreshControllers();
    void SetControllerActiveState(bool IsActive);
    bool IsControllerInUse();
    void ShowKeyboardControlHelpPopup();
    /// The column of the first mapping named ButtonRef; empty lists (and Key) when none.
    std::vector<std::string> GetButtonKeyNames(std::string_view ButtonRef) const;
    std::vector<std::string> GetButtonAxisNames(std::string_view ButtonRef) const;
    InputType GetButtonInputType(std::string_view ButtonRef) const;

    /// Family from a lower-cased controller name.
    static ButtonMapType GetControllerType(std::string_view ControllerRef);
    static bool IsControllerDS3(std::string_view ControllerRef);
    static bool AreTriggersFlipped(std::string_view ControllerRef);

private:
    /// One column of a mapping.
    struct ColumnView {
        InputType type;
        const std::vector<std::string>* keys;
        const std::vector<std::string>* axes;
    };

    engine::input::InputService* Engine() const;
    const ButtonMapping* FindMapping(std::string_view ButtonRef) const;
    /// Keyboard while no controller is available, else the main controller's family.
    ColumnView ActiveColumn(const ButtonMapping& mapping) const;
    /// True on the frame the button goes down; `last` holds its previous state.
    bool EdgeOf(std::string_view ButtonName, bool& last);

    bool mIsControllerAvailable = false;
    bool mIsControllerActive = false;
    std::optional<ControllerData> mMainController;
    /// Reference names without a mapping, reported once each.
    std::set<std::string, std::less<>> mReportedMissing;
};

using ButtonMapping = InputManager::ButtonMapping;
using ControllerData = InputManager::ControllerData;
using InputData = InputManager::InputData;

}  // namespace openmoto
