#pragma once

#include "game/vehicles/BikeModel.h"
#include "game/vehicles/VehicleData.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
class SceneLibrary;
}  // namespace engine

namespace openmoto {

struct GameContext;
struct GameUi;
class FuelManager;
class VehicleManager;

/// One bike of content/vehicles/roster.json: its record and how it is built.
struct RosterEntry {
    /// The texts and unlock rule; the scene references are filled when the bike is built.
    VehicleData Data;
    /// Its tuning, a file name in content/vehicles.
    std::string Tuning = "bike.json";
    /// Style, paint and wheelbase; the wheel size comes from the tuning.
    BikeModelSettings Model;
    /// Suffix of its engine clips ("Sport": IdleEngine_Sport ...); empty for the common ones.
    std::string EngineVoice;
    /// Stinger, wail and yelp sirens with a light bar.
    bool Siren = false;
};

/// The roster file: the bikes in vehicle-id order and the tank sizes.
struct RosterFile {
    float MaxFuelFreeplay = 2.5f;  ///< miles
    float MaxFuelMissions = 4.0f;  ///< miles
    std::vector<RosterEntry> Entries;

    /// Reads the roster's JSON text. A bad value is logged and keeps its default; an entry
    /// that is not an object is logged and becomes a locked stand-in, so the ids after it
    /// keep their saved records. Text without a list of vehicles is logged and gives
    /// Fallback().
    static RosterFile FromJson(std::string_view jsonText, std::string_view source = "roster");
    /// Reads a roster file; a missing or unreadable one is logged and gives Fallback().
    static RosterFile Load(const std::filesystem::path& file);
    /// One commuter bike on the common tuning, unlocked from the start.
    static RosterFile Fallback();
};

/// Builds one roster bike under `parent`: a container holding the model, its body and
/// controller with the entry's tuning (from `context`'s content folder; the defaults
/// without one), engine and siren sounds, siren lights, the surface grip and the rider,
/// and the camera anchors. Returns the entry's record with its scene references set. The
/// container is left hidden and asleep, so it may be built into a running scene too.
VehicleData BuildRosterBike(engine::Node& parent, const RosterEntry& entry,
                            const GameContext* context);

/// The game scene's roster: the bikes of content/vehicles/roster.json, each in its hidden
/// container (a level shows the chosen one), and the vehicle and fuel managers. Call in the
/// scene build before the save manager is made, which sizes its records to the roster.
struct RosterManagers {
    VehicleManager* Vehicles = nullptr;
    FuelManager* Fuel = nullptr;
};
RosterManagers BuildRoster(engine::Node& root);

/// The roster's part of the interface: the total-distance label and the fuel bar of the
/// in-game screen, the refuel and bike-select buttons of the out-of-fuel screen; wires the
/// in-game speed and siren labels to the active bike.
void BuildRosterScreens(const GameUi& ui, const RosterManagers& roster);

/// "RosterLineup": every roster bike side by side on the test ground's pad.
void RegisterRosterScenes(engine::SceneLibrary& library);

}  // namespace openmoto
