// The `roster` key of a dump: the vehicle roster, its distances and the fuel; calls to
// switch vehicles and sirens, flip, burn fuel and refuel.

#include "engine/core/Node.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"
#include "game/scenario/ScenarioValue.h"
#include "game/ui/RefuelingButton.h"
#include "game/vehicles/FuelManager.h"
#include "game/vehicles/SirenHandler.h"
#include "game/vehicles/VehicleManager.h"

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;
using Type = ScenarioValueType;
using VM = VehicleManager;
using FM = FuelManager;

// Each key is written even when its object is absent: without an active bike the name and lamp
// state are null, shown is false and siren is 0, and a missing fuel manager or refuel button gives
// null. Because ordered_json keeps insertion order, two dumps can be compared line by line.
Json DumpRoster(VehicleManager& roster) {
    Json out;
    out["active"] = roster.ActiveVehicleId;
    const VehicleData* active = roster.GetActiveVehicle();
    out["activeName"] = active != nullptr ? Json(active->BikeName) : Json(nullptr);
    const engine::Node* container = active != nullptr ? active->Container.Get() : nullptr;
    out["shown"] = container != nullptr && container->IsActiveInHierarchy();
    // Made as an explicit array so that a roster with nothing unlocked dumps [] and not null.
    // Bikes 0 and 2 unlocked give [0, 2].
    Json unlocked = Json::array();
    for (size_t i = 0; i < roster.Vehicles.size(); ++i) {
        if (roster.Vehicles[i].IsUnlocked) {
            unlocked.push_back(i);
        }
    }
    out["unlocked"] = std::move(unlocked);
    out["vehicles"] = roster.Vehicles.size();
    out["totalDistance"] = ScenarioTidy(roster.TotalDriveDistance);
    out["sessionDistance"] = ScenarioTidy(roster.TotalDriveDistanceSession);
    // 0 also stands for having no active bike; activeName being null tells the two cases apart.
    out["siren"] = active != nullptr ? static_cast<int>(active->ActiveSirenType) : 0;
    const SirenHandler* lights = active != nullptr ? active->Siren.Get() : nullptr;
    // Null means no active bike or one without lights, while false means the lights are there but
    // switched off.
    out["sirenLights"] = lights != nullptr ? Json(lights->IsOn()) : Json(nullptr);
    const FuelManager* fuel = FuelManager::Instance;
    out["fuel"] = fuel != nullptr ? Json(ScenarioTidy(fuel->RemainingFuel)) : Json(nullptr);
    out["maxFuel"] = fuel != nullptr ? Json(ScenarioTidy(fuel->GetMaxFuel())) : Json(nullptr);
    const RefuelingButton* refuel = RefuelingButton::Instance;
    out["refuelWait"] =
        refuel != nullptr ? Json(ScenarioTidy(refuel->RemainingReadyTime)) : Json(nullptr);
    return out;
}

// Binds scenario call names to manager methods. Methods without arguments are passed as member
// pointers; the others go through a lambda that reads a[0] unchecked, so its type list must
// declare that one argument.
void Register(ScenarioRegistry& registry) {
    registry.AddDumpSection("roster", 740, ScenarioRegistry::FromInstance<VM>(DumpRoster));
    // The range reaches below zero, so a scenario can also pass ids that belong to no bike.
    registry.AddCall("VehicleManager.OnVehicleChanged", {Type::Whole(-1000, 1000)},
                     ScenarioRegistry::OnInstance<VM>(
                         [](VM& m, const ScenarioRegistry::Values& a, ScenarioCallContext&) {
                             m.OnVehicleChanged(static_cast<int>(a[0].Whole));
                         }));
    registry.AddCall("VehicleManager.LoadSavedVehicleSelection", &VM::LoadSavedVehicleSelection);
    registry.AddCall("VehicleManager.NextSiren", &VM::NextSiren);
    // The bounds go with the plain cast to SirenTypes below; a change to that enum needs the same
    // change here.
    registry.AddCall("VehicleManager.ChangeSirenType", {Type::Whole(0, 3)},
                     ScenarioRegistry::OnInstance<VM>(
                         [](VM& m, const ScenarioRegistry::Values& a, ScenarioCallContext&) {
                             m.ChangeSirenType(static_cast<SirenTypes>(a[0].Whole));
                         }));
    registry.AddCall("VehicleManager.FlipVehicle", &VM::FlipVehicle);
    registry.AddCall("VehicleManager.SaveDriveDistance", &VM::SaveDriveDistance);
    // No range is given for the amount, which is handed on as it is; limits are up to SetFuel.
    registry.AddCall(
        "FuelManager.SetFuel", {Type::Number()},
        ScenarioRegistry::OnInstance<FM>([](FM& m, const ScenarioRegistry::Values& a,
                                            ScenarioCallContext&) { m.SetFuel(a[0].Number); }));
    registry.AddCall(
        "FuelManager.DrainFuel", {Type::Number()},
        ScenarioRegistry::OnInstance<FM>([](FM& m, const ScenarioRegistry::Values& a,
                                            ScenarioCallContext&) { m.DrainFuel(a[0].Number); }));
    registry.AddCall("FuelManager.ResetFuel", &FM::ResetFuel);
    registry.AddCall("FuelManager.SetMinFuel", &FM::SetMinFuel);
}

// Constructed during static initialization, which is how Register gets handed over: it has
// internal linkage, so no other source file can call it by name.
const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
