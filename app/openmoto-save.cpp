// openmoto-save: "what is in my save?" Prints the four save slots of a data folder as JSON.
//
// The data folder is only read: the store is inspected through a private copy, and a
// damaged slot is reported, never repaired. Log lines go to stderr, the JSON to stdout.
// Exit status: 0 all slots readable, 2 printed but a slot is damaged, 1 nothing to print.

#include "engine/platform/ContentFolder.h"
#include "engine/platform/DataFolder.h"
#include "game/persistence/SaveInspector.h"
#include "game/persistence/SaveSettings.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    CLI::App app{"Prints the save slots of an OpenMoto data folder as JSON, changing nothing."};
    std::string dataDir = engine::platform::DataFolder::DefaultRoot().string();
    std::string config;
    app.add_option("--data-dir", dataDir, "Data folder holding prefs.sqlite")
        ->capture_default_str();
    app.add_option("--config", config,
                   "Game configuration with the save encryption settings (default: the "
                   "game's own, found beside this program)");
    CLI11_PARSE(app, argc, argv);

    if (config.empty()) {
        const std::optional<std::filesystem::path> content =
            engine::platform::ContentFolder::Locate({});
        if (!content) {
            return 1;
        }
        config = (*content / "config" / "game.json").string();
    }

    openmoto::SaveSettings settings = openmoto::SaveSettings::Load(config);
    std::optional<openmoto::SaveInspection> inspection =
        openmoto::InspectDataFolder(dataDir, settings);
    if (!inspection) {
        return 1;
    }
    // The report holds valid UTF-8 only; should a byte slip through, it is shown replaced
    // rather than losing the whole report.
    std::cout << inspection->Report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
              << '\n';
    return inspection->AnyDamaged ? 2 : 0;
}
