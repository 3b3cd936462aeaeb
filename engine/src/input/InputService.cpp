/*
 * Collects input as it arrives and publishes it once per frame, so that queries about keys,
 * buttons and axes agree for the whole frame. Events change live state only: the Track marks,
 * liveAxes and the touch set. Advance polls the backend and then calls SettleFrame, which copies
 * the live state into what the getters read and works out each axis from its bindings. Controllers
 * sit in slots that are emptied and reused but not removed, so a slot number keeps its meaning.
 * Axis states point into mAxes and have to be rebuilt whenever it changes.
 */
#include "engine/input/InputService.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/InputBackend.h"
#include "engine/log/Log.h"

#include <algorithm>

#include <cmath>

namespace engine::input {
namespace {

// Raw axis magnitude at which an axis read as a button counts as pressed.
constexpr float kButtonPressPoint = 0.5f;

/// The value of largest magnitude; the first on a tie.
float Furthest(float best, float candidate) {
    return std::abs(candidate) > std::abs(best) ? candidate : best;
}

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

// Remembers a change until the next Settle. A press and release between two frames leaves both
// marks, so that frame reports down and up with held false.
void InputService::Track::Set(bool pressed) {
    if (pressed && !live) {
        live = true;
        pressedSinceFrame = true;
    } else if (!pressed && live) {
        live = false;
        releasedSinceFrame = true;
    }
}

// Runs once a frame: clearing the marks is what limits down and up to one frame.
void InputService::Track::Settle() {
    held = live;
    down = pressedSinceFrame;
    up = releasedSinceFrame;
    pressedSinceFrame = false;
    releasedSinceFrame = false;
}

InputService::InputService(AxisTable axes) : mAxes(std::move(axes)) {
    RebuildAxisStates();
}

InputService::~InputService() = default;

void InputService::Attach(Scene& scene) {
    scene.AddSystem(*this);
    scene.SetService<InputService>(this);
    // Points into the scene, so Detach has to run before the scene goes away, and before another
    // is attached, as Detach clears it whichever scene is given.
    mTime = &scene.GetTime();
}

void InputService::Detach(Scene& scene) {
    scene.RemoveSystem(*this);
    if (scene.GetService<InputService>() == this) {
        scene.SetService<InputService>(nullptr);
    }
    mTime = nullptr;
}

// Smoothing and button states start over; overrides survive for axes of the same name.
void InputService::SetAxes(AxisTable axes) {
    mAxes = std::move(axes);
    RebuildAxisStates();
}

void InputService::RebuildAxisStates() {
    NameMap<AxisState> previous = std::move(mAxisStates);
    mAxisStates.clear();
    for (const AxisDefinition& definition : mAxes.GetAxes()) {
        AxisState state;
        // Points into mAxes, so replacing the table without this rebuild would leave it dangling.
        // `bindings` has one state per binding at the same index, which SettleFrame relies on.
        state.definition = &definition;
        state.bindings.resize(definition.bindings.size());
        if (auto it = previous.find(definition.name); it != previous.end()) {
            state.override = it->second.override;
        }
        mAxisStates.emplace(definition.name, std::move(state));
    }
}

void InputService::OnInput() {
    // Unscaled time keeps axes moving while the game is slowed or stopped by the time scale.
    // Without a scene dt is 0, and just instant axes react.
    Advance(mTime != nullptr ? mTime->GetUnscaledDeltaTime() : 0.0f);
}

void InputService::Advance(float unscaledDt) {
    if (mBackend != nullptr) {
        mBackend->Poll(*this);
    }
    SettleFrame(unscaledDt);
}

void InputService::OnPlatformEvent(const PlatformEvent& event) {
    std::visit(
        Overloaded{
            [this](const KeyEvent& key) {
                // A repeat that arrives after ReleaseAll would otherwise look like a new press.
                if (!key.repeat && key.keyCode != 0) {
                    mKeys[key.keyCode].Set(key.down);
                }
            },
            [this](const PointerDown& pointer) {
                // The mouse is not a finger and must not raise the touch count.
                if (pointer.pointerId != kMousePointerId) {
                    mLiveTouches.insert(pointer.pointerId);
                }
            },
            [this](const PointerUp& pointer) { mLiveTouches.erase(pointer.pointerId); },
            [this](const WindowFocus& focus) {
                // Keys released while another window has the focus never reach us.
                if (!focus.focused) {
                    ReleaseAll();
                }
            },
            [this](const ControllerAdded& added) {
                ConnectController(added.controllerId, added.name);
            },
            [this](const ControllerRemoved& removed) {
                DisconnectController(removed.controllerId);
            },
            [this](const ControllerAxis& axis) {
                Controller* controller = FindController(axis.controllerId);
                if (controller != nullptr && axis.axis >= 0 && axis.axis < kGamepadAxisCount) {
                    // Triggers rest at 0 and have no negative side; sticks run from -1 to 1.
                    const float low = IsGamepadTrigger(axis.axis) ? 0.0f : -1.0f;
                    controller->liveAxes[static_cast<size_t>(axis.axis)] =
                        std::clamp(axis.value, low, 1.0f);
                }
            },
            [this](const ControllerButton& button) {
                Controller* controller = FindController(button.controllerId);
                if (controller != nullptr && button.button >= 0 &&
                    button.button < kGamepadButtonCount) {
                    controller->buttons[static_cast<size_t>(button.button)].Set(button.down);
                }
            },
            [](const auto&) {},
        },
        event);
}

void InputService::ReleaseAll() {
    for (auto& [code, track] : mKeys) {
        // Set, rather than emptying the map, lets each held key still report its release in the
        // next frame. Controllers are left as they are.
        track.Set(false);
    }
    mLiveTouches.clear();
}

InputService::Controller* InputService::FindController(int id) {
    const auto it = std::find_if(mControllers.begin(), mControllers.end(),
                                 [id](const Controller& c) { return c.id == id; });
    return it == mControllers.end() ? nullptr : &*it;
}

void InputService::ConnectController(int id, std::string_view name) {
    if (id < 0) {
        log::Warning("Ignoring a controller with the invalid id {}", id);
        return;
    }
    // A known id only gets the new name; its buttons and axes keep their state.
    if (Controller* known = FindController(id)) {
        known->name = name;
        return;
    }
    // Takes the first empty slot: if slot 1 of two was unplugged, the next controller becomes slot
    // 1 and slot 2 stays what it was.
    auto slot = std::find_if(mControllers.begin(), mControllers.end(),
                             [](const Controller& c) { return c.id < 0; });
    if (slot == mControllers.end()) {
        slot = mControllers.emplace(mControllers.end());
    } else {
        *slot = Controller{};
    }
    slot->id = id;
    slot->name = name;
    log::Info("Controller connected: \"{}\" (slot {})", slot->name,
              slot - mControllers.begin() + 1);
}

void InputService::DisconnectController(int id) {
    Controller* controller = FindController(id);
    if (controller == nullptr) {
        return;
    }
    log::Info("Controller disconnected: \"{}\"", controller->name);
    // The slot stays, empty: its buttons report their release in the next frame.
    controller->id = -1;
    controller->name.clear();
    controller->liveAxes.fill(0.0f);
    for (Track& button : controller->buttons) {
        button.Set(false);
    }
}

// Takes effect when the next frame settles and holds until it is cleared with no value or the axis
// is gone from a new table.
void InputService::SetAxisOverride(std::string_view axisName, std::optional<float> value) {
    auto it = mAxisStates.find(axisName);
    if (it == mAxisStates.end()) {
        log::Error("Input axis \"{}\" is not defined; it cannot be set", axisName);
        return;
    }
    it->second.override =
        value ? std::optional<float>(std::clamp(*value, -1.0f, 1.0f)) : std::nullopt;
}

bool InputService::RumbleController(size_t slot, float low, float high, int milliseconds) {
    // `slot` counts from 0 here, while joystick numbers in bindings and names count from 1.
    if (slot >= mControllers.size() || mControllers[slot].id < 0 || mBackend == nullptr) {
        return false;
    }
    return mBackend->Rumble(mControllers[slot].id, low, high, milliseconds);
}

void InputService::SetTextKeyboardShown(bool shown) {
    mTextKeyboardShown = shown;
    if (mBackend != nullptr) {
        mBackend->SetTextKeyboardShown(shown);
    }
}

// Joystick 0 takes the value furthest from rest: 0.3 and -0.8 on two controllers give -0.8. `axis`
// is used as an index, so it must be a real axis.
float InputService::ControllerAxisValue(int axis, int joystick) const {
    const auto index = static_cast<size_t>(axis);
    if (joystick > 0) {
        const auto slot = static_cast<size_t>(joystick - 1);
        return slot < mControllers.size() ? mControllers[slot].axes[index] : 0.0f;
    }
    float value = 0.0f;
    for (const Controller& controller : mControllers) {
        value = Furthest(value, controller.axes[index]);
    }
    return value;
}

// `pick` chooses held, down or up. A key with no entry has not been seen yet and reads as false,
// and a button code with joystick 0 matches any controller.
template <class Pick>
bool InputService::ReadCode(const InputCode& code, Pick pick) const {
    if (code.kind == InputCode::Kind::Key) {
        const auto it = mKeys.find(code.code);
        return it != mKeys.end() && pick(it->second);
    }
    if (code.code < 0 || code.code >= kGamepadButtonCount) {
        return false;
    }
    const auto button = static_cast<size_t>(code.code);
    if (code.joystick > 0) {
        const auto slot = static_cast<size_t>(code.joystick - 1);
        return slot < mControllers.size() && pick(mControllers[slot].buttons[button]);
    }
    return std::any_of(mControllers.begin(), mControllers.end(),
                       [&](const Controller& c) { return pick(c.buttons[button]); });
}

float InputService::BindingTarget(const AxisBinding& binding) const {
    float target = 0.0f;
    if (binding.IsAnalog()) {
        target = ApplyDeadZone(ControllerAxisValue(binding.gamepadAxis, binding.joystick),
                               binding.deadZone);
    } else {
        const auto held = [](const Track& track) { return track.held; };
        const auto anyHeld = [&](const std::vector<InputCode>& codes) {
            return std::any_of(codes.begin(), codes.end(),
                               [&](const InputCode& code) { return ReadCode(code, held); });
        };
        // Both directions held cancel out: 1 - 1 = 0.
        target =
            (anyHeld(binding.positive) ? 1.0f : 0.0f) - (anyHeld(binding.negative) ? 1.0f : 0.0f);
    }
    return binding.invert ? -target : target;
}

void InputService::SettleFrame(float dt) {
    // Keys and controllers settle first, because BindingTarget reads `held` and `axes`, not the
    // live values.
    for (auto& [code, track] : mKeys) {
        track.Settle();
    }
    for (Controller& controller : mControllers) {
        controller.axes = controller.liveAxes;
        for (Track& button : controller.buttons) {
            button.Settle();
        }
    }
    mJoystickNames.clear();
    // Empty slots add an empty name, so the index in the list stays the slot.
    for (const Controller& controller : mControllers) {
        mJoystickNames.push_back(controller.name);
    }
    mTouchCount = static_cast<int>(mLiveTouches.size());
    mAcceleration = mLiveAcceleration;

    for (auto& [name, state] : mAxisStates) {
        float raw = 0.0f;
        float value = 0.0f;
        const std::vector<AxisBinding>& bindings = state.definition->bindings;
        for (size_t i = 0; i < bindings.size(); ++i) {
            BindingState& binding = state.bindings[i];
            binding.raw = BindingTarget(bindings[i]);
            // Each binding is smoothed by itself and the furthest one wins, so a key still ramping
            // at 0.4 loses to a stick at -0.7.
            binding.value = SmoothAxisValue(binding.value, binding.raw, bindings[i], dt);
            raw = Furthest(raw, binding.raw);
            value = Furthest(value, binding.value);
        }
        // The bindings above keep running under an override, so clearing it brings back their
        // current value at once.
        if (state.override) {
            raw = *state.override;
            value = *state.override;
        }
        state.raw = std::clamp(raw, -1.0f, 1.0f);
        state.value = std::clamp(value, -1.0f, 1.0f);
        // Uses raw, so smoothing does not delay a press; either direction counts, so -0.6 is
        // pressed. Settling right after makes the change visible in this same frame.
        state.button.Set(std::abs(state.raw) >= kButtonPressPoint);
        state.button.Settle();
    }
}

void InputService::ReportOnce(const std::string& key, std::string_view message) const {
    // `second` is true only when the key is new, which keeps a getter called every frame from
    // filling the log.
    if (mReportedNames.insert(key).second) {
        log::Error("{}", message);
    }
}

const InputService::AxisState* InputService::FindAxis(std::string_view axisName) const {
    const auto it = mAxisStates.find(axisName);
    if (it == mAxisStates.end()) {
        ReportOnce(std::string("axis:") + std::string(axisName),
                   fmt::format("Input axis \"{}\" is not defined", axisName));
        return nullptr;
    }
    return &it->second;
}

float InputService::GetAxis(std::string_view axisName) const {
    const AxisState* state = FindAxis(axisName);
    return state == nullptr ? 0.0f : state->value;
}

float InputService::GetAxisRaw(std::string_view axisName) const {
    const AxisState* state = FindAxis(axisName);
    return state == nullptr ? 0.0f : state->raw;
}

// Reports nothing, so it can be asked about axes that may not exist.
bool InputService::HasAxis(std::string_view axisName) const {
    return mAxisStates.find(axisName) != mAxisStates.end();
}

bool InputService::GetButton(std::string_view axisName) const {
    const AxisState* state = FindAxis(axisName);
    return state != nullptr && state->button.held;
}

bool InputService::GetButtonDown(std::string_view axisName) const {
    const AxisState* state = FindAxis(axisName);
    return state != nullptr && state->button.down;
}

bool InputService::GetButtonUp(std::string_view axisName) const {
    const AxisState* state = FindAxis(axisName);
    return state != nullptr && state->button.up;
}

template <class Pick>
bool InputService::ReadName(std::string_view inputName, Pick pick) const {
    // Failed parses are cached too, as an empty optional, so each name is parsed once.
    auto it = mParsedNames.find(inputName);
    if (it == mParsedNames.end()) {
        it = mParsedNames.emplace(std::string(inputName), ParseInputName(inputName)).first;
    }
    if (!it->second) {
        ReportOnce("input:" + std::string(inputName),
                   fmt::format("\"{}\" is not the name of a key or controller button", inputName));
        return false;
    }
    return ReadCode(*it->second, pick);
}

// Takes controller buttons as well, such as "gamepad 1 a"; the overloads with a number are for
// keyboard keys only.
bool InputService::GetKey(std::string_view inputName) const {
    return ReadName(inputName, [](const Track& t) { return t.held; });
}

bool InputService::GetKeyDown(std::string_view inputName) const {
    return ReadName(inputName, [](const Track& t) { return t.down; });
}

bool InputService::GetKeyUp(std::string_view inputName) const {
    return ReadName(inputName, [](const Track& t) { return t.up; });
}

bool InputService::GetKey(int keyCode) const {
    return ReadCode({InputCode::Kind::Key, keyCode, 0}, [](const Track& t) { return t.held; });
}

bool InputService::GetKeyDown(int keyCode) const {
    return ReadCode({InputCode::Kind::Key, keyCode, 0}, [](const Track& t) { return t.down; });
}

bool InputService::GetKeyUp(int keyCode) const {
    return ReadCode({InputCode::Kind::Key, keyCode, 0}, [](const Track& t) { return t.up; });
}

}  // namespace engine::input
