// What scripts can do with the save records, and the `save` and `stored` keys of a dump.
// Built into the scenario support, not into game_persistence, which stays a leaf.

#include "game/persistence/SaveScenario.h"

#include "engine/core/Scene.h"
#include "game/core/GameContext.h"
#include "game/persistence/SaveDataManager.h"
#include "game/persistence/SaveInspector.h"
#include "game/scenario/ScenarioJson.h"
#include "game/scenario/ScenarioRegistry.h"

#include <limits>
#include <type_traits>

namespace openmoto {
namespace {

using Json = nlohmann::ordered_json;
using Args = ScenarioRegistry::Values;
using Slot = SaveDataManager::SaveDataTypes;

// Scripts name a slot by its storage key, since the match goes through SlotKey and not through a
// second list of names. A text that matches no key gives nullopt.
std::optional<Slot> ParseSlot(std::string_view text) {
    // The four slots; an undefined value has no key.
    for (int i = 0; i < 4; ++i) {
        const auto slot = static_cast<Slot>(i);
        if (SaveDataManager::SlotKey(slot) == text) {
            return slot;
        }
    }
    return std::nullopt;
}

/// `set <Record>.<Field> <value>` on a field of the live records: changed in memory only, as
/// if the game had changed it without saving yet.
template <class Record, class T>
void AddRecordField(ScenarioRegistry& registry, std::string name, Record SaveDataManager::*record,
                    T Record::*member) {
    // Bool stands unless a branch below replaces it, so a field of a new type needs a branch both
    // here and in the setter. bool counts as integral and has to be excluded by hand, or it would
    // be offered as a whole number; the enum ControlMethods does not.
    ScenarioValueType type = ScenarioValueType::Bool();
    if constexpr (std::is_same_v<T, float>) {
        type = ScenarioValueType::Number();
    } else if constexpr (std::is_same_v<T, ControlMethods>) {
        type = ControlMethodValue();
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // The full range of T, for int32_t -2147483648 to 2147483647, leaves the cast in the
        // setter nothing to cut off.
        type =
            ScenarioValueType::Whole(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    }
    // The setter captures two member pointers and no object, so fields can be registered before a
    // SaveDataManager exists.
    registry.AddField(std::move(name), std::move(type),
                      [record, member](const ScenarioValue& value) -> std::string {
                          // Instance is read at each call, so the value lands in the manager that
                          // is current then. Without one the script gets an error text and nothing
                          // changes.
                          SaveDataManager* save = SaveDataManager::Instance;
                          if (save == nullptr) {
                              return "there is no SaveDataManager in this scene";
                          }
                          // `record` picks the record inside the manager, then `member` the field
                          // inside that record, e.g. PlayerAnalytics and then TotalPlays.
                          T& target = (save->*record).*member;
                          if constexpr (std::is_same_v<T, bool>) {
                              target = value.Flag;
                          } else if constexpr (std::is_same_v<T, float>) {
                              target = value.Number;
                          } else {
                              // Whole numbers and choices, read within the field's range.
                              target = static_cast<T>(value.Whole);
                          }
                          // An empty text means the value was set; the error path above returns a
                          // message instead.
                          return {};
                      });
}

// SaveRootToJson takes the variant, so each record is copied into a SaveRoot first and the live
// data stays untouched. Keys appear in the order assigned here, because ordered_json keeps
// insertion order.
Json DumpLiveSave(const SaveDataManager& save) {
    Json out;
    out[SaveDataManager::SlotKey(Slot::SavedData_Modes)] =
        SaveRootToJson(SaveRoot(save.PlayerModes));
    out[SaveDataManager::SlotKey(Slot::SavedData_Settings)] =
        SaveRootToJson(SaveRoot(save.PlayerSettings));
    out[SaveDataManager::SlotKey(Slot::SavedData_Analytics)] =
        SaveRootToJson(SaveRoot(save.PlayerAnalytics));
    out[SaveDataManager::SlotKey(Slot::SavedData_VehicleData)] =
        SaveRootToJson(SaveRoot(save.PlayerVehicleData));
    ScenarioTidyFloats(out);
    return out;
}

/// What a restart would load: the slots as the preference store holds them now.
std::optional<Json> DumpStored(engine::Scene& scene) {
    const auto* context = scene.GetService<GameContext>();
    if (context == nullptr) {
        return std::nullopt;
    }
    // The report comes from the store, not the manager: after `set PlayerAnalytics.TotalPlays 7`
    // the `save` section shows 7, while `stored` keeps the old count until a save is written.
    // AnyDamaged is dropped, but the status of each slot still tells.
    Json stored = InspectSaveSlots(context->Preferences, context->Config.Save).Report;
    ScenarioTidyFloats(stored);
    return stored;
}

void Register(ScenarioRegistry& registry) {
    using SD = SaveDataManager;
    // The chosen slot arrives as the whole number of its enum value, hence the cast back to Slot.
    registry.AddCall(
        "SaveDataManager.SaveSingle",
        {ScenarioValueType::Choice<Slot>("slot", "a save slot (SavedData_Analytics ...)",
                                         ParseSlot)},
        ScenarioRegistry::OnInstance<SD>([](SD& m, const Args& a, ScenarioCallContext&) {
            m.SaveSingle(static_cast<Slot>(a[0].Whole));
        }));
    registry.AddCall("SaveDataManager.SaveData", {},
                     ScenarioRegistry::OnInstance<SD>(
                         [](SD& m, const Args&, ScenarioCallContext&) { m.SaveData(); }));

    using AS = AnalyticsStore;
    constexpr auto kAnalytics = &SD::PlayerAnalytics;
    // `member` is auto so that each line below passes its own field type, which decides the kind
    // of value the script may give.
    const auto analytics = [&registry, kAnalytics](std::string_view field, auto member) {
        AddRecordField(registry, "PlayerAnalytics." + std::string(field), kAnalytics, member);
    };
    // A field added to AnalyticsStore stays out of reach of `set` until it gets a line here. The
    // range offered is that of the type alone: LastSelectedVehicleID is not checked against the
    // vehicle roster.
    analytics("TotalPlays", &AS::TotalPlays);
    analytics("TotalPlayTime", &AS::TotalPlayTime);
    analytics("TotalIngamePlayTime", &AS::TotalIngamePlayTime);
    analytics("TotalLaunches", &AS::TotalLaunches);
    analytics("TotalCompleted", &AS::TotalCompleted);
    analytics("TotalFailed", &AS::TotalFailed);
    analytics("TotalSkipped", &AS::TotalSkipped);
    analytics("TotalRetries", &AS::TotalRetries);
    analytics("LastSelectedVehicleID", &AS::LastSelectedVehicleID);
    analytics("TotalLevelsUnlocked", &AS::TotalLevelsUnlocked);
    analytics("TotalBikeSelectViews", &AS::TotalBikeSelectViews);
    analytics("HasSeenIntroTutorial", &AS::HasSeenIntroTutorial);
    analytics("HasSelectedControls", &AS::HasSelectedControls);
    analytics("HasBeenToldAboutSkipping", &AS::HasBeenToldAboutSkipping);
    analytics("HasEverOpenedBikeSelect", &AS::HasEverOpenedBikeSelect);
    analytics("HasBeenNotifiedAboutBikeSelect", &AS::HasBeenNotifiedAboutBikeSelect);
    analytics("HasBeenNotifiedAboutMissions", &AS::HasBeenNotifiedAboutMissions);

    using SS = SettingsStore;
    constexpr auto kSettings = &SD::PlayerSettings;
    AddRecordField(registry, "PlayerSettings.SoundEnabled", kSettings, &SS::SoundEnabled);
    AddRecordField(registry, "PlayerSettings.MusicEnabled", kSettings, &SS::MusicEnabled);
    AddRecordField(registry, "PlayerSettings.ControlMethod", kSettings, &SS::ControlMethod);

    registry.AddDumpSection("save", 400, ScenarioRegistry::FromInstance<SD>(DumpLiveSave));
    registry.AddDumpSection("stored", 410, DumpStored);
}

// Constructing this constant during static initialisation hands Register over; no other code here
// calls it.
const ScenarioRegistration kRegistration(Register);

}  // namespace
}  // namespace openmoto
