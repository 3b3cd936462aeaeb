/*
 * Turns the text of a scenario script into a list of commands, or into one error that names the
 * line. ParseScenario cuts the text into lines, SplitWords cuts a line into words, and Interpret
 * matches the words against the command forms and fills in a ScenarioCommand. The first bad line
 * ends the parse and drops the commands gathered so far, so a result holds either an error or the
 * whole script. Nothing is carried out here; the registry is only asked whether an otherwise
 * unknown command name exists.
 */
#include "game/scenario/ScenarioScript.h"

#include "game/scenario/ScenarioRegistry.h"
#include "game/scenario/ScenarioValue.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace openmoto {
namespace {

using Kind = ScenarioCommand::Kind;

/// The words of a line; false when a quote is left open.
bool SplitWords(std::string_view line, std::vector<std::string>& words) {
    // Words already found stay in `words` when the result is false; ParseScenario relies on that
    // to recognise a comment line that contains an open quote.
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        if (i >= line.size()) {
            break;
        }
        // A quote counts only at the start of a word: `"a b"` gives one word, while `a"b c"` gives
        // `a"b` and `c"`. There is no escape for a quote inside a quoted word, and `""` gives an
        // empty word.
        if (line[i] == '"') {
            // Quoted words keep their spaces: controller names, widget paths.
            const size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                return false;
            }
            words.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
            ++end;
        }
        words.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return true;
}

// Supplies the help and error texts only; Interpret does the matching with its own branches. A new
// built-in command therefore needs a row here and a branch there, and without the row its error
// shows just the bare name.
constexpr ScenarioCommandUsage kCommands[] = {
    {"wait", "wait <frames> | wait <seconds>s [real]"},
    {"press", "press <button action> | press path <widget path>"},
    {"axis", "axis <name> <value>"},
    {"key", "key down|up <key name>"},
    {"controller",
     "controller connect [sdl] \"<name>\" | disconnect <index> | axis <index> <axis> <value> | "
     "button <index> <button> down|up"},
    {"touch", "touch down|move <finger> <x> <y> | touch up <finger>"},
    {"tilt", "tilt <x> <y> <z>"},
    {"set", "set <Record>.<Field> <value>"},
    {"call", "call <Class>.<Operation> [arguments...]"},
    {"watch", "watch <InputManager accessor>"},
    {"dump", "dump"},
    {"screenshot", "screenshot <file.png>"},
    {"quit", "quit"},
};

/// Frame counts are read as integers, so that no size is lost through a float.
constexpr int64_t kMaxFrames = std::numeric_limits<int32_t>::max();

std::string Usage(std::string_view name) {
    for (const ScenarioCommandUsage& command : kCommands) {
        if (command.Name == name) {
            return "usage: " + std::string(command.Usage);
        }
    }
    return "usage: " + std::string(name);
}

/// Fills `command` from the words after the command name; an empty result means success.
std::string Interpret(const std::vector<std::string>& w, const ScenarioRegistry& registry,
                      ScenarioCommand& command) {
    const std::string& name = w[0];
    const size_t n = w.size();
    // Reads word `index` as a number. A missing or malformed word gives false and leaves `out`
    // untouched.
    auto number = [&](size_t index, double& out) {
        if (index >= n) {
            return false;
        }
        const auto parsed = ReadScenarioNumber(w[index]);
        if (!parsed) {
            return false;
        }
        out = *parsed;
        return true;
    };
    // `count` includes the command name, so `needs(1)` means no arguments.
    auto needs = [&](size_t count) -> std::string {
        return n == count ? std::string() : Usage(name);
    };
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;

    if (name == "wait") {
        if (n == 2 || (n == 3 && w[2] == "real")) {
            const std::string_view amount = w[1];
            // The trailing `s` separates seconds from frames: `wait 2s` waits in game time, `wait
            // 2s real` in real time, `wait 2` counts frames. `wait 2 real` ends in the usage text,
            // because frames take no third word.
            if (amount.ends_with('s')) {
                const auto seconds = ReadScenarioNumber(amount.substr(0, amount.size() - 1));
                if (seconds && *seconds >= 0.0) {
                    command.kind = n == 3 ? Kind::WaitRealSeconds : Kind::WaitGameSeconds;
                    command.numbers = {*seconds};
                    return {};
                }
            } else if (n == 2) {
                const ScenarioWhole frames = ReadScenarioWhole(amount, 0, kMaxFrames);
                // A whole number outside the range gets its own message, since the usage text
                // would not tell the writer that the size is the problem.
                if (frames.Result == ScenarioWhole::Status::OutOfRange) {
                    return "wait: '" + w[1] + "' is out of range (0 to " +
                           std::to_string(kMaxFrames) + " frames)";
                }
                if (frames.Result == ScenarioWhole::Status::Ok) {
                    command.kind = Kind::WaitFrames;
                    // The limit of 2147483647 is far below 2^53, so the double holds every
                    // accepted count exactly.
                    command.numbers = {static_cast<double>(frames.Value)};
                    return {};
                }
            }
        }
        return Usage(name);
    }
    if (name == "press") {
        // Needs three words, so `press path` alone falls through and presses a button action
        // called `path`.
        if (n == 3 && w[1] == "path") {
            command.kind = Kind::PressPath;
            command.words = {w[2]};
            return {};
        }
        command.kind = Kind::Press;
        // The empty word stands in when the count is wrong; `needs(2)` then reports the usage text
        // and ParseScenario discards the command.
        command.words = {n == 2 ? w[1] : std::string()};
        return needs(2);
    }
    if (name == "axis") {
        if (n != 3 || !number(2, a)) {
            return Usage(name);
        }
        command.kind = Kind::SetAxis;
        command.words = {w[1]};
        command.numbers = {a};
        return {};
    }
    if (name == "key") {
        if (n != 3 || (w[1] != "down" && w[1] != "up")) {
            return Usage(name);
        }
        command.kind = w[1] == "down" ? Kind::KeyDown : Kind::KeyUp;
        command.words = {w[2]};
        return {};
    }
    if (name == "controller") {
        if (n < 2) {
            return Usage(name);
        }
        const std::string& what = w[1];
        if (what == "connect" && n == 3) {
            command.kind = Kind::ControllerConnect;
            command.words = {w[2]};
            return {};
        }
        // The flag is recognised only with a name after it: `controller connect sdl` has three
        // words and was taken above as a controller named `sdl`. Here the name comes first and
        // `sdl` second in `words`.
        if (what == "connect" && n == 4 && w[2] == "sdl") {
            command.kind = Kind::ControllerConnect;
            command.words = {w[3], "sdl"};
            return {};
        }
        if (what == "disconnect" && n == 3 && number(2, a)) {
            command.kind = Kind::ControllerDisconnect;
            command.numbers = {a};
            return {};
        }
        if (what == "axis" && n == 5 && number(2, a) && number(4, b)) {
            command.kind = Kind::ControllerAxis;
            command.words = {w[3]};
            // The controller index comes first, then the value; the axis name between them travels
            // in `words`.
            command.numbers = {a, b};
            return {};
        }
        if (what == "button" && n == 5 && number(2, a) && (w[4] == "down" || w[4] == "up")) {
            command.kind = Kind::ControllerButton;
            command.words = {w[3], w[4]};
            command.numbers = {a};
            return {};
        }
        return Usage(name);
    }
    if (name == "touch") {
        if (n < 3) {
            return Usage(name);
        }
        if ((w[1] == "down" || w[1] == "move") && n == 5 && number(2, a) && number(3, b) &&
            number(4, c)) {
            command.kind = w[1] == "down" ? Kind::TouchDown : Kind::TouchMove;
            command.numbers = {a, b, c};
            return {};
        }
        if (w[1] == "up" && n == 3 && number(2, a)) {
            command.kind = Kind::TouchUp;
            command.numbers = {a};
            return {};
        }
        return Usage(name);
    }
    if (name == "tilt") {
        if (n != 4 || !number(1, a) || !number(2, b) || !number(3, c)) {
            return Usage(name);
        }
        command.kind = Kind::Tilt;
        command.numbers = {a, b, c};
        return {};
    }
    if (name == "set") {
        // Only the presence of a dot is checked here. The field name is not looked up and the
        // value stays text.
        if (n != 3 || w[1].find('.') == std::string::npos) {
            return Usage(name);
        }
        command.kind = Kind::Set;
        command.words = {w[1], w[2]};
        return {};
    }
    if (name == "call") {
        if (n < 2 || w[1].find('.') == std::string::npos) {
            return Usage(name);
        }
        command.kind = Kind::Call;
        // Target first, then its arguments: `call A.B 1 2` stores `A.B`, `1`, `2`.
        command.words.assign(w.begin() + 1, w.end());
        return {};
    }
    if (name == "watch") {
        command.kind = Kind::Watch;
        command.words = {n == 2 ? w[1] : std::string()};
        return needs(2);
    }
    if (name == "dump") {
        command.kind = Kind::Dump;
        return needs(1);
    }
    if (name == "screenshot") {
        command.kind = Kind::Screenshot;
        command.words = {n == 2 ? w[1] : std::string()};
        return needs(2);
    }
    if (name == "quit") {
        command.kind = Kind::Quit;
        return needs(1);
    }
    // Comes after the built-in names, so a registered command with the same name as one of them is
    // not reached. Unlike the built-ins, it keeps its own name as `words[0]`, and its arguments
    // are not checked here.
    if (registry.FindCommand(name) != nullptr) {
        command.kind = Kind::Registered;
        command.words = w;
        return {};
    }
    return "unknown command '" + name + "'";
}

}  // namespace

// The span points at a constant table with static lifetime, so callers may keep it.
std::span<const ScenarioCommandUsage> ScenarioCommandUsages() {
    return kCommands;
}

ScenarioParse ParseScenario(std::string_view text) {
    return ParseScenario(text, ScenarioRegistry::Global());
}

ScenarioParse ParseScenario(std::string_view text, const ScenarioRegistry& registry) {
    ScenarioParse result;
    int lineNumber = 0;
    size_t start = 0;
    // `<=` lets the last line through when no newline ends it, and setting `start` to one past the
    // size stops the loop. Text ending in a newline gives one more empty line, which is skipped.
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        // Counted before blank and comment lines are skipped, so numbers match the lines of the
        // text, starting at 1.
        ++lineNumber;
        // Accepts Windows line endings; otherwise the last word would carry the `\r`.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        std::vector<std::string> words;
        const bool closed = SplitWords(line, words);
        // With no words, the line is skipped only if it is blank; a lone open quote goes on to the
        // error below. With words, a first word starting with `#` makes the line a comment, even
        // if a quote is left open. A `#` further along is an ordinary word.
        if (words.empty() ? closed : words[0].starts_with('#')) {
            continue;
        }
        if (!closed) {
            result.commands.clear();
            result.error = "line " + std::to_string(lineNumber) + ": unterminated quote";
            return result;
        }
        ScenarioCommand command;
        command.line = lineNumber;
        const std::string problem = Interpret(words, registry, command);
        if (!problem.empty()) {
            result.commands.clear();
            result.error = "line " + std::to_string(lineNumber) + ": " + problem;
            return result;
        }
        result.commands.push_back(std::move(command));
    }
    return result;
}

}  // namespace openmoto
