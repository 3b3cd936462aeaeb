#pragma once

#include "game/scenario/ScenarioRunner.h"

#include <filesystem>
#include <memory>
#include <string>

namespace openmoto::app {

/// Reads a scenario script and checks all of it; null with `error` set ("FILE: line N:
/// ...") when it cannot be read or understood, so that nothing runs.
std::unique_ptr<ScenarioRunner> LoadScenario(const std::filesystem::path& file, ScenarioHost host,
                                             std::string& error);

}  // namespace openmoto::app
