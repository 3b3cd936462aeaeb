#pragma once

#include <nlohmann/json.hpp>

namespace openmoto {

/// The float as its shortest decimal form, so that 0.02f prints as 0.02, not as the double
/// nearest to it. Every single-precision value of a dump goes through this.
double ScenarioTidy(float value);

/// Times add up in double precision from single-precision steps; nine digits keep every
/// frame apart.
double ScenarioTidy(double value);

/// Tidies every number of a tree of single-precision fields (the save records).
void ScenarioTidyFloats(nlohmann::ordered_json& tree);

}  // namespace openmoto
