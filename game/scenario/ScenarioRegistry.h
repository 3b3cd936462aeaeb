#pragma once

#include "game/scenario/ScenarioValue.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Scene;
}

namespace openmoto {

/// What a `call` operation can reach when it runs.
struct ScenarioCallContext {
    engine::Scene& Scene;
    /// Records the name of a script callback the game called (the dump's scripted.callbacks).
    std::function<void(const std::string&)> CallbackCalled;

    /// A callback to hand to the game that reports under `name`; empty for "" (the
    /// script's "-").
    std::function<void()> Callback(const std::string& name) const;
};

/// A scripted action, run at a frame boundary; returns what went wrong, or empty.
using ScenarioAction = std::function<std::string()>;

/// What scripts can do with the subsystems: commands of their own, `call` operations, `set`
/// fields and the sections of the `dump` line. Each subsystem registers its own in a file beside
/// its code (e.g. game/audio/SoundScenario.cpp) through a ScenarioRegistration, so that a new
/// subsystem never edits a central list. Names are unique; listings come sorted by name, and dump
/// sections by their order, so nothing depends on which file registered first.
class ScenarioRegistry {
public:
    using Values = std::vector<ScenarioValue>;
    /// Runs an operation with its arguments as read; returns what went wrong, or empty.
    using CallRun = std::function<std::string(const Values& args, ScenarioCallContext& context)>;
    /// Writes a field; returns what went wrong (the manager is missing), or empty.
    using FieldWrite = std::function<std::string(const ScenarioValue& value)>;
    /// Writes a field of something found in the scene (a component rather than a manager).
    using SceneFieldWrite =
        std::function<std::string(const ScenarioValue& value, engine::Scene& scene)>;
    /// Reads a registered command's words (those after its name) when the script is checked
    /// and sets `action`; returns what is wrong with them, or empty. The action's own
    /// problems, like the compile's, name the command ("bot: no bike in the scene").
    using CommandCompile =
        std::function<std::string(const std::vector<std::string>& words,
                                  const ScenarioCallContext& context, ScenarioAction& action)>;
    /// A dump section's value, or nullopt to leave its key out (its manager is not there).
    using DumpRead = std::function<std::optional<nlohmann::ordered_json>(engine::Scene& scene)>;

    struct Call {
        std::string Name;  ///< "SoundManager.PlaySound"
        std::vector<ScenarioValueType> Args;
        CallRun Run;
    };
    struct Field {
        std::string Name;  ///< "PlayerAnalytics.TotalPlays"
        ScenarioValueType Type;
        FieldWrite Write;  ///< one of the two writes is set
        SceneFieldWrite SceneWrite;
    };
    struct Command {
        std::string Name;   ///< "bot", the first word of its lines
        std::string Usage;  ///< "bot waypoints <x> <z> ... | bot off", as the built-ins read
        CommandCompile Compile;
    };
    struct DumpSection {
        std::string Key;  ///< top-level key of the dump line
        /// Lower prints first; ties by key. The sections sit between the runner's own keys
        /// (line and time first, scripted and watch last). Today: screens 100, popup 110,
        /// toast 120, game 200, input 300, save 400, stored 410, missions 450, sound 500,
        /// mixers 510, platform 600, vehicle 700, map 710, rider 720, camera 730, roster 740; a
        /// new subsystem takes a free number.
        int Order = 0;
        DumpRead Read;
    };

    /// The registry the subsystems' registrations fill before main() runs.
    static ScenarioRegistry& Global();

    void AddCall(std::string name, std::vector<ScenarioValueType> args, CallRun run);
    /// `call <name>`: runs the manager's operation on Manager::Instance.
    template <class Manager>
    void AddCall(std::string name, void (Manager::*operation)()) {
        AddCall(std::move(name), {},
                OnInstance<Manager>([operation](Manager& m, const Values&, ScenarioCallContext&) {
                    (m.*operation)();
                }));
    }
    /// `call <name> <true|false>`
    template <class Manager>
    void AddCall(std::string name, void (Manager::*operation)(bool)) {
        AddCall(
            std::move(name), {ScenarioValueType::Bool()},
            OnInstance<Manager>([operation](Manager& m, const Values& args, ScenarioCallContext&) {
                (m.*operation)(args[0].Flag);
            }));
    }
    void AddField(std::string name, ScenarioValueType type, FieldWrite write);
    void AddSceneField(std::string name, ScenarioValueType type, SceneFieldWrite write);
    void AddDumpSection(std::string key, int order, DumpRead read);
    /// A command of the script language beside the runner's own (whose names it may not
    /// take); `usage` is how it is written, name included.
    void AddCommand(std::string name, std::string usage, CommandCompile compile);

    /// The registered command of that name, or null.
    const Command* FindCommand(std::string_view name) const;
    /// `words` holds the command's name and the words after it as written. Returns the
    /// problem, or empty with `action` set.
    std::string CompileCommand(const std::vector<std::string>& words,
                               const ScenarioCallContext& context, ScenarioAction& action) const;

    /// `call <name> [arguments...]`: `words` holds the name and its arguments as written.
    /// Returns the problem, or empty with `action` set.
    std::string CompileCall(const std::vector<std::string>& words, ScenarioCallContext context,
                            ScenarioAction& action) const;
    /// `set <field> <value>`: reads the value now, writes it when the action runs. A field
    /// of the scene needs `scene`, which must outlive the action.
    std::string CompileSet(const std::string& field, const std::string& value,
                           ScenarioAction& action, engine::Scene* scene = nullptr) const;
    /// Adds every section whose manager is there to `out`, by order.
    void Dump(engine::Scene& scene, nlohmann::ordered_json& out) const;

    /// Sorted by name (dump sections by order).
    const std::vector<Call>& Calls() const { return mCalls; }
    const std::vector<Field>& Fields() const { return mFields; }
    const std::vector<Command>& Commands() const { return mCommands; }
    const std::vector<DumpSection>& DumpSections() const { return mDumpSections; }

    /// "SoundManager.StopSound <sound>"
    static std::string Usage(const Call& call);

    /// Runs `body(manager, args, context)` on Manager::Instance; fails when the scene has no
    /// instance.
    template <class Manager, class Body>
    static CallRun OnInstance(Body body) {
        return [body](const Values& args, ScenarioCallContext& context) -> std::string {
            Manager* manager = Manager::Instance;
            if (manager == nullptr) {
                return "the scene has no instance of this manager";
            }
            body(*manager, args, context);
            return {};
        };
    }

    /// A dump section read from Manager::Instance by `dump(manager)`; left out while there
    /// is no instance.
    template <class Manager, class Dump>
    static DumpRead FromInstance(Dump dump) {
        return [dump](engine::Scene&) -> std::optional<nlohmann::ordered_json> {
            if (Manager* manager = Manager::Instance) {
                return dump(*manager);
            }
            return std::nullopt;
        };
    }

private:
    std::vector<Call> mCalls;
    std::vector<Field> mFields;
    std::vector<Command> mCommands;
    std::vector<DumpSection> mDumpSections;
};

/// Adds a subsystem's support to the global registry at start-up. Define one at namespace
/// scope in the subsystem's scenario file; that file must be linked as an object (it belongs
/// to the game_scenario_support library), since a linker drops unreferenced members of a
/// static library and the registration with them.
class ScenarioRegistration {
public:
    explicit ScenarioRegistration(void (*add)(ScenarioRegistry& registry)) {
        add(ScenarioRegistry::Global());
    }
};

}  // namespace openmoto
