/*
 * Turns a scenario file into a runner by reading, parsing and checking it, stopping at the first
 * step that fails.
 */
#include "ScriptedRun.h"

#include <fstream>
#include <sstream>

namespace openmoto::app {

std::unique_ptr<ScenarioRunner> LoadScenario(const std::filesystem::path& file, ScenarioHost host,
                                             std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    ScenarioParse parse = ParseScenario(text.str());
    if (!parse.Ok()) {
        error = file.string() + ": " + parse.error;
        return nullptr;
    }
    // The check is asked of the runner itself, so it is built first; if the check fails, the
    // runner is destroyed on return.
    auto runner = std::make_unique<ScenarioRunner>(std::move(host), std::move(parse.commands));
    if (!runner->CheckError().empty()) {
        error = file.string() + ": " + runner->CheckError();
        return nullptr;
    }
    return runner;
}

}  // namespace openmoto::app
