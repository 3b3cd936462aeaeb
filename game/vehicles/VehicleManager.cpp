/*
 * Runs the vehicle roster: which vehicle is active, how far it has been driven, what that progress
 * unlocks and which siren sounds. Update sums the speed every frame and at intervals turns the sum
 * into miles, which feed the totals, the saved vehicle record, the fuel and the unlock check.
 * Questions about missions go to a hook if one is set, then to the mission manager, then to a
 * plain fallback. The other managers are reached through their Instance pointers and may be
 * absent, in which case their step is skipped. Start must load the stored distance before the
 * first unlock check.
 */
#include "game/vehicles/VehicleManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Label.h"
#include "game/audio/SoundManager.h"
#include "game/camera/CameraManager.h"
#include "game/core/GameContext.h"
#include "game/core/GameManager.h"
#include "game/missions/MissionManager.h"
#include "game/persistence/SaveDataManager.h"
#include "game/ui/IngameLabelManager.h"
#include "game/ui/IngameMessageManager.h"
#include "game/ui/MessagePopupManager.h"
#include "game/ui/ScreenManager.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/FuelManager.h"
#include "game/vehicles/SirenHandler.h"

#include <fmt/format.h>

#include <chrono>
#include <numeric>

namespace openmoto {

// Claimed in Awake by the first manager to wake and released in OnDestroy by that same one.
VehicleManager* VehicleManager::Instance = nullptr;

namespace {

using Slot = SaveDataManager::SaveDataTypes;

void SaveSlot(Slot slot) {
    if (SaveDataManager* save = SaveDataManager::Instance) {
        save->SaveSingle(slot);
    }
}

// The saved list is sized separately from the roster, so an id valid for Vehicles may have no
// record here; callers must handle null. The pointer leads into a vector and should not be kept
// across a resize.
VehicleStore* StoreOf(int vehicleId) {
    SaveDataManager* save = SaveDataManager::Instance;
    if (save == nullptr || vehicleId < 0 ||
        static_cast<size_t>(vehicleId) >= save->PlayerVehicleData.size()) {
        return nullptr;
    }
    return &save->PlayerVehicleData[static_cast<size_t>(vehicleId)];
}

/// Whole seconds from the game's epoch to now, fraction dropped.
int32_t SecondsSinceEpoch() {
    // Without a game manager the count starts from the system clock's own epoch.
    const auto epoch = GameManager::Instance != nullptr ? GameManager::Instance->EpochStart
                                                        : std::chrono::system_clock::time_point{};
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - epoch);
    // 32 bits hold a little over 68 years of seconds from the epoch.
    return static_cast<int32_t>(seconds.count());
}

// Null means silence, either because the type is None or because this bike has no source for that
// siren.
engine::audio::AudioSource* SirenSource(const BikeSound& sounds, SirenTypes type) {
    switch (type) {
        case SirenTypes::Stinger:
            return sounds.StingerSiren.Get();
        case SirenTypes::Wail:
            return sounds.WailSiren.Get();
        case SirenTypes::Yelp:
            return sounds.YelpSiren.Get();
        case SirenTypes::None:
            break;
    }
    return nullptr;
}

}  // namespace

VehicleData* VehicleManager::GetActiveVehicle() {
    return IsValidId(ActiveVehicleId) ? &Vehicles[static_cast<size_t>(ActiveVehicleId)] : nullptr;
}

const VehicleData* VehicleManager::GetActiveVehicle() const {
    return IsValidId(ActiveVehicleId) ? &Vehicles[static_cast<size_t>(ActiveVehicleId)] : nullptr;
}

// Null both when no vehicle is active and when the active one has no bike script, as with a car.
BikeControl* VehicleManager::GetActiveBike() const {
    const VehicleData* active = GetActiveVehicle();
    return active != nullptr ? active->BikeScript.Get() : nullptr;
}

// The gate for the roster lookups by id. With an empty roster no id passes, not even 0.
bool VehicleManager::IsValidId(int id) const {
    return id >= 0 && static_cast<size_t>(id) < Vehicles.size();
}

// A negative mode asks for the stars of all modes together. In the last fallback, with stars {3,
// 5, 2}, mode -1 gives 10, mode 1 gives 5 and mode 7, beyond the list, gives 0.
int VehicleManager::ObtainedStars(int modeId) const {
    if (Hooks.ObtainedStars) {
        return Hooks.ObtainedStars(modeId);
    }
    if (const MissionManager* missions = MissionManager::Instance) {
        return modeId < 0 ? missions->GetObtainedStarCount()
                          : missions->GetObtainedStarCount(modeId);
    }
    const std::vector<int>& stars = StandIns.StarsInMode;
    if (modeId < 0) {
        return std::accumulate(stars.begin(), stars.end(), 0);
    }
    return static_cast<size_t>(modeId) < stars.size() ? stars[static_cast<size_t>(modeId)] : 0;
}

int VehicleManager::TotalPasses(int modeId, int missionId) const {
    if (Hooks.TotalPasses) {
        return Hooks.TotalPasses(modeId, missionId);
    }
    if (const MissionManager* missions = MissionManager::Instance) {
        return missions->GetTotalPasses(modeId, missionId);
    }
    // Each matching record is one pass, so the same mission listed twice counts as two.
    int passes = 0;
    for (const RosterStandIns::Pass& pass : StandIns.Passes) {
        passes += pass.ModeId == modeId && pass.MissionId == missionId ? 1 : 0;
    }
    return passes;
}

// Also falls back to a number when the mission manager does not know the mission. Ids count from 0
// and the shown number from 1, so id 4 reads "任务 5".
std::string VehicleManager::MissionName(int modeId, int missionId) const {
    if (Hooks.MissionName) {
        return Hooks.MissionName(modeId, missionId);
    }
    if (const MissionManager* missions = MissionManager::Instance) {
        if (const MissionData* data = missions->GetMissionData(modeId, missionId)) {
            return data->MissionName;
        }
    }
    return fmt::format("任务 {}", missionId + 1);
}

// The id is checked against the mode list first, and one outside it gets a numbered name: id 0
// reads "模式 1".
std::string VehicleManager::ModeName(int modeId) const {
    if (Hooks.ModeName) {
        return Hooks.ModeName(modeId);
    }
    const MissionManager* missions = MissionManager::Instance;
    if (missions != nullptr && modeId >= 0 &&
        static_cast<size_t>(modeId) < missions->Modes.size()) {
        return missions->Modes[static_cast<size_t>(modeId)].ModeName;
    }
    return fmt::format("模式 {}", modeId + 1);
}

// Judges present progress and ignores IsUnlocked, which UnlockReachedVehicles sets from this
// answer. Thresholds are inclusive, so a distance vehicle needing 0 miles is usable from the
// start.
bool VehicleManager::CanUseVehicle(int VehicleId) const {
    if (!IsValidId(VehicleId)) {
        return false;
    }
    const VehicleData& v = Vehicles[static_cast<size_t>(VehicleId)];
    switch (v.UnlockMethod) {
        case VehicleUnlockMethod::TotalDriveDistance:
            return TotalDriveDistance >= v.MilageNeededToUse;
        case VehicleUnlockMethod::SessionDriveDistance:
            return TotalDriveDistanceSession >= v.MilageNeededToUse;
        case VehicleUnlockMethod::TotalMissionStars:
            return ObtainedStars(-1) >= v.MissionStarsNeededToUse;
        case VehicleUnlockMethod::TotalMissionsStarsInMode:
            return ObtainedStars(v.MissionStarsModeNeededToUse) >= v.MissionStarsNeededToUse;
        case VehicleUnlockMethod::SpecificMissionCompleteInMode:
            return TotalPasses(v.MissionCompletedModeID, v.MissionCompletedLevelID) > 0;
    }
    // Reached when the stored method is none of the listed values; such a vehicle stays locked.
    return false;
}

// Shows what is still missing, not the full goal: 25 miles needed with 12.34 driven prints 12.7.
// It suits a vehicle that is still locked, since once the goal is met the remainder is zero or
// less.
std::string VehicleManager::GetLockedReason(int VehicleId) const {
    if (!IsValidId(VehicleId)) {
        return {};
    }
    const VehicleData& v = Vehicles[static_cast<size_t>(VehicleId)];
    // The spacing of these texts (two spaces after the verb, none before the colour in the
    // stars-in-a-mode text) is how they have always read.
    switch (v.UnlockMethod) {
        case VehicleUnlockMethod::TotalDriveDistance:
            return fmt::format("通过驾驶来解锁  [FFFF00]{:.1f} 公里![-]",
                               v.MilageNeededToUse - TotalDriveDistance);
        case VehicleUnlockMethod::SessionDriveDistance:
            return fmt::format("通过驾驶来解锁  [FFFF00]{:.1f} 多跑几公里![-]",
                               v.MilageNeededToUse - TotalDriveDistanceSession);
        case VehicleUnlockMethod::TotalMissionStars:
            return fmt::format("通过赚取来解锁 [FFFF00]{} 甚至更多的星星![-]",
                               v.MissionStarsNeededToUse - ObtainedStars(-1));
        case VehicleUnlockMethod::TotalMissionsStarsInMode:
            return fmt::format(
                "通过赚取来解锁[FFFF00]{} 甚至更多任务星在模式中![-]",
                v.MissionStarsNeededToUse - ObtainedStars(v.MissionStarsModeNeededToUse));
        case VehicleUnlockMethod::SpecificMissionCompleteInMode:
            return "完成任务解锁 [FFFF00]" +
                   MissionName(v.MissionCompletedModeID, v.MissionCompletedLevelID) +
                   "[-] 在 [FFFF00]" + ModeName(v.MissionCompletedModeID) + "[-]!";
    }
    return {};
}

// Drops below zero once the total has passed the goal; an unknown id gives 0.
float VehicleManager::MilesNeededVehicle(int VehicleId) const {
    if (!IsValidId(VehicleId)) {
        return 0.0f;
    }
    return Vehicles[static_cast<size_t>(VehicleId)].MilageNeededToUse - TotalDriveDistance;
}

// The distance is saved first, even if the new id is then refused. A refused id leaves the active
// vehicle as it was.
void VehicleManager::OnVehicleChanged(int NewVehicleId) {
    SaveDriveDistance();
    if (!IsValidId(NewVehicleId)) {
        engine::log::Warning("Selected player vehicle does not exist in the PlayerVehicles list!");
        return;
    }
    // With no valid active vehicle, the new one stands in as its own predecessor, so the hand-over
    // below copies its position onto itself and it simply ends up shown.
    const int oldId = IsValidId(ActiveVehicleId) ? ActiveVehicleId : NewVehicleId;
    ActiveVehicleId = NewVehicleId;
    engine::Node* oldContainer = Vehicles[static_cast<size_t>(oldId)].Container.Get();
    VehicleData& next = Vehicles[static_cast<size_t>(NewVehicleId)];
    engine::Node* newContainer = next.Container.Get();
    // Hidden before the next container appears, so two vehicles never stand in the same spot at
    // once. Choosing the current vehicle again switches it off and on.
    if (oldContainer != nullptr) {
        oldContainer->SetActive(false);
    }
    if (newContainer != nullptr) {
        if (oldContainer != nullptr) {
            // The new vehicle takes over the old one's place and direction, so the ride goes on
            // where it was.
            newContainer->SetPosition(oldContainer->GetPosition());
            newContainer->SetRotation(oldContainer->GetRotation());
        }
        newContainer->SetActive(true);
    }
    if (CameraManager* camera = CameraManager::Instance) {
        camera->ActiveFollowTarget = next.Camera3rdPersonTransform;
    }
    if (Hooks.SetTrafficActiveVehicle) {
        Hooks.SetTrafficActiveVehicle(newContainer);
    } else {
        StandIns.TrafficActiveVehicle = newContainer;
    }
    if (SaveDataManager* save = SaveDataManager::Instance) {
        // LoadSavedVehicleSelection reads this value back.
        save->PlayerAnalytics.LastSelectedVehicleID = NewVehicleId;
        save->SaveSingle(Slot::SavedData_Analytics);
    }
}

// Goes through OnVehicleChanged, so the container, camera and traffic are set as for a choice by
// the player, and a corrected id is written back to the save. With an empty roster even 0 is
// refused there.
void VehicleManager::LoadSavedVehicleSelection() {
    const SaveDataManager* save = SaveDataManager::Instance;
    int id = save != nullptr ? save->PlayerAnalytics.LastSelectedVehicleID : 0;
    if (!IsValidId(id)) {
        // A roster that lost entries (a damaged file falls back to one bike) still rides.
        engine::log::Warning("The saved vehicle {} is not in the roster; riding vehicle 0", id);
        id = 0;
    }
    OnVehicleChanged(id);
}

void VehicleManager::SaveDriveDistance() {
    // With nothing driven, nothing is written, so a stored distance is not replaced by zero. The
    // two save slots below are skipped as well.
    if (TotalDriveDistance <= 0.0f) {
        return;
    }
    if (const GameContext* context = GetScene().GetService<GameContext>()) {
        context->Preferences.SetFloat(kDriveDistanceKey, TotalDriveDistance);
        context->Preferences.Flush();
    }
    SaveSlot(Slot::SavedData_VehicleData);
    SaveSlot(Slot::SavedData_Analytics);
}

void VehicleManager::UpdateSpeedLabel(const std::string& Speed) {
    if (engine::ui::Label* label = IngameSpeedometerLabel.Get()) {
        label->SetText(Speed + " 公里每小时");
    }
}

void VehicleManager::UpdateDriveDistanceLabel(const std::string& Distance) {
    if (engine::ui::Label* label = IngameTotalDriveDistanceLabel.Get()) {
        label->SetText(Distance + " 公里");
    }
}

// Puts back the motion that FixedUpdate last recorded. It goes to whichever vehicle is active now,
// even if another one was being recorded.
void VehicleManager::RestoreLastPlayerVelocities() {
    const VehicleData* active = GetActiveVehicle();
    engine::physics::Rigidbody* body = active != nullptr ? active->SelfRigidbody.Get() : nullptr;
    if (body != nullptr) {
        body->SetVelocity(LastVelocity);
        body->SetAngularVelocity(LastAngularVelocity);
    }
}

// Steps None, Stinger, Wail, Yelp and back to None: from Yelp, (3 + 1) % 4 is 0. The 4 is the
// number of SirenTypes values and must change with them.
void VehicleManager::NextSiren() {
    const VehicleData* active = GetActiveVehicle();
    const int current = active != nullptr ? static_cast<int>(active->ActiveSirenType) : 0;
    ChangeSirenType(static_cast<SirenTypes>((current + 1) % 4));
}

void VehicleManager::ChangeSirenType(SirenTypes Type) {
    VehicleData* active = GetActiveVehicle();
    if (active == nullptr) {
        return;
    }
    const BikeControl* bike = active->BikeScript.Get();
    // The stinger source stands for having a siren at all, the same test as in
    // HasActiveVehicleGotSiren. Past this point a type other than None also proves that `bike` is
    // not null, which the SirenSource call below relies on.
    if (bike == nullptr || !bike->BikeSounds.StingerSiren) {
        Type = SirenTypes::None;
    }
    active->ActiveSirenType = Type;
    if (IngameLabelManager* labels = IngameLabelManager::Instance) {
        labels->UpdateLabel(IngameLabelManager::LabelType::Siren, "");
    }
    // Stops the sirens of every bike in the roster, not just the active one, so a siren left
    // running on the previous bike falls silent too.
    for (const VehicleData& vehicle : Vehicles) {
        if (const BikeControl* other = vehicle.BikeScript.Get()) {
            for (SirenTypes type : {SirenTypes::Stinger, SirenTypes::Wail, SirenTypes::Yelp}) {
                if (engine::audio::AudioSource* source = SirenSource(other->BikeSounds, type)) {
                    source->Stop();
                }
            }
        }
    }
    SirenHandler* lights = active->Siren.Get();
    if (Type == SirenTypes::None) {
        if (lights != nullptr) {
            lights->SetSirenState(false);
        }
        return;
    }
    engine::audio::AudioSource* source = SirenSource(bike->BikeSounds, Type);
    if (source == nullptr) {
        // A bike without this siren stays silent, and its lights keep their state.
        return;
    }
    source->Play();
    if (lights != nullptr) {
        lights->SetSirenState(true);
    }
}

bool VehicleManager::HasActiveVehicleGotSiren() const {
    const BikeControl* bike = GetActiveBike();
    return bike != nullptr && static_cast<bool>(bike->BikeSounds.StingerSiren);
}

bool VehicleManager::IsActiveVehicleSirenOn() const {
    const VehicleData* active = GetActiveVehicle();
    // The siren test must come first: when it holds there is an active vehicle, so `active` can be
    // dereferenced.
    return HasActiveVehicleGotSiren() && active->ActiveSirenType != SirenTypes::None;
}

void VehicleManager::FlipVehicle() {
    VehicleData* active = GetActiveVehicle();
    if (active == nullptr) {
        return;
    }
    // Cars are left entirely to the hook; without one the call does nothing.
    if (active->CarScript) {
        if (Hooks.FlipCar) {
            Hooks.FlipCar(*active);
        }
        return;
    }
    // A bike is not righted: the level starts again. Without a mission manager there can
    // be no mission, so the ride is a free one.
    const MissionManager* missions = MissionManager::Instance;
    // True whenever there is no mission manager, so the mission branch below runs with a valid
    // `missions`.
    const bool freeplay = missions == nullptr || missions->IsActiveFreeplay;
    GameManager* game = GameManager::Instance;
    if (game == nullptr) {
        return;
    }
    // The running level is cleared away before the same map or mission is started again.
    game->CleanupLevel();
    if (freeplay) {
        game->StartLevel(game->ActiveMapID);
    } else {
        game->StartLevel(missions->ActiveModeId(), missions->ActiveMissionId());
    }
}

// Does nothing for a bike, or for a car when no hook is set.
void VehicleManager::RepairVehicle() {
    VehicleData* active = GetActiveVehicle();
    if (active != nullptr && active->CarScript && Hooks.RepairCar) {
        Hooks.RepairCar(*active);
    }
}

// Unlocking is one-way: a vehicle already marked is skipped, so it is announced at most once in a
// run and stays usable. Start passes false, so vehicles earned earlier come back without a
// message.
void VehicleManager::UnlockReachedVehicles(bool announce) {
    for (size_t i = 0; i < Vehicles.size(); ++i) {
        const int id = static_cast<int>(i);
        if (Vehicles[i].IsUnlocked || !CanUseVehicle(id)) {
            continue;
        }
        Vehicles[i].IsUnlocked = true;
        if (announce) {
            AnnounceUnlock(id);
        }
    }
}

// Expects a valid id, as it indexes the roster unchecked; its caller loops over the roster itself.
void VehicleManager::AnnounceUnlock(int vehicleId) {
    const VehicleData& vehicle = Vehicles[static_cast<size_t>(vehicleId)];
    if (IngameMessageManager* messages = IngameMessageManager::Instance) {
        messages->ShowMessage("新车解锁!\n" + vehicle.BikeName, 5.0f, 1.0f, true);
    }
    if (GameManager* game = GameManager::Instance) {
        game->SetIngameBikeSelectFlashState(true);
    }
    if (VehicleStore* store = StoreOf(vehicleId)) {
        // Written before the save below, so the saved record includes the moment of unlocking.
        store->UnlockTimestamp = SecondsSinceEpoch();
    }
    SaveSlot(Slot::SavedData_VehicleData);
    if (SoundManager* sounds = SoundManager::Instance) {
        sounds->PlaySound(SoundManager::SoundList::BikeUnlock, 1.0f, 1.0f, false);
    }
}

void VehicleManager::Awake() {
    if (Instance == nullptr) {
        Instance = this;
    }
}

void VehicleManager::Start() {
    if (const GameContext* context = GetScene().GetService<GameContext>()) {
        // Must come before the unlock check. Otherwise vehicles already earned by distance would
        // still look locked, and Update would announce them as new.
        TotalDriveDistance = context->Preferences.GetFloat(kDriveDistanceKey, 0.0f);
    }
    UnlockReachedVehicles(false);
}

// Returns before touching any counter outside the game screen or without an active bike, so menus
// neither add distance nor advance the flush.
void VehicleManager::Update() {
    const ScreenManager* screens = ScreenManager::Instance;
    BikeControl* bike = GetActiveBike();
    if (screens == nullptr || !screens->IsIngame() || bike == nullptr) {
        return;
    }
    const float speed = bike->Speed();
    // Despite its name this holds a sum of speeds, one per frame, until the flush turns it into
    // miles.
    DriveDistanceSinceLastFlush += speed;
    // Every second counted frame is enough for the speed readout.
    if (FramesSinceLastFlush % 2 == 0) {
        UpdateSpeedLabel(fmt::format("{:.0f}", speed));
    }
    if (FramesSinceLastFlush >= kFramesPerFlush) {
        // The summed hourly speeds times one frame's duration: the miles of those frames.
        const float dt = GetScene().GetTime().GetDeltaTime();
        // A steady 60 over 60 frames sums to 3600; divided by 3600 and times 1/60 s that is about
        // 0.0167 miles, one second at 60 miles an hour. The current frame's length stands for the
        // whole interval.
        const float miles = DriveDistanceSinceLastFlush / 60.0f / 60.0f * dt;
        DriveDistanceSinceLastFlush = miles;
        TotalDriveDistance += miles;
        TotalDriveDistanceSession += miles;
        if (VehicleStore* store = StoreOf(ActiveVehicleId)) {
            store->MilesDriven += miles;
        }
        UpdateDriveDistanceLabel(fmt::format("{:.2f}", TotalDriveDistance));
        const GameManager* game = GameManager::Instance;
        // Fuel is not drained on the TV build; a missing game manager counts as an ordinary build.
        if (game == nullptr || !game->IsAndroidTVBuild) {
            if (FuelManager* fuel = FuelManager::Instance) {
                fuel->DrainFuel(miles);
            }
        }
        // After the totals have grown, so a vehicle reached by these very miles is announced in
        // the same frame.
        UnlockReachedVehicles(true);
        DriveDistanceSinceLastFlush = 0.0f;
        FramesSinceLastFlush = 0;
    }
    // Also runs right after a flush, so the next frame sees 1 and the next flush comes exactly
    // kFramesPerFlush counted frames later.
    ++FramesSinceLastFlush;
}

// Records the motion at every physics step for RestoreLastPlayerVelocities. Without an active body
// the last values are kept.
void VehicleManager::FixedUpdate() {
    const VehicleData* active = GetActiveVehicle();
    const engine::physics::Rigidbody* body =
        active != nullptr ? active->SelfRigidbody.Get() : nullptr;
    if (body != nullptr) {
        LastVelocity = body->GetVelocity();
        LastAngularVelocity = body->GetAngularVelocity();
    }
}

// The flag is ignored, so the distance is saved on pausing and on resuming alike.
void VehicleManager::OnApplicationPause(bool /*paused*/) {
    SaveDriveDistance();
}

void VehicleManager::OnApplicationQuit() {
    SaveDriveDistance();
}

void VehicleManager::OnDestroy() {
    // A second manager that never claimed Instance must not clear it for the one that did.
    if (Instance == this) {
        Instance = nullptr;
    }
}

}  // namespace openmoto
