/*
 * Gathers keyboard, controller and touch input behind named buttons and axes, and decides whether
 * the game is in controller or touch mode. Each frame Update empties the value cache, settles
 * which connected controller is the main one and then switches mode if needed; later reads in that
 * frame go through the cache. A named button is looked up in the button map, and the main
 * controller's type picks the column of keys or axes to poll, with the keyboard column used when
 * no controller is available. On-screen controls write their values as extra axes, which are added
 * to the engine's own, and the driving reads prefer them when nonzero. Menu and single-button
 * reads remember their last state, so a press is reported to the first caller only.
 */
#include "game/input/InputManager.h"

#include "engine/core/Scene.h"
#include "engine/input/ButtonMapTable.h"
#include "engine/input/InputService.h"
#include "engine/log/Log.h"
#include "engine/math/Mathf.h"
#include "game/core/GameContext.h"
#include "game/core/GameManager.h"
#include "game/platform/JarLoader.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/ScreenManager.h"

#include <algorithm>

#include <array>
#include <cctype>
#include <filesystem>

namespace openmoto {

namespace {

constexpr std::string_view kTvWarningTitle = "未连接输入设备!";
constexpr std::string_view kTvWarningBody =
    "这是这个游戏的安卓电视版!!\n请连接控制器或android遥控器作为输入设备!";
constexpr std::string_view kKeyboardHelpTitle = "检测到键盘控制器";
constexpr std::string_view kKeyboardHelpBody =
    "[FFFF00]W[-],[FFFF00]A[-],[FFFF00]S[-],[FFFF00]D[-] or [FFFF00]arrow keys[-] to "
    "accelerate and turn\n[FFFF00]Q[-] and [FFFF00]C[-] to switch sirens and camera "
    "angles\n [FFFF00]Shift[-] for handbrake";

std::string ToLower(std::string_view text) {
    std::string lower(text);
    // The character goes through unsigned char because std::tolower is undefined for negative
    // values, which bytes of non-ASCII names can be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(), [text](std::string_view part) {
        return text.find(part) != std::string_view::npos;
    });
}

bool IsZero(float value) {
    return engine::math::Approximately(value, 0.0f);
}

InputManager::InputType ToInputType(engine::input::ButtonInputType type) {
    return type == engine::input::ButtonInputType::Axis ? InputManager::InputType::Axis
                                                        : InputManager::InputType::Key;
}

/// The button map shipped in the content folder, checked against the service's axes.
engine::input::ButtonMapTable LoadContentButtonMap(const engine::Scene& scene,
                                                   const engine::input::InputService* input) {
    std::filesystem::path content;
    // Both a missing GameContext and an empty ContentFolder end up at the built-in map, so the
    // buttons still have a table to be looked up in.
    if (const auto* context = scene.GetService<GameContext>()) {
        content = context->ContentFolder;
    }
    if (content.empty()) {
        engine::log::Warning("Input: no content folder known; using the built-in button map");
        return engine::input::ButtonMapTable::BuiltIn();
    }
    return engine::input::ButtonMapTable::Load(content / "input" / "buttonmap.json",
                                               input != nullptr ? &input->GetAxes() : nullptr);
}

}  // namespace

InputManager* InputManager::Instance = nullptr;

InputManager::~InputManager() {
    // Only the registered instance clears the pointer; destroying a second manager leaves the
    // first one in charge.
    if (Instance == this) {
        Instance = nullptr;
    }
}

void InputManager::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
    // A map set before waking is kept; the content folder is consulted only when there is none.
    if (ButtonMap.empty()) {
        SetButtonMap(LoadContentButtonMap(GetScene(), Engine()));
    }
}

void InputManager::OnDestroy() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

// Order matters here: the cache is emptied before anything polls a button, and the main controller
// is settled before the mode switch, which reads buttons through that controller's column.
void InputManager::Update() {
    if (GetKeyDown("h")) {
        ShowKeyboardControlHelpPopup();
    }
    // Values are polled at most once per name between two clears. Without this the first reading
    // of a button would be returned for good.
    ControllerInputCache.clear();

    const std::vector<std::string> names = GetConnectedJoystickNames();
    // A changed slot count rebuilds the list first, so the walk below compares entries of equal
    // number and can settle the main controller in this same frame.
    if (names.size() != ConnectedControllers.size()) {
        RefreshControllers();
    }
    mIsControllerAvailable = false;
    // A refresh inside the walk rebuilds the list; the walk goes on from the next index, so
    // the main controller may only be settled by the next frame.
    for (size_t i = 0; i < ConnectedControllers.size(); ++i) {
        // Stored names are lower case, so the engine's name is lowered before comparing; otherwise
        // any name with a capital would trigger a refresh every frame.
        const std::string name = i < names.size() ? ToLower(names[i]) : std::string();
        if (name != ConnectedControllers[i].RefName) {
            RefreshControllers();
        } else if (!ConnectedControllers[i].RefName.empty() && !mIsControllerAvailable) {
            // The first slot with a name wins; the availability flag keeps later slots from
            // replacing it. With names "", "pad a", "pad b" the main controller is "pad a".
            mIsControllerAvailable = true;
            mMainController = ConnectedControllers[i];
        }
    }

    // An unplugged pad leaves an empty slot behind, so "nothing connected" means no named
    // controller rather than an empty list.
    const GameManager* game = GameManager::Instance;
    if (!mIsControllerAvailable && game != nullptr && game->IsAndroidTVBuild &&
        !HasGaveControllerWarning) {
        // Raised before the popup manager is looked up, so the warning is attempted once and not
        // on every frame without a controller.
        HasGaveControllerWarning = true;
        if (MessagePopupManager::Instance != nullptr) {
            MessagePopupManager::Instance->ShowMessage(std::string(kTvWarningTitle),
                                                       std::string(kTvWarningBody));
        }
    }

    const engine::input::InputService* input = Engine();
    const int touches = input != nullptr ? input->GetTouchCount() : 0;
    // A controller takes over only while it is being used and no finger is down, and any touch
    // hands the game back. The touch test on both sides keeps the mode from flipping back and
    // forth while a player holds a button and touches the screen. Losing the controller also falls
    // back to touch.
    if (mIsControllerAvailable && !mIsControllerActive) {
        if (IsControllerInUse() && touches == 0) {
            SetControllerActiveState(true);
        }
    } else if (mIsControllerAvailable && mIsControllerActive) {
        if (touches > 0) {
            SetControllerActiveState(false);
        }
    } else if (mIsControllerActive) {
        SetControllerActiveState(false);
    }
}

// Rebuilds the whole map from the table, copying every key and axis name. Pointers and column
// views obtained from the old map are invalid afterwards.
void InputManager::SetButtonMap(const engine::input::ButtonMapTable& table) {
    using Column = engine::input::ButtonMapColumn;
    ButtonMap.clear();
    ButtonMap.reserve(table.GetEntries().size());
    for (const engine::input::ButtonMapEntry& entry : table.GetEntries()) {
        ButtonMapping mapping;
        mapping.RefName = entry.refName;
        // Copies one column of the current entry into the three fields that hold it, so each
        // column below needs only its own targets named.
        auto fill = [&entry](Column column, InputType& type, std::vector<std::string>& keys,
                             std::vector<std::string>& axes) {
            const engine::input::ButtonBinding& binding = entry.Column(column);
            type = ToInputType(binding.type);
            keys = binding.keys;
            axes = binding.axes;
        };
        fill(Column::Keyboard, mapping.KeyboardInputType, mapping.KeyboardKeyName,
             mapping.KeyboardAxisName);
        fill(Column::Xbox, mapping.XboxInputType, mapping.XboxKeyName, mapping.XboxAxisName);
        fill(Column::Sony, mapping.SonyInputType, mapping.SonyKeyName, mapping.SonyAxisName);
        fill(Column::Sony_DS3, mapping.Sony_DS3InputType, mapping.Sony_DS3KeyName,
             mapping.Sony_DS3AxisName);
        fill(Column::Amazon, mapping.AmazonInputType, mapping.AmazonKeyName,
             mapping.AmazonAxisName);
        fill(Column::Default, mapping.DefaultInputType, mapping.DefaultKeyName,
             mapping.DefaultAxisName);
        ButtonMap.push_back(std::move(mapping));
    }
}

// Linear search in which the first of two equal names wins. The pointer refers into ButtonMap, so
// it must not be kept across SetButtonMap.
const InputManager::ButtonMapping* InputManager::FindMapping(std::string_view ButtonRef) const {
    for (const ButtonMapping& mapping : ButtonMap) {
        if (mapping.RefName == ButtonRef) {
            return &mapping;
        }
    }
    return nullptr;
}

// Picks the bindings for the device in charge. The view borrows the mapping's vectors and lives no
// longer than the mapping. Both the flag and the stored controller are tested, because Update
// lowers the flag without resetting the controller. Once a controller is available, the keyboard
// column is no longer consulted here.
InputManager::ColumnView InputManager::ActiveColumn(const ButtonMapping& mapping) const {
    if (!mIsControllerAvailable || !mMainController) {
        return {mapping.KeyboardInputType, &mapping.KeyboardKeyName, &mapping.KeyboardAxisName};
    }
    switch (mMainController->Type) {
        case ButtonMapType::Xbox:
            return {mapping.XboxInputType, &mapping.XboxKeyName, &mapping.XboxAxisName};
        case ButtonMapType::Sony:
            if (mMainController->IsDS3) {
                return {mapping.Sony_DS3InputType, &mapping.Sony_DS3KeyName,
                        &mapping.Sony_DS3AxisName};
            }
            return {mapping.SonyInputType, &mapping.SonyKeyName, &mapping.SonyAxisName};
        case ButtonMapType::Amazon:
            return {mapping.AmazonInputType, &mapping.AmazonKeyName, &mapping.AmazonAxisName};
        case ButtonMapType::Default:
            break;
    }
    return {mapping.DefaultInputType, &mapping.DefaultKeyName, &mapping.DefaultAxisName};
}

// Returns the strongest of the bindings in the active column, or 0 for an unknown name. Axis
// columns can give a signed value, while key columns give exactly 0 or 1. The result is cached
// until the next Update, so an axis written after the first read of a frame shows up one frame
// later.
float InputManager::GetControllerInputValue(std::string_view ButtonName) {
    std::string name(ButtonName);
    if (auto cached = ControllerInputCache.find(name); cached != ControllerInputCache.end()) {
        return cached->second;
    }
    float value = 0.0f;
    if (const ButtonMapping* mapping = FindMapping(ButtonName)) {
        const ColumnView column = ActiveColumn(*mapping);
        if (column.type == InputType::Axis) {
            bool first = true;
            for (const std::string& axis : *column.axes) {
                const float axisValue = GetAxis(axis);
                // The first axis replaces the initial 0 instead of being compared with it;
                // otherwise a single axis at -0.8 would read 0 and the negative half would be
                // lost.
                value = first ? axisValue : std::max(value, axisValue);
                first = false;
            }
        } else {
            for (const std::string& key : *column.keys) {
                value = std::max(value, GetKey(key) ? 1.0f : 0.0f);
            }
        }
    } else if (mReportedMissing.insert(name).second) {
        engine::log::Warning("Input: no button mapping for \"{}\"; it reads 0", name);
    }
    // Unknown names are cached too, with 0. The name is moved from here, so it must not be used
    // after this line.
    ControllerInputCache.emplace(std::move(name), value);
    return value;
}

// A nonzero touch value wins outright. Otherwise the result is forward minus backward, each the
// strongest of three buttons: right trigger 0.8 against left trigger 0.3 gives 0.5, and both fully
// pressed cancel to 0.
float InputManager::GetAcceleration() {
    const float touch = GetAxis("Vertical_TouchInput");
    if (!IsZero(touch)) {
        return touch;
    }
    const float forward =
        std::max({GetControllerInputValue("right_trigger"), GetControllerInputValue("btn_bottom"),
                  GetControllerInputValue("dpad_up")});
    const float backward =
        std::max({GetControllerInputValue("left_trigger"), GetControllerInputValue("btn_left"),
                  GetControllerInputValue("dpad_down")});
    // Clamping before subtracting drops negative readings, so an axis at -1 counts as not pressed
    // instead of pushing the other way.
    return engine::math::Clamp01(forward) - engine::math::Clamp01(backward);
}

float InputManager::GetHorizontalTurn() {
    float h = GetControllerInputValue("left_analog_horizontal");
    const float left = GetControllerInputValue("dpad_left");
    const float right = GetControllerInputValue("dpad_right");
    // Equal readings are added with their sign, which suits both directions being bound to one
    // signed axis: -1 on each turns left by 1. Differing readings are taken as separate presses,
    // left subtracting and right adding.
    if (left == right) {
        h += left;
    } else if (left > 0.0f) {
        h -= left;
    } else if (right > 0.0f) {
        h += right;
    }
    const float touch = GetAxis("Horizontal_TouchInput");
    return !IsZero(touch) ? touch : h;
}

float InputManager::GetWheelie() {
    const float touch = GetAxis("Lean_TouchInput");
    return !IsZero(touch) ? touch : GetControllerInputValue("left_analog_vertical");
}

float InputManager::GetHandbrake() {
    return GetControllerInputValue("left_bumper");
}

float InputManager::GetNitro() {
    return GetControllerInputValue("right_bumper");
}

// Merges the stick and the d-pad into one step value, negative for d-pad left or up and positive
// for right or down, and reports it only when it changes. Holding d-pad down gives 1 once and then
// 0; letting go stores 0, so the next press counts again. Since the call updates the stored value,
// a second call in the same frame returns 0.
float InputManager::GetMenuNavigation() {
    const float h = GetControllerInputValue("left_analog_horizontal");
    const float v = GetControllerInputValue("left_analog_vertical");
    const float left = GetControllerInputValue("dpad_left");
    const float right = GetControllerInputValue("dpad_right");
    const float up = GetControllerInputValue("dpad_up");
    const float down = GetControllerInputValue("dpad_down");

    float d = 0.0f;
    if (left == right) {
        d = left;
    } else if (left > 0.0f) {
        d = -left;
    } else if (right > 0.0f) {
        d = right;
    }
    if (up == down) {
        d += up;
    } else if (up > 0.0f) {
        d -= up;
    } else if (down > 0.0f) {
        d += down;
    }
    float n = d;
    // The vertical stick takes precedence and the horizontal one counts only while it is at rest,
    // so a diagonal push is not added up twice.
    if (!IsZero(v)) {
        n = v + d;
    } else if (!IsZero(h)) {
        n = h + d;
    }
    // Stick and d-pad together can reach 2 or more; clamping first means that pressing a second
    // control at full deflection is not seen as a change.
    n = std::clamp(n, -1.0f, 1.0f);
    if (n == LastMenuNavigation) {
        return 0.0f;
    }
    LastMenuNavigation = n;
    return n;
}

// True once per press of either button. Both share one latch, so pressing the second while the
// first is held gives no new confirm; both must be released first.
bool InputManager::GetMenuConfirm() {
    const bool pressed =
        GetControllerInputValue("btn_start") > 0.0f || GetControllerInputValue("btn_bottom") > 0.0f;
    if (pressed && !LastMenuConfirm) {
        LastMenuConfirm = true;
        return true;
    }
    if (!pressed) {
        LastMenuConfirm = false;
    }
    return false;
}

// Reports the moment a button goes down. A release also updates the remembered state but returns
// false, which arms the next press. Each caller needs its own flag, because the first call after a
// press uses it up.
bool InputManager::EdgeOf(std::string_view ButtonName, bool& last) {
    const bool pressed = GetControllerInputValue(ButtonName) > 0.0f;
    if (pressed == last) {
        return false;
    }
    last = pressed;
    return pressed;
}

bool InputManager::GetBackscreenKey() {
    return EdgeOf("btn_select", LastBackscreenKey);
}

bool InputManager::GetTopButton() {
    return EdgeOf("btn_top", LastTopButton);
}

bool InputManager::GetRightButton() {
    return EdgeOf("btn_right", LastRightButton);
}

// Reads the keyboard column whichever controller is in charge, and bypasses the cache by asking
// for fresh key presses. A button bound to a keyboard axis gives false, as does an unknown one.
bool InputManager::GetKeyboardButtonDown(std::string_view ButtonRef) const {
    const ButtonMapping* mapping = FindMapping(ButtonRef);
    if (mapping == nullptr || mapping->KeyboardInputType != InputType::Key) {
        return false;
    }
    return std::any_of(mapping->KeyboardKeyName.begin(), mapping->KeyboardKeyName.end(),
                       [this](const std::string& key) { return GetKeyDown(key); });
}

float InputManager::GetAxis(std::string_view AxisName) const {
    const engine::input::InputService* input = Engine();
    const float engineValue = input != nullptr ? input->GetAxis(AxisName) : 0.0f;
    return std::clamp(engineValue + GetExtraAxisVal(AxisName), -1.0f, 1.0f);
}

float InputManager::GetAxisRaw(std::string_view AxisName) const {
    const engine::input::InputService* input = Engine();
    const float engineValue = input != nullptr ? input->GetAxisRaw(AxisName) : 0.0f;
    return std::clamp(engineValue + GetExtraAxisVal(AxisName), -1.0f, 1.0f);
}

// Stores one value per name, overwriting the earlier one. It stays until written again, so a
// control that is let go must write 0 for the driving reads to return to other input.
void InputManager::SetAxis(std::string_view AxisName, float Value) {
    for (InputData& data : InputExtra) {
        if (data.InputName == AxisName) {
            data.Value = Value;
            return;
        }
    }
    InputExtra.emplace_back(std::string(AxisName), Value);
}

float InputManager::GetExtraAxisVal(std::string_view AxisName) const {
    for (const InputData& data : InputExtra) {
        if (data.InputName == AxisName) {
            return data.Value;
        }
    }
    return 0.0f;
}

bool InputManager::GetKey(std::string_view KeyName) const {
    const engine::input::InputService* input = Engine();
    return input != nullptr && input->GetKey(KeyName);
}

bool InputManager::GetKeyDown(std::string_view KeyName) const {
    const engine::input::InputService* input = Engine();
    return input != nullptr && input->GetKeyDown(KeyName);
}

bool InputManager::GetKey(int KeyCode) const {
    const engine::input::InputService* input = Engine();
    return input != nullptr && input->GetKey(KeyCode);
}

bool InputManager::GetKeyDown(int KeyCode) const {
    const engine::input::InputService* input = Engine();
    return input != nullptr && input->GetKeyDown(KeyCode);
}

bool InputManager::GetButton(std::string_view ButtonName) const {
    const engine::input::InputService* input = Engine();
    return input != nullptr && input->GetButton(ButtonName);
}

bool InputManager::GetButtonDown(std::string_view ButtonName) const {
    const engine::input::InputService* input = Engine();
    return input != nullptr && input->GetButtonDown(ButtonName);
}

std::vector<std::string> InputManager::GetConnectedJoystickNames() const {
    const engine::input::InputService* input = Engine();
    return input != nullptr ? input->GetConnectedJoystickNames() : std::vector<std::string>{};
}

// Rebuilds the list from the engine's current names and forgets the main controller, which the
// walk in Update then chooses again.
void InputManager::RefreshControllers() {
    ConnectedControllers.clear();
    mIsControllerAvailable = false;
    mMainController.reset();
    bool sawKeyboard = false;
    for (const std::string& engineName : GetConnectedJoystickNames()) {
        std::string name = ToLower(engineName);
        sawKeyboard = sawKeyboard || name.find("keyboard") != std::string::npos;
        // Empty names are kept as entries, so list indices stay equal to the engine's slots, which
        // the comparison in Update relies on.
        ConnectedControllers.emplace_back(GetControllerType(name), name, AreTriggersFlipped(name),
                                          IsControllerDS3(name));
    }
    // Shown after the loop, so several keyboard entries still give one popup per refresh.
    if (sawKeyboard) {
        ShowKeyboardControlHelpPopup();
    }
}

void InputManager::SetControllerActiveState(bool IsActive) {
    // Set before the calls below, so that whatever they reach already finds the new mode.
    mIsControllerActive = IsActive;
    GameManager* game = GameManager::Instance;
    if (IsActive) {
        const std::string name = mMainController ? mMainController->RefName : std::string();
        JarLoader::DisplayToastMessage("Now using " + name + " for game input!");
        if (game != nullptr) {
            game->SetControllerUIMode();
        }
        ScreenManager* screens = ScreenManager::Instance;
        // If the ControlSelect screen is open when a controller takes over, the game goes on to
        // Ingame; other screens stay as they are.
        if (screens != nullptr &&
            screens->IsScreenActive(ScreenManager::ScreenType::ControlSelect)) {
            screens->SetScreen(ScreenManager::ScreenType::Ingame, true);
        }
    } else {
        // The same path serves a touch and a lost controller; only the latter gets the prefix,
        // judged by the flag Update has just settled.
        const std::string prefix = mIsControllerAvailable ? "" : "Controller disconnected! ";
        JarLoader::DisplayToastMessage(prefix + "Now using touch for game input!");
        if (game != nullptr) {
            game->SetTouchUIMode();
        }
    }
}

// Looks for a nonzero reading on any mapped button except those skipped below. Its reads fill the
// frame's cache, so it relies on Update having cleared it. On a TV build an available controller
// counts as in use without being touched.
bool InputManager::IsControllerInUse() {
    if (GameManager::Instance != nullptr && GameManager::Instance->IsAndroidTVBuild) {
        return true;
    }
    // Triggers and the two menu buttons do not take the game away from touch.
    for (const ButtonMapping& mapping : ButtonMap) {
        if (mapping.RefName.find("trigger") != std::string::npos ||
            mapping.RefName == "btn_select" || mapping.RefName == "btn_start") {
            continue;
        }
        if (!IsZero(GetControllerInputValue(mapping.RefName))) {
            return true;
        }
    }
    return false;
}

void InputManager::ShowKeyboardControlHelpPopup() {
    if (MessagePopupManager::Instance == nullptr) {
        engine::log::Warning("Input: no popup manager for the keyboard help");
        return;
    }
    MessagePopupManager::Instance->ShowMessage(std::string(kKeyboardHelpTitle),
                                               std::string(kKeyboardHelpBody));
}

// Gives copies of the names in the column now in charge, so the answer changes with the main
// controller. An unknown button yields an empty list.
std::vector<std::string> InputManager::GetButtonKeyNames(std::string_view ButtonRef) const {
    const ButtonMapping* mapping = FindMapping(ButtonRef);
    return mapping != nullptr ? *ActiveColumn(*mapping).keys : std::vector<std::string>{};
}

std::vector<std::string> InputManager::GetButtonAxisNames(std::string_view ButtonRef) const {
    const ButtonMapping* mapping = FindMapping(ButtonRef);
    return mapping != nullptr ? *ActiveColumn(*mapping).axes : std::vector<std::string>{};
}

InputManager::InputType InputManager::GetButtonInputType(std::string_view ButtonRef) const {
    const ButtonMapping* mapping = FindMapping(ButtonRef);
    // An unknown button also answers Key, so this value alone does not show that a mapping exists.
    return mapping != nullptr ? ActiveColumn(*mapping).type : InputType::Key;
}

// Sorts a controller by parts of its name, ignoring case; the first group that matches wins, and a
// name matching none, such as "wireless controller", gets the Default column.
InputManager::ButtonMapType InputManager::GetControllerType(std::string_view ControllerRef) {
    const std::string name = ToLower(ControllerRef);
    if (ContainsAny(name, {"xbox", "x-box", "onlive", "nvidia", "madcatz gamepad"})) {
        return ButtonMapType::Xbox;
    }
    if (ContainsAny(name, {"playstation", "motioninjoy"})) {
        return ButtonMapType::Sony;
    }
    if (ContainsAny(name, {"amazon"})) {
        return ButtonMapType::Amazon;
    }
    return ButtonMapType::Default;
}

// Each of these parts also matches the Sony test above ("playstation3" contains "playstation"), so
// unless an Xbox part matches first, the type is Sony and ActiveColumn reaches its DS3 branch.
bool InputManager::IsControllerDS3(std::string_view ControllerRef) {
    return ContainsAny(ToLower(ControllerRef), {"playstation3", "motioninjoy", "playstation(r)3"});
}

// Narrower than the Xbox test: an "nvidia" name gets the Xbox column either way, but counts as
// flipped only if it holds the full "nvidia controller v01" or another part listed here.
bool InputManager::AreTriggersFlipped(std::string_view ControllerRef) {
    return ContainsAny(ToLower(ControllerRef),
                       {"nvidia controller v01", "x-box", "xbox", "onlive"});
}

// Looked up on every call and null when the scene has no input service; the callers here check for
// that and read as idle.
engine::input::InputService* InputManager::Engine() const {
    return GetScene().GetService<engine::input::InputService>();
}

}  // namespace openmoto
