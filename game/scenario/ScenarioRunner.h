#pragma once

#include "game/scenario/ScenarioScript.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Scene;
namespace input {
class InputInjector;
class InputService;
class PlatformEventHub;
}  // namespace input
namespace render {
class Renderer;
}
}  // namespace engine

namespace openmoto {

class ScenarioRegistry;

/// What a scripted run drives; everything is owned by the application and outlives the
/// runner.
struct ScenarioHost {
    engine::Scene* Scene = nullptr;
    engine::input::InputService* Input = nullptr;
    /// Plays keys, controllers and fingers into Events.
    engine::input::InputInjector* Injector = nullptr;
    /// The hub the window would deliver to (the input service and the widget toolkit listen).
    engine::input::PlatformEventHub* Events = nullptr;
    /// Takes screenshots; null or headless: `screenshot` only logs that it cannot.
    engine::render::Renderer* Renderer = nullptr;
    /// Starts SDL's controllers in a run without a window, for `controller connect sdl`;
    /// false when they cannot run. Unset: SDL pads are refused.
    std::function<bool()> OpenSdlControllers{};
    /// Where `dump` lines go (stdout in the game).
    std::ostream* Out = nullptr;
    /// What `call`, `set` and `dump` reach; null: what the subsystems registered
    /// (ScenarioRegistry::Global).
    const ScenarioRegistry* Registry = nullptr;
};

/// Runs a scenario script against the game at frame boundaries: the application calls
/// Advance() before every frame, and everything up to the next wait happens there, so a run
/// with a fixed frame length (--dt) is the same on every machine.
class ScenarioRunner {
public:
    enum class Status {
        Running,   ///< run the next frame and call Advance again
        Finished,  ///< the script ended or quit
        Failed,    ///< a command could not be carried out; see GetError
    };

    /// Resolves every name of the script (button actions, screens, sounds, fields,
    /// operations, keys) before anything runs; Check tells whether all were understood.
    ScenarioRunner(ScenarioHost host, std::vector<ScenarioCommand> commands);
    ~ScenarioRunner();
    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    /// Empty when the script can run, else "line N: what is wrong".
    const std::string& CheckError() const;
    /// Carries out commands until one waits or the script ends.
    Status Advance();
    /// "line N: what went wrong" after Failed.
    const std::string& GetError() const;

    struct State;

private:
    std::unique_ptr<State> mState;
};

/// Everything a script can do, one item a line: "command <usage>", "call <usage>",
/// "set <field> <type>", "watch <accessor>", "dump <key>" (in the dump's order). What
/// `openmoto --script-help` prints; docs/scenarios.md is checked against it.
void PrintScenarioHelp(std::ostream& out, const ScenarioRegistry& registry);

}  // namespace openmoto
