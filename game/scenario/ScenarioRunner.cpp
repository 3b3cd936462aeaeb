/*
 * Checks a parsed script and then plays it against a scene, a stretch of steps per call. The
 * constructor turns each command into a Step whose closure holds its checked arguments, so a
 * misspelt name stops the script before anything runs. Advance finishes what the previous call
 * left open, samples the watches and runs steps until a wait is unfinished, a step fails or the
 * script ends. Steps act on the game through the host and the registry, and share the records of
 * controllers, fingers, callbacks and watches that Dump prints.
 */
#include "game/scenario/ScenarioRunner.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/input/InputInjector.h"
#include "engine/input/InputNames.h"
#include "engine/input/InputService.h"
#include "engine/input/PlatformEvents.h"
#include "engine/input/VirtualGamepad.h"
#include "engine/log/Log.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widget.h"
#include "game/input/InputManager.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"
#include "game/ui/ButtonHandler.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/ScreenManager.h"
#include "game/ui/ScreenTypeNames.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <ostream>
#include <span>

namespace openmoto {

namespace {

using Kind = ScenarioCommand::Kind;
using Json = nlohmann::ordered_json;

/// A game-time wait gives up after this many frames in which game time did not move: the
/// game is paused and the script would otherwise never end.
constexpr int kStalledFrameLimit = 3000;
/// Recorded results per watched accessor; older ones are dropped.
constexpr size_t kWatchEventLimit = 64;

/// A controller the script connected, by its place in the script's connect order.
struct ScriptedController {
    std::string name;
    // Tells which handle below is in use: `pad` when true, `injectedId` when false.
    bool sdl = false;
    // A disconnect clears this but leaves the entry in its list, so later controllers keep their
    // indices.
    bool connected = false;
    int injectedId = -1;
    // Owns the virtual pad; resetting it is how the script disconnects an SDL controller.
    std::unique_ptr<engine::input::VirtualGamepad> pad;
};

using WatchReader = std::function<float(InputManager&)>;

struct Watch {
    WatchReader read;
    // The latest reading, zero included, while `events` keeps only the non-zero ones.
    float last = 0.0f;
    /// (frame, value) of every non-zero result, oldest first.
    std::vector<std::pair<int64_t, float>> events;
};

/// The InputManager accessors `watch` can follow.
const std::map<std::string, WatchReader, std::less<>>& WatchAccessors() {
    // Button-like accessors are mapped to 1 and 0, so that ReadWatches can treat every result as a
    // float and record whatever is not zero. The map also supplies the names for the error message
    // and the help, in alphabetical order.
    static const std::map<std::string, WatchReader, std::less<>> kAccessors = {
        {"GetAcceleration", [](InputManager& m) { return m.GetAcceleration(); }},
        {"GetHorizontalTurn", [](InputManager& m) { return m.GetHorizontalTurn(); }},
        {"GetWheelie", [](InputManager& m) { return m.GetWheelie(); }},
        {"GetHandbrake", [](InputManager& m) { return m.GetHandbrake(); }},
        {"GetNitro", [](InputManager& m) { return m.GetNitro(); }},
        {"GetMenuNavigation", [](InputManager& m) { return m.GetMenuNavigation(); }},
        {"GetMenuConfirm", [](InputManager& m) { return m.GetMenuConfirm() ? 1.0f : 0.0f; }},
        {"GetBackscreenKey", [](InputManager& m) { return m.GetBackscreenKey() ? 1.0f : 0.0f; }},
        {"GetTopButton", [](InputManager& m) { return m.GetTopButton() ? 1.0f : 0.0f; }},
        {"GetRightButton", [](InputManager& m) { return m.GetRightButton() ? 1.0f : 0.0f; }},
        {"IsControllerInUse", [](InputManager& m) { return m.IsControllerInUse() ? 1.0f : 0.0f; }},
    };
    return kAccessors;
}

/// The dump's own keys: the first ones, before the subsystems' sections ...
constexpr std::string_view kLeadingDumpKeys[] = {"line",     "frame",     "time",
                                                 "realTime", "timeScale", "roots"};
/// ... and the last ones.
constexpr std::string_view kTrailingDumpKeys[] = {"scripted", "watch"};

// Gives the integer only for a value without a fraction between `minimum` and 1e9, which fits an
// int: 2.0 gives 2, while 2.5 gives nothing. A NaN is refused too, since it differs from its own
// floor.
std::optional<int> WholeNumber(double value, int minimum) {
    if (std::floor(value) != value || value < minimum || value > 1e9) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

}  // namespace

// Everything the runner keeps between calls. Step closures capture its address as `this`, which
// stays the same because the runner holds it through a unique_ptr.
struct ScenarioRunner::State {
    struct Step {
        int line = 0;
        Kind kind = Kind::Dump;
        double amount = 0.0;  // waits
        // Left empty for waits and for quit, which Advance handles by their kind.
        std::function<std::string()> run;
    };

    ScenarioHost host;
    std::vector<Step> steps;
    // Index of the step to run next; it stays on a wait in progress and on a step that failed.
    size_t next = 0;
    std::string checkError;
    std::string error;
    bool done = false;
    bool started = false;

    // The wait in progress.
    bool waiting = false;
    int64_t waitStartFrame = 0;
    // Scaled or unscaled time, whichever the current wait is measured in.
    double waitStartTime = 0.0;
    double lastGameTime = 0.0;
    int stalledFrames = 0;

    std::vector<ScriptedController> controllers;
    // Last position of each finger that is down; a finger without an entry is up.
    std::map<int64_t, engine::Vec2> fingers;
    // Buttons pressed by one Advance and released by the next.
    std::vector<engine::Ref<ButtonHandler>> heldButtons;
    bool screenshotPending = false;
    std::vector<std::string> callbacks;
    std::map<std::string, Watch, std::less<>> watches;

    // The host must carry a scene: it is dereferenced without a test, already while the script is
    // being compiled.
    engine::Scene& Scene() const { return *host.Scene; }
    const ScenarioRegistry& Registry() const {
        return host.Registry != nullptr ? *host.Registry : ScenarioRegistry::Global();
    }
    std::string Compile(const ScenarioCommand& command, Step& step);
    std::string CompilePress(const ScenarioCommand& command, Step& step);
    std::string CompileController(const ScenarioCommand& command, Step& step);
    std::string CompileTouch(const ScenarioCommand& command, Step& step);
    std::string CompileWatch(const std::string& name, Step& step);

    ButtonHandler* FindButton(ButtonHandler::ButtonType action) const;
    std::string PressButton(ButtonHandler::ButtonType action);
    std::string PressPath(const std::string& path);
    ScriptedController* Controller(double index, std::string& problem);
    void ReleaseHeldButtons();
    void ReadWatches();
    bool WaitIsOver(const Step& step);
    void Dump(int line);
};

// Compiles the whole script before any step runs. The first problem is stored with its script line
// and the steps already compiled are dropped, so nothing of a faulty script is played.
ScenarioRunner::ScenarioRunner(ScenarioHost host, std::vector<ScenarioCommand> commands)
    : mState(std::make_unique<State>()) {
    // Set before the loop, because compiling `set`, `call` and registered commands already uses
    // the host's scene and registry.
    mState->host = std::move(host);
    for (const ScenarioCommand& command : commands) {
        State::Step step;
        step.line = command.line;
        step.kind = command.kind;
        const std::string problem = mState->Compile(command, step);
        if (!problem.empty()) {
            mState->checkError = "line " + std::to_string(command.line) + ": " + problem;
            mState->steps.clear();
            return;
        }
        mState->steps.push_back(std::move(step));
    }
}

ScenarioRunner::~ScenarioRunner() = default;

const std::string& ScenarioRunner::CheckError() const {
    return mState->checkError;
}

const std::string& ScenarioRunner::GetError() const {
    return mState->error;
}

// Runs as many steps as fit before the next unfinished wait, so commands without a wait between
// them act within the same call. A check error or an earlier failure makes it return Failed each
// time without touching the game.
ScenarioRunner::Status ScenarioRunner::Advance() {
    State& s = *mState;
    if (!s.checkError.empty() || !s.error.empty()) {
        return Status::Failed;
    }
    // Skipped on the first call, when no step has run yet. The release comes first, so a button
    // pressed in the previous call has had the time between the two calls to see itself held.
    if (s.started) {
        s.ReleaseHeldButtons();
        s.ReadWatches();
    }
    s.started = true;
    while (!s.done && s.next < s.steps.size()) {
        State::Step& step = s.steps[s.next];
        const bool isWait = step.kind == Kind::WaitFrames || step.kind == Kind::WaitGameSeconds ||
                            step.kind == Kind::WaitRealSeconds;
        if (isWait) {
            // The start is noted when the wait is reached, not when the script was compiled. The
            // test below follows at once, so a wait of zero passes in the same call; a wait of one
            // frame passes once the frame count is one higher.
            if (!s.waiting) {
                const engine::Time& time = s.Scene().GetTime();
                s.waiting = true;
                s.waitStartFrame = time.GetFrameCount();
                s.waitStartTime =
                    step.kind == Kind::WaitRealSeconds ? time.GetUnscaledTime() : time.GetTime();
                s.lastGameTime = time.GetTime();
                s.stalledFrames = 0;
            }
            // Not being over has two meanings: still waiting, or given up with `error` set by
            // WaitIsOver, so the error has to be looked at before Running is returned.
            if (!s.WaitIsOver(step)) {
                if (!s.error.empty()) {
                    return Status::Failed;
                }
                return Status::Running;
            }
            // Cleared so that the next wait takes a fresh start frame and time. The loop goes on,
            // and the steps after the wait run in this same call.
            s.waiting = false;
            ++s.next;
            continue;
        }
        const std::string problem = step.run ? step.run() : std::string();
        // `next` is not moved on a failure, and the stored error ends the later calls at the top
        // of the function.
        if (!problem.empty()) {
            s.error = "line " + std::to_string(step.line) + ": " + problem;
            return Status::Failed;
        }
        if (step.kind == Kind::Quit) {
            s.done = true;
        }
        ++s.next;
    }
    // Also reached on the call after a screenshot's extra frame; the loop above is then skipped
    // and the result is Finished.
    s.done = true;
    // The flag is cleared only here, so a script that took a screenshot anywhere gets one more
    // Running at its end, even if waits followed the picture.
    if (s.screenshotPending) {
        // The picture is taken while the next frame renders.
        s.screenshotPending = false;
        return Status::Running;
    }
    return Status::Finished;
}

// Tells whether the wait begun by Advance has lasted long enough. Only a game-time wait can give
// up, since frames and real time are not measured by scaled time.
bool ScenarioRunner::State::WaitIsOver(const Step& step) {
    const engine::Time& time = Scene().GetTime();
    // Frame times are single precision and add up frame by frame: 295 frames of 0.02 s
    // make 5.8999999 s. Ten microseconds absorb that and are far below any frame length.
    constexpr double kSlack = 1e-5;
    switch (step.kind) {
        case Kind::WaitFrames:
            return time.GetFrameCount() - waitStartFrame >= static_cast<int64_t>(step.amount);
        case Kind::WaitRealSeconds:
            return time.GetUnscaledTime() - waitStartTime + kSlack >= step.amount;
        case Kind::WaitGameSeconds: {
            if (time.GetTime() - waitStartTime + kSlack >= step.amount) {
                return true;
            }
            // Counts checks in a row at which game time stood still; any movement puts it back to
            // zero, so slow motion does not trip the limit, however slow.
            stalledFrames = time.GetTime() == lastGameTime ? stalledFrames + 1 : 0;
            lastGameTime = time.GetTime();
            if (stalledFrames >= kStalledFrameLimit) {
                error = "line " + std::to_string(step.line) + ": game time has not moved for " +
                        std::to_string(kStalledFrameLimit) +
                        " frames (time scale 0: the game is paused); wait in real time with "
                        "'wait <seconds>s real'";
            }
            return false;
        }
        default:
            return true;
    }
}

// Checks one command and fills in its step, returning the problem or an empty string. What can be
// decided from the words alone is refused here; what depends on the state of the game, such as a
// manager being present, is tested inside the closure when it runs.
std::string ScenarioRunner::State::Compile(const ScenarioCommand& command, Step& step) {
    const auto& words = command.words;
    const auto& numbers = command.numbers;
    switch (command.kind) {
        case Kind::WaitFrames:
        case Kind::WaitGameSeconds:
        case Kind::WaitRealSeconds:
            step.amount = numbers.at(0);
            return {};
        case Kind::Press:
        case Kind::PressPath:
            return CompilePress(command, step);
        case Kind::SetAxis: {
            const std::string axis = words.at(0);
            const float value = static_cast<float>(numbers.at(0));
            step.run = [axis, value]() -> std::string {
                // Looked up when the step runs, because the manager may come and go with the
                // game's state after the script was compiled.
                if (InputManager::Instance == nullptr) {
                    return "axis: there is no InputManager in this scene";
                }
                InputManager::Instance->SetAxis(axis, value);
                return {};
            };
            return {};
        }
        case Kind::KeyDown:
        case Kind::KeyUp: {
            const std::optional<int> code = engine::input::KeyCodeFromName(words.at(0));
            if (!code) {
                return "unknown key '" + words.at(0) +
                       "' (names as in InputNames.h: w, escape, "
                       "left shift, return, space ...)";
            }
            const bool down = command.kind == Kind::KeyDown;
            // The resolved code is captured, so the key's name is not looked up again when the
            // step runs.
            step.run = [this, key = *code, down]() -> std::string {
                down ? host.Injector->KeyDown(key) : host.Injector->KeyUp(key);
                return {};
            };
            return {};
        }
        case Kind::ControllerConnect:
        case Kind::ControllerDisconnect:
        case Kind::ControllerAxis:
        case Kind::ControllerButton:
            return CompileController(command, step);
        case Kind::TouchDown:
        case Kind::TouchMove:
        case Kind::TouchUp:
            return CompileTouch(command, step);
        case Kind::Tilt: {
            const engine::Vec3 acceleration(static_cast<float>(numbers.at(0)),
                                            static_cast<float>(numbers.at(1)),
                                            static_cast<float>(numbers.at(2)));
            step.run = [this, acceleration]() -> std::string {
                host.Injector->SetAcceleration(acceleration);
                return {};
            };
            return {};
        }
        case Kind::Set:
            // The registry parses the value now and puts the write into `step.run`, so a value of
            // the wrong type already fails the check.
            return Registry().CompileSet(words.at(0), words.at(1), step.run, &Scene());
        case Kind::Call:
            // The context gets a recorder that adds to `callbacks`, which is how a callback handed
            // to the game by an operation shows up in later dumps.
            return Registry().CompileCall(
                words,
                ScenarioCallContext{Scene(),
                                    [this](const std::string& name) { callbacks.push_back(name); }},
                step.run);
        case Kind::Watch:
            return CompileWatch(words.at(0), step);
        case Kind::Dump:
            step.run = [this, line = command.line]() -> std::string {
                Dump(line);
                return {};
            };
            return {};
        case Kind::Screenshot: {
            const std::string file = words.at(0);
            step.run = [this, file]() -> std::string {
                // A headless run logs a warning and carries on with the script. The pending flag
                // stays unset, so no extra frame is spent at the end.
                if (host.Renderer == nullptr || host.Renderer->IsHeadless()) {
                    engine::log::Warning("screenshot {}: nothing is drawn in a headless run", file);
                    return {};
                }
                host.Renderer->RequestScreenshot(file);
                screenshotPending = true;
                return {};
            };
            return {};
        }
        case Kind::Quit:
            // Nothing to run: Advance recognises the kind and marks the script as done, so the
            // steps after it are not played.
            return {};
        case Kind::Registered:
            return Registry().CompileCommand(
                words,
                ScenarioCallContext{Scene(),
                                    [this](const std::string& name) { callbacks.push_back(name); }},
                step.run);
    }
    // Reached only by a kind that has no case above.
    return "command not supported by this runner";
}

std::string ScenarioRunner::State::CompilePress(const ScenarioCommand& command, Step& step) {
    if (command.kind == Kind::PressPath) {
        const std::string path = command.words.at(0);
        step.run = [this, path] { return PressPath(path); };
        return {};
    }
    const std::optional<ButtonHandler::ButtonType> action =
        ButtonHandler::ButtonTypeFromName(command.words.at(0));
    if (!action) {
        return "unknown button action '" + command.words.at(0) + "'";
    }
    step.run = [this, action = *action] { return PressButton(action); };
    return {};
}

// Compiles the four controller commands. A controller is named by its place in the script's
// connect order, and whether that place exists is known only when the step runs, so the closures
// resolve it through Controller.
std::string ScenarioRunner::State::CompileController(const ScenarioCommand& command, Step& step) {
    const auto& words = command.words;
    const auto& numbers = command.numbers;
    if (command.kind == Kind::ControllerConnect) {
        const std::string name = words.at(0);
        const bool sdl = words.size() > 1 && words[1] == "sdl";
        step.run = [this, name, sdl]() -> std::string {
            ScriptedController controller;
            controller.name = name;
            controller.sdl = sdl;
            if (sdl) {
                // The host may offer no way to open SDL's controllers, or opening them may fail;
                // both end the script with the same message.
                if (!host.OpenSdlControllers || !host.OpenSdlControllers()) {
                    return "controller connect sdl: SDL's controllers are not available";
                }
                controller.pad = engine::input::VirtualGamepad::Attach(name);
                if (controller.pad == nullptr) {
                    return "controller connect sdl: SDL refused a virtual pad named '" + name + "'";
                }
            } else {
                controller.injectedId = host.Injector->ConnectController(name);
            }
            controller.connected = true;
            // Added only after the connection succeeded. Its position in the list is the index
            // used by later commands: the first connect is 0, the second 1.
            controllers.push_back(std::move(controller));
            return {};
        };
        return {};
    }
    // Refuses -1 and 1.5 during the check, so the cast in Controller works on a whole number that
    // is not negative.
    if (!WholeNumber(numbers.at(0), 0)) {
        return "a controller index is a whole number from 0 (the order of the connects)";
    }
    if (command.kind == Kind::ControllerDisconnect) {
        step.run = [this, index = numbers[0]]() -> std::string {
            std::string problem;
            ScriptedController* controller = Controller(index, problem);
            if (controller == nullptr) {
                return problem;
            }
            // After two connects, disconnecting 0 leaves the other controller at 1, and a further
            // connect gets 2, because the entry itself is kept.
            if (controller->sdl) {
                controller->pad.reset();
            } else {
                host.Injector->DisconnectController(controller->injectedId);
            }
            controller->connected = false;
            return {};
        };
        return {};
    }
    const std::string control = words.at(0);
    if (command.kind == Kind::ControllerAxis) {
        // A name unknown to the engine is refused here; the result of the setter below covers a
        // pad that does not accept the axis.
        if (!engine::input::GamepadAxisFromName(control)) {
            return "unknown controller axis '" + control + "' (leftx, lefty, rightx, righty, " +
                   "lefttrigger, righttrigger)";
        }
        step.run = [this, index = numbers[0], control,
                    value = static_cast<float>(numbers.at(1))]() -> std::string {
            std::string problem;
            ScriptedController* controller = Controller(index, problem);
            if (controller == nullptr) {
                return problem;
            }
            const bool ok = controller->sdl ? controller->pad->SetAxis(control, value)
                                            : host.Injector->SetControllerAxis(
                                                  controller->injectedId, control, value);
            return ok ? std::string() : "the pad has no axis '" + control + "'";
        };
        return {};
    }
    if (!engine::input::GamepadButtonFromName(control)) {
        return "unknown controller button '" + control + "' (a, b, x, y, back, start, " +
               "leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright ...)";
    }
    // Any word other than "down" is taken as a release.
    const bool down = words.at(1) == "down";
    step.run = [this, index = numbers[0], control, down]() -> std::string {
        std::string problem;
        ScriptedController* controller = Controller(index, problem);
        if (controller == nullptr) {
            return problem;
        }
        const bool ok = controller->sdl ? controller->pad->SetButton(control, down)
                                        : host.Injector->SetControllerButton(controller->injectedId,
                                                                             control, down);
        return ok ? std::string() : "the pad has no button '" + control + "'";
    };
    return {};
}

// Compiles down, move and up for one finger. Each closure checks the finger's state in `fingers`
// first, so a second down, or a move or up without a down, fails the script instead of sending the
// game an impossible sequence.
std::string ScenarioRunner::State::CompileTouch(const ScenarioCommand& command, Step& step) {
    const std::optional<int> finger = WholeNumber(command.numbers.at(0), 0);
    if (!finger) {
        return "a finger is a whole number from 0";
    }
    const Kind kind = command.kind;
    // An up names only its finger, so there is no position to read from the command; the last
    // known one is used when it runs.
    const engine::Vec2 position = kind == Kind::TouchUp
                                      ? engine::Vec2(0.0f)
                                      : engine::Vec2(static_cast<float>(command.numbers.at(1)),
                                                     static_cast<float>(command.numbers.at(2)));
    step.run = [this, id = static_cast<int64_t>(*finger), kind, position]() -> std::string {
        using namespace engine::input;
        const auto held = fingers.find(id);
        switch (kind) {
            case Kind::TouchDown:
                if (held != fingers.end()) {
                    return "touch down: finger " + std::to_string(id) + " is already down";
                }
                fingers[id] = position;
                host.Events->Dispatch(PointerDown{id, position.x, position.y});
                return {};
            case Kind::TouchMove:
                if (held == fingers.end()) {
                    return "touch move: finger " + std::to_string(id) + " is not down";
                }
                // Remembered so that a later up is sent where the finger was last seen: down at
                // (100, 200), moved to (150, 200), it lifts at (150, 200).
                held->second = position;
                host.Events->Dispatch(PointerMove{id, position.x, position.y});
                return {};
            default: {
                if (held == fingers.end()) {
                    return "touch up: finger " + std::to_string(id) + " is not down";
                }
                // Copied before the erase, which invalidates the iterator.
                const engine::Vec2 last = held->second;
                fingers.erase(held);
                host.Events->Dispatch(PointerUp{id, last.x, last.y, false});
                return {};
            }
        }
    };
    return {};
}

// Resolves the accessor's name during the check, and on a miss lists the names that can be
// watched.
std::string ScenarioRunner::State::CompileWatch(const std::string& name, Step& step) {
    const auto found = WatchAccessors().find(name);
    if (found == WatchAccessors().end()) {
        std::string known;
        for (const auto& [accessor, reader] : WatchAccessors()) {
            known += (known.empty() ? "" : ", ") + accessor;
        }
        return "cannot watch '" + name + "'; one of " + known;
    }
    step.run = [this, name, reader = found->second]() -> std::string {
        // Creates the entry on first use. Watching the same name again only sets the reader and
        // keeps the events recorded so far. Readings start with the next Advance, since
        // ReadWatches runs ahead of the steps.
        watches[name].read = reader;
        return {};
    };
    return {};
}

// Finds a controller that is still connected, or returns null and puts the reason in `problem`.
// The pointer goes into a vector that a later connect may reallocate, so it must not be kept
// beyond the current step.
ScriptedController* ScenarioRunner::State::Controller(double index, std::string& problem) {
    const auto i = static_cast<size_t>(index);
    if (i >= controllers.size()) {
        problem = "no controller " + std::to_string(i) + " was connected by the script";
        return nullptr;
    }
    if (!controllers[i].connected) {
        problem = "controller " + std::to_string(i) + " was disconnected";
        return nullptr;
    }
    return &controllers[i];
}

// Looks for an enabled button with the action in three places: the open popup, the active screens
// from the last in the list to the first, and finally all roots of the scene. The first hit wins,
// so with the same action on two screens the later one is pressed; a miss in one place moves on to
// the next.
ButtonHandler* ScenarioRunner::State::FindButton(ButtonHandler::ButtonType action) const {
    auto search = [action](const engine::Node* node) -> ButtonHandler* {
        // An unset or inactive container ends its search at once, without visiting its children.
        if (node == nullptr || !node->IsActiveInHierarchy()) {
            return nullptr;
        }
        for (ButtonHandler* handler : node->GetComponentsInChildren<ButtonHandler>()) {
            if (handler->IsActiveAndEnabled() && handler->ButtonActionType == action) {
                return handler;
            }
        }
        return nullptr;
    };
    // The popup covers everything while it is open.
    if (const MessagePopupManager* popup = MessagePopupManager::Instance;
        popup != nullptr && popup->IsShown()) {
        if (ButtonHandler* found = search(popup->Container.Get())) {
            return found;
        }
    }
    if (const ScreenManager* screens = ScreenManager::Instance) {
        for (auto it = screens->ActiveScreens.rbegin(); it != screens->ActiveScreens.rend(); ++it) {
            const auto index = static_cast<size_t>(*it);
            // The screen's value serves as an index into ScreenObj, so one beyond its size is
            // skipped.
            if (index < screens->ScreenObj.size()) {
                if (ButtonHandler* found = search(screens->ScreenObj[index].Get())) {
                    return found;
                }
            }
        }
    }
    // Screens on their way in, and buttons outside the screens.
    for (const auto& root : Scene().GetRoots()) {
        if (ButtonHandler* found = search(root.get())) {
            return found;
        }
    }
    return nullptr;
}

// Presses the button by calling its handler directly, without pointer events or a hit test, so
// what lies on top of it on screen does not matter. PressPath is the way that goes through a
// position.
std::string ScenarioRunner::State::PressButton(ButtonHandler::ButtonType action) {
    ButtonHandler* found = FindButton(action);
    if (found == nullptr) {
        std::string topmost = "none";
        if (ScreenManager::Instance != nullptr) {
            topmost = ScreenTypeName(ScreenManager::Instance->GetTopmostScreen());
        }
        return "press: no active button with the action " +
               std::string(ButtonHandler::ButtonTypeName(action)) + " (topmost screen: " + topmost +
               ")";
    }
    // The events a finger's tap delivers, in the toolkit's order.
    const engine::Ref<ButtonHandler> handler(found);
    handler->OnPress(true);
    // The handle is tested again after each event, because the game's reaction to one can remove
    // the button before the next is sent.
    if (handler && handler->ButtonEventType == ButtonHandler::EventType::OnUpdateWhilePressed) {
        heldButtons.push_back(handler);  // held for one frame, so that its update sees it
        return {};
    }
    if (handler) {
        handler->OnPress(false);
    }
    if (handler) {
        // A double-click button gets its double click in place of a single one. The casts give
        // both branches the same type, void.
        handler->ButtonEventType == ButtonHandler::EventType::OnDoubleClick
            ? static_cast<void>(handler->OnDoubleClick())
            : static_cast<void>(handler->OnClick());
    }
    return {};
}

// Taps the centre of the widget at `path` with pointer events, so the interface decides what
// receives the tap. It needs a widget below a UiRoot, whose mapping turns the centre into screen
// pixels.
std::string ScenarioRunner::State::PressPath(const std::string& path) {
    engine::Node* node = Scene().FindNode(path);
    if (node == nullptr) {
        return "press path: no active node at '" + path + "'";
    }
    const auto* widget = node->GetComponent<engine::ui::Widget>();
    const auto* root = node->GetComponentInParent<engine::ui::UiRoot>(true);
    if (widget == nullptr || root == nullptr) {
        return "press path: '" + path + "' is not a widget of an interface root";
    }
    // The centre is the mean of the four corners, so it is right for a rotated or scaled widget
    // too: corners at (0, 0), (0, 40), (100, 40) and (100, 0) give (50, 20).
    const std::array<engine::Vec3, 4> corners = widget->GetWorldCorners();
    engine::Vec3 centre(0.0f);
    for (const engine::Vec3& corner : corners) {
        centre += corner * 0.25f;
    }
    // From world space into the root's own space first, because LocalToScreen expects root
    // coordinates.
    const engine::Vec3 local = root->GetNode().InverseTransformPoint(centre);
    const engine::Vec2 pixels = root->LocalToScreen(engine::Vec2(local.x, local.y));
    if (const auto* ui = Scene().GetService<engine::ui::UiSystem>()) {
        const engine::ui::Widget* hit = ui->HitTest(pixels);
        const engine::Node* hitNode = hit != nullptr ? &hit->GetNode() : nullptr;
        bool inside = false;
        // Walks up from the widget that was hit; the tap counts as on target when this meets the
        // wanted node itself or passes through it from a child.
        for (const engine::Node* n = hitNode; n != nullptr; n = n->GetParent()) {
            inside = inside || n == node;
        }
        // Only a warning: the events below are sent all the same, and whatever covers the widget
        // gets them.
        if (!inside) {
            engine::log::Warning("press path {}: the tap at ({:.0f}, {:.0f}) lands on '{}'", path,
                                 pixels.x, pixels.y,
                                 hitNode != nullptr ? hitNode->GetName() : "nothing");
        }
    }
    using namespace engine::input;
    // Down and up go out in the same step under the mouse's pointer id, so this tap does not
    // appear among the script's fingers.
    host.Events->Dispatch(PointerDown{kMousePointerId, pixels.x, pixels.y});
    host.Events->Dispatch(PointerUp{kMousePointerId, pixels.x, pixels.y, false});
    return {};
}

void ScenarioRunner::State::ReleaseHeldButtons() {
    for (const engine::Ref<ButtonHandler>& handler : heldButtons) {
        // A button that went away since it was pressed gets no release.
        if (handler) {
            handler->OnPress(false);
        }
    }
    heldButtons.clear();
}

// Reads each watched accessor once per Advance, before the new steps run. The values therefore
// show the effect of earlier calls, and a dump in the current call prints them. Without an
// InputManager the previous readings stay as they are.
void ScenarioRunner::State::ReadWatches() {
    InputManager* input = InputManager::Instance;
    if (input == nullptr) {
        return;
    }
    const int64_t frame = Scene().GetTime().GetFrameCount();
    for (auto& [name, watch] : watches) {
        watch.last = watch.read(*input);
        if (watch.last != 0.0f) {
            watch.events.emplace_back(frame, watch.last);
            // One event at most is added per reading, so dropping one from the front is enough to
            // stay within 64.
            if (watch.events.size() > kWatchEventLimit) {
                watch.events.erase(watch.events.begin());
            }
        }
    }
}

// Writes the state as one line of JSON. The ordered type prints keys as they are added, so the
// order of statements here is the order of the line; the key lists used by the help have to be
// changed along with it.
void ScenarioRunner::State::Dump(int line) {
    const engine::Time& time = Scene().GetTime();
    Json out;
    out["line"] = line;
    out["frame"] = time.GetFrameCount();
    // Tidied so that accumulated binary rounding does not show: the engine's time is printed with
    // at most nine significant digits.
    out["time"] = ScenarioTidy(time.GetTime());
    out["realTime"] = ScenarioTidy(time.GetUnscaledTime());
    out["timeScale"] = ScenarioTidy(time.GetTimeScale());
    Json roots = Json::array();
    for (const auto& root : Scene().GetRoots()) {
        // Inactive roots are left out, so the list shows only those in use at the moment.
        if (root->IsActiveInHierarchy()) {
            roots.push_back(root->GetName());
        }
    }
    out["roots"] = std::move(roots);
    Registry().Dump(Scene(), out);
    Json scripted = Json::array();
    for (const ScriptedController& controller : controllers) {
        // Disconnected controllers are listed as well, which keeps a controller's place in this
        // array equal to its index in the script.
        scripted.push_back({{"name", controller.name},
                            {"sdl", controller.sdl},
                            {"connected", controller.connected}});
    }
    out["scripted"] = {{"controllers", std::move(scripted)},
                       {"fingers", fingers.size()},
                       {"callbacks", callbacks}};
    // The `watch` key is missing until the script has watched something, unlike `scripted`, which
    // is written in every dump.
    if (!watches.empty()) {
        Json watched = Json::object();
        for (const auto& [name, watch] : watches) {
            Json events = Json::array();
            for (const auto& [frame, value] : watch.events) {
                // Each event is a pair of frame number and value, such as [120, 1.0].
                events.push_back({frame, value});
            }
            watched[name] = {{"last", watch.last}, {"events", std::move(events)}};
        }
        out["watch"] = std::move(watched);
    }
    // Output is optional. Invalid UTF-8 in a text is replaced instead of throwing, and the flush
    // gets each line out before the script goes on, so a reader can follow along.
    if (host.Out != nullptr) {
        *host.Out << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        host.Out->flush();
    }
}

}  // namespace openmoto

namespace openmoto {

// Lists what a script can use, one entry per line, each starting with the kind of thing it is. The
// built-in commands come before the registered ones, and the calls, fields and sections are read
// from the given registry, so a new registration appears without a change here.
void PrintScenarioHelp(std::ostream& out, const ScenarioRegistry& registry) {
    for (const ScenarioCommandUsage& command : ScenarioCommandUsages()) {
        out << "command " << command.Usage << '\n';
    }
    for (const ScenarioRegistry::Command& command : registry.Commands()) {
        out << "command " << command.Usage << '\n';
    }
    for (const ScenarioRegistry::Call& call : registry.Calls()) {
        out << "call " << ScenarioRegistry::Usage(call) << '\n';
    }
    for (const ScenarioRegistry::Field& field : registry.Fields()) {
        out << "set " << field.Name << " <" << field.Type.Usage() << ">\n";
    }
    for (const auto& [name, reader] : WatchAccessors()) {
        out << "watch " << name << '\n';
    }
    // Leading keys, sections and trailing keys follow the order in which Dump writes them. The
    // keys are listed whether or not a given dump contains them.
    for (std::string_view key : kLeadingDumpKeys) {
        out << "dump " << key << '\n';
    }
    for (const ScenarioRegistry::DumpSection& section : registry.DumpSections()) {
        out << "dump " << section.Key << '\n';
    }
    for (std::string_view key : kTrailingDumpKeys) {
        out << "dump " << key << '\n';
    }
}

}  // namespace openmoto
