#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace openmoto {

class ScenarioRegistry;

/// One line of a scenario script: what to do and its arguments as written.
struct ScenarioCommand {
    enum class Kind {
        WaitFrames,            ///< wait N
        WaitGameSeconds,       ///< wait Ns
        WaitRealSeconds,       ///< wait Ns real
        Press,                 ///< press <ButtonType name>
        PressPath,             ///< press path <widget path>
        SetAxis,               ///< axis <name> <value>
        KeyDown,               ///< key down <key name>
        KeyUp,                 ///< key up <key name>
        ControllerConnect,     ///< controller connect [sdl] "<name>"
        ControllerDisconnect,  ///< controller disconnect <index>
        ControllerAxis,        ///< controller axis <index> <axis> <value>
        ControllerButton,      ///< controller button <index> <button> down|up
        TouchDown,             ///< touch down <finger> <x> <y>
        TouchMove,             ///< touch move <finger> <x> <y>
        TouchUp,               ///< touch up <finger>
        Tilt,                  ///< tilt <x> <y> <z>
        Set,                   ///< set <Record>.<Field> <value>
        Call,                  ///< call <Class>.<Operation> [arguments...]
        Watch,                 ///< watch <InputManager accessor>
        Dump,                  ///< dump
        Screenshot,            ///< screenshot <file>
        Quit,                  ///< quit
        Registered,            ///< a command a subsystem registered (ScenarioRegistry)
    };

    Kind kind = Kind::Dump;
    /// Names and texts of the command (button, axis, key, controller, path, file); for
    /// `controller connect` the name and then "sdl" when asked for; for `call` the operation
    /// and then its arguments as written; for a registered command every word, its name
    /// first.
    std::vector<std::string> words;
    /// Numbers of the command in the order written (count, seconds, index, value, x, y).
    std::vector<double> numbers;
    /// Line in the script, from 1, for messages.
    int line = 0;
};

/// A parsed script, or the first line that could not be understood.
struct ScenarioParse {
    std::vector<ScenarioCommand> commands;
    /// Empty when the whole script was understood, else "line N: what is wrong".
    std::string error;
    bool Ok() const { return error.empty(); }
};

/// A command of the script language and how it is written, for usage messages and the
/// list of everything a script can do (`openmoto --script-help`).
struct ScenarioCommandUsage {
    std::string_view Name;   ///< "wait"
    std::string_view Usage;  ///< "wait <frames> | wait <seconds>s [real]"
};

/// The runner's own commands, in the order of docs/scenarios.md; the subsystems' commands
/// come from the registry.
std::span<const ScenarioCommandUsage> ScenarioCommandUsages();

/// Reads a script: one command a line; blank lines and lines starting with '#' are skipped.
/// The whole script is checked before anything runs, so a typo on the last line does not
/// waste a long run. Names that are not the runner's own are looked up among `registry`'s
/// commands (ScenarioRegistry::Global() without one); their words are checked by the
/// runner, which compiles them.
ScenarioParse ParseScenario(std::string_view text);
ScenarioParse ParseScenario(std::string_view text, const ScenarioRegistry& registry);

}  // namespace openmoto
