#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace openmoto {

/// Where the callbacks that scripts hand to popups report (by the name the script gave).
struct ScenarioCallbackSink {
    std::function<void(const std::string&)> Called;
};

/// A scripted action, run at a frame boundary; returns what went wrong, or empty.
using ScenarioAction = std::function<std::string()>;

/// `set <Record>.<Field> <value>`: resolves the field and parses the value now, so a typo
/// stops the script before it runs. The value is written when the action runs; save records
/// change in memory only, as if the game had changed them without saving yet. Returns the
/// problem, or empty with `action` set.
std::string CompileSetField(const std::string& field, const std::string& value,
                            ScenarioAction& action);

/// `call <Class>.<Operation> [arguments...]`: `words` holds the operation and its arguments
/// as written. Returns the problem, or empty with `action` set.
std::string CompileCall(const std::vector<std::string>& words, ScenarioCallbackSink sink,
                        engine::Scene& scene, ScenarioAction& action);

}  // namespace openmoto
