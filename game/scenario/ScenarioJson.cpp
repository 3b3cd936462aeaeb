/*
 * Rounds numbers for printing by writing them as decimal text and parsing that text back into a
 * double, either one value at a time or through a whole JSON tree.
 */
#include "game/scenario/ScenarioJson.h"

#include <charconv>

namespace openmoto {

double ScenarioTidy(float value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof(text), value);
    double tidy = 0.0;
    std::from_chars(text, written.ptr, tidy);
    return tidy;
}

double ScenarioTidy(double value) {
    char text[32];
    const auto written =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 9);
    double tidy = 0.0;
    std::from_chars(text, written.ptr, tidy);
    return tidy;
}

void ScenarioTidyFloats(nlohmann::ordered_json& tree) {
    if (tree.is_number_float()) {
        tree = ScenarioTidy(static_cast<float>(tree.get<double>()));
        return;
    }
    if (tree.is_structured()) {
        for (nlohmann::ordered_json& child : tree) {
            ScenarioTidyFloats(child);
        }
    }
}

}  // namespace openmoto
