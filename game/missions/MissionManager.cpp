/*
 * Answers questions about missions by mode and mission id, and changes the player's saved records
 * of them. Catalogue entries come from Modes and records from the save manager's PlayerModes, with
 * the same two indices addressing both. GetMissionData holds the range checks: GetMissionStore
 * gives a record only for a pair it accepts, the getters fall back to a neutral value, and the
 * changes go through StoreToChange, which warns when there is no record. Overloads without ids use
 * the active pair, which SetActiveMission sets. Changes to a record are saved at once through
 * SaveModes.
 */
#include "game/missions/MissionManager.h"

#include "engine/log/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/persistence/SaveDataManager.h"
#include "game/persistence/SaveRecords.h"
#include "game/ui/ScreenManager.h"

#include <algorithm>

#include <utility>

namespace openmoto {

MissionManager* MissionManager::Instance = nullptr;

MissionData* MissionManager::GetMissionData(int32_t modeId, int32_t missionId) {
    // as_const selects the const overload, which keeps the range checks in one place; without it
    // this call would recurse into itself. Casting const away is valid because this object is not
    // const here.
    return const_cast<MissionData*>(std::as_const(*this).GetMissionData(modeId, missionId));
}

const MissionData* MissionManager::GetMissionData(int32_t modeId, int32_t missionId) const {
    // Negative ids are refused before the cast to an unsigned type. With two modes, ids 0 and 1
    // pass and 2 gives nullptr.
    if (modeId < 0 || static_cast<size_t>(modeId) >= Modes.size()) {
        return nullptr;
    }
    const auto& missions = Modes[static_cast<size_t>(modeId)].Missions;
    if (missionId < 0 || static_cast<size_t>(missionId) >= missions.size()) {
        return nullptr;
    }
    // Points into the vector itself, so the pointer is good only until Missions or Modes is
    // resized or replaced.
    return &missions[static_cast<size_t>(missionId)];
}

MissionData* MissionManager::GetMissionData() {
    // Can be null even after a successful SetActiveMode, since that leaves the mission id alone
    // and the newly active mode may have fewer missions.
    return GetMissionData(mActiveModeId, mActiveMissionId);
}

const MissionData* MissionManager::GetMissionData() const {
    return GetMissionData(mActiveModeId, mActiveMissionId);
}

// A const method that returns a record open to change: the record belongs to the save manager, not
// to this object.
MissionStore* MissionManager::GetMissionStore(int32_t modeId, int32_t missionId) const {
    SaveDataManager* save = SaveDataManager::Instance;
    // Only catalogue missions have records: stored entries beyond it are kept, never read.
    if (save == nullptr || GetMissionData(modeId, missionId) == nullptr) {
        return nullptr;
    }
    auto& modes = save->PlayerModes;
    // The save may hold fewer modes or missions than the catalogue, so its sizes are checked as
    // well. Negative ids were already refused by GetMissionData, which makes the casts sound.
    if (static_cast<size_t>(modeId) >= modes.size()) {
        return nullptr;
    }
    auto& missions = modes[static_cast<size_t>(modeId)].Missions;
    if (static_cast<size_t>(missionId) >= missions.size()) {
        return nullptr;
    }
    return &missions[static_cast<size_t>(missionId)];
}

MissionStore* MissionManager::GetMissionStore() const {
    return GetMissionStore(mActiveModeId, mActiveMissionId);
}

bool MissionManager::GetIsMissionCompleted(int32_t modeId, int32_t missionId) const {
    const MissionStore* store = GetMissionStore(modeId, missionId);
    return store != nullptr && store->IsCompleted;
}

bool MissionManager::GetIsMissionCompleted() const {
    return GetIsMissionCompleted(mActiveModeId, mActiveMissionId);
}

int32_t MissionManager::GetTotalPasses(int32_t modeId, int32_t missionId) const {
    const MissionStore* store = GetMissionStore(modeId, missionId);
    // Zero stands both for a record without passes and for no record at all; callers who must tell
    // them apart need GetMissionStore. The other counters and the star rating work the same way.
    return store != nullptr ? store->TotalPasses : 0;
}

int32_t MissionManager::GetTotalPasses() const {
    return GetTotalPasses(mActiveModeId, mActiveMissionId);
}

int32_t MissionManager::GetTotalFails(int32_t modeId, int32_t missionId) const {
    const MissionStore* store = GetMissionStore(modeId, missionId);
    return store != nullptr ? store->TotalFails : 0;
}

int32_t MissionManager::GetTotalFails() const {
    return GetTotalFails(mActiveModeId, mActiveMissionId);
}

int32_t MissionManager::GetTotalAttempts(int32_t modeId, int32_t missionId) const {
    const MissionStore* store = GetMissionStore(modeId, missionId);
    return store != nullptr ? store->TotalAttempts : 0;
}

int32_t MissionManager::GetTotalAttempts() const {
    return GetTotalAttempts(mActiveModeId, mActiveMissionId);
}

int32_t MissionManager::GetStarRating(int32_t modeId, int32_t missionId) const {
    const MissionStore* store = GetMissionStore(modeId, missionId);
    return store != nullptr ? store->StarRating : 0;
}

int32_t MissionManager::GetStarRating() const {
    return GetStarRating(mActiveModeId, mActiveMissionId);
}

// Reads the catalogue, not the save, so it gives the requirement even when there is no record.
int32_t MissionManager::GetStarsRequired(int32_t modeId, int32_t missionId) const {
    const MissionData* data = GetMissionData(modeId, missionId);
    return data != nullptr ? data->StarsRequired : 0;
}

int32_t MissionManager::GetStarsRequired() const {
    return GetStarsRequired(mActiveModeId, mActiveMissionId);
}

int32_t MissionManager::GetObtainedStarCount(int32_t modeId) const {
    if (modeId < 0 || static_cast<size_t>(modeId) >= Modes.size()) {
        return 0;
    }
    int32_t stars = 0;
    // Counts along the catalogue's missions, so stored records beyond them add nothing. Ratings of
    // 3 and 2 plus a mission without a record give 5.
    const auto count = static_cast<int32_t>(Modes[static_cast<size_t>(modeId)].Missions.size());
    for (int32_t missionId = 0; missionId < count; ++missionId) {
        stars += GetStarRating(modeId, missionId);
    }
    return stars;
}

int32_t MissionManager::GetObtainedStarCount() const {
    int32_t stars = 0;
    for (int32_t modeId = 0; modeId < static_cast<int32_t>(Modes.size()); ++modeId) {
        stars += GetObtainedStarCount(modeId);
    }
    return stars;
}

int32_t MissionManager::GetMassTotalAttempts() const {
    int32_t attempts = 0;
    for (int32_t modeId = 0; modeId < static_cast<int32_t>(Modes.size()); ++modeId) {
        const auto count = static_cast<int32_t>(Modes[static_cast<size_t>(modeId)].Missions.size());
        for (int32_t missionId = 0; missionId < count; ++missionId) {
            attempts += GetTotalAttempts(modeId, missionId);
        }
    }
    return attempts;
}

bool MissionManager::HasAttemptedAnyMissions() const {
    // SetActiveMission counts the attempt, so this can turn true when a mission is made active,
    // before it is passed or failed.
    return GetMassTotalAttempts() > 0;
}

// Looks up the record for a method about to change it. The two warnings tell a wrong id from a
// catalogue mission that has no record; either way the result is null and the caller must change
// nothing. The operation text only labels the log line.
MissionStore* MissionManager::StoreToChange(int32_t modeId, int32_t missionId,
                                            const char* operation) const {
    MissionStore* store = GetMissionStore(modeId, missionId);
    if (store == nullptr) {
        if (GetMissionData(modeId, missionId) == nullptr) {
            engine::log::Warning("{}: there is no mission {} in mode {}; nothing changed",
                                 operation, missionId, modeId);
        } else {
            engine::log::Warning("{}: no saved record of mode {} mission {}; nothing changed",
                                 operation, modeId, missionId);
        }
    }
    return store;
}

void MissionManager::SaveModes() const {
    // Without a save manager this does nothing; with one, only the modes part is asked to be
    // saved.
    if (SaveDataManager* save = SaveDataManager::Instance) {
        save->SaveSingle(SaveDataManager::SaveDataTypes::SavedData_Modes);
    }
}

void MissionManager::IncTotalPasses(int32_t modeId, int32_t missionId) {
    if (MissionStore* store = StoreToChange(modeId, missionId, "IncTotalPasses")) {
        // Changing and saving both sit inside the test, so a failed lookup neither counts nor
        // writes.
        ++store->TotalPasses;
        SaveModes();
    }
}

void MissionManager::IncTotalPasses() {
    IncTotalPasses(mActiveModeId, mActiveMissionId);
}

void MissionManager::IncTotalFails(int32_t modeId, int32_t missionId) {
    if (MissionStore* store = StoreToChange(modeId, missionId, "IncTotalFails")) {
        ++store->TotalFails;
        SaveModes();
    }
}

void MissionManager::IncTotalFails() {
    IncTotalFails(mActiveModeId, mActiveMissionId);
}

// SetActiveMission already calls this, so calling it again for the same start would count the
// attempt twice.
void MissionManager::IncTotalAttempts(int32_t modeId, int32_t missionId) {
    if (MissionStore* store = StoreToChange(modeId, missionId, "IncTotalAttempts")) {
        ++store->TotalAttempts;
        SaveModes();
    }
}

void MissionManager::IncTotalAttempts() {
    IncTotalAttempts(mActiveModeId, mActiveMissionId);
}

void MissionManager::SetStarRating(int32_t modeId, int32_t missionId, int32_t newRating,
                                   bool forceOverwrite) {
    MissionStore* store = StoreToChange(modeId, missionId, "SetStarRating");
    if (store == nullptr) {
        return;
    }
    // A rating out of range is logged and clamped, not refused: 5 becomes 3 and -1 becomes 0.
    if (newRating < 0 || newRating > 3) {
        engine::log::Warning("SetStarRating: a rating is 0 to 3, not {}; using {}", newRating,
                             std::clamp(newRating, 0, 3));
        newRating = std::clamp(newRating, 0, 3);
    }
    // Keeps the best result. With 3 stored, a new 2 returns here without saving or refreshing the
    // screen; forceOverwrite writes it anyway, even when it is lower or equal.
    if (store->StarRating >= newRating && !forceOverwrite) {
        return;
    }
    store->StarRating = newRating;
    SaveModes();
    // The hook takes precedence, and the screen manager is used only when no hook is set. The
    // refresh comes after the rating is stored so that it can show the new value.
    if (Hooks.UpdateMissionSelect) {
        Hooks.UpdateMissionSelect();
    } else if (ScreenManager* screens = ScreenManager::Instance) {
        screens->UpdateMissionSelect(false);
    }
}

engine::Color MissionManager::GetMissionColour(MissionTypes type) {
    switch (type) {
        case MissionTypes::Collect:
            return {1.0f, 0.78f, 0.31f, 0.51f};
        case MissionTypes::FollowFar:
            return {1.0f, 0.31f, 0.98f, 0.51f};
        case MissionTypes::FollowDestroy:
            return {1.0f, 0.31f, 0.31f, 0.51f};
        case MissionTypes::FollowNear:
            return {0.31f, 0.71f, 1.0f, 0.51f};
        case MissionTypes::DriveToDestination:
            return {0.33f, 1.0f, 0.31f, 0.51f};
        case MissionTypes::Escort:
            return {1.0f, 1.0f, 0.0f, 0.51f};
    }
    // Reached by type numbers outside the enum's names, which the catalogue reader keeps; this is
    // why the switch needs no default case.
    return engine::Color::White();
}

engine::Color MissionManager::GetMissionColour(int32_t modeId, int32_t missionId) const {
    const MissionData* data = GetMissionData(modeId, missionId);
    return data != nullptr ? GetMissionColour(data->MissionType) : engine::Color::White();
}

engine::Color MissionManager::GetMissionColour() const {
    return GetMissionColour(mActiveModeId, mActiveMissionId);
}

bool MissionManager::IsCarBlacklisted(int32_t vehicleId) const {
    const MissionData* data = GetMissionData();
    // With no valid active mission, nothing is blacklisted.
    if (data == nullptr) {
        return false;
    }
    const auto& ids = data->BlacklistedTrafficPrefabIds;
    return std::find(ids.begin(), ids.end(), vehicleId) != ids.end();
}

void MissionManager::SetActiveMode(int32_t modeId) {
    if (modeId < 0 || static_cast<size_t>(modeId) >= Modes.size()) {
        engine::log::Warning("SetActiveMode: there is no mode {}; mode {} stays active", modeId,
                             mActiveModeId);
        return;
    }
    // Only the mode changes; the active mission id stays as it was and now applies to this mode.
    mActiveModeId = modeId;
}

void MissionManager::SetActiveMission(int32_t modeId, int32_t missionId) {
    // The pair is checked before either id is assigned, so a refused call leaves the old pair
    // whole.
    if (GetMissionData(modeId, missionId) == nullptr) {
        engine::log::Warning(
            "SetActiveMission: there is no mission {} in mode {}; mode {} mission {} stays "
            "active",
            missionId, modeId, mActiveModeId, mActiveMissionId);
        return;
    }
    mActiveModeId = modeId;
    mActiveMissionId = missionId;
    // Each successful call counts as an attempt, including one that sets the mission already
    // active.
    IncTotalAttempts(modeId, missionId);
}

int MissionManager::FixCollectableAlignmentsMap0(const engine::physics::PhysicsWorld& physics) {
    // The ray starts 3 m above each location and runs 30 m down, so it finds ground as far as 27 m
    // below.
    return FixCollectableAlignments(physics, 0, 3.0f, 30.0f);
}

int MissionManager::FixCollectableAlignmentsMap1(const engine::physics::PhysicsWorld& physics) {
    // Starting 30 m up with a length of 150 m, the ray reaches 120 m below the location.
    return FixCollectableAlignments(physics, 1, 30.0f, 150.0f);
}

int MissionManager::FixCollectableAlignments(const engine::physics::PhysicsWorld& physics,
                                             int32_t mapId, float rayStartHeight, float rayLength) {
    constexpr float kHeightAboveGround = 1.5f;
    const engine::Vec3 up(0.0f, 1.0f, 0.0f);
    int moved = 0;
    for (ModeData& mode : Modes) {
        for (MissionData& mission : mode.Missions) {
            if (mission.MapId != mapId) {
                continue;
            }
            for (engine::Vec3& location : mission.ItemSpawnLocations) {
                // Water and other triggers are no ground to stand a collectable on.
                const auto hit = physics.Raycast(location + up * rayStartHeight, -up, rayLength,
                                                 engine::Layers::kDefaultRaycastLayers,
                                                 engine::physics::QueryTriggerInteraction::Ignore);
                // Where the ray meets nothing, the location keeps its old value and is not
                // counted.
                if (hit) {
                    // For map 0, a location at y = 10 is probed from 13 down to -17; ground at 8
                    // puts it at 9.5. Each hit is counted, even if the location was already at
                    // that height.
                    location = hit->point + up * kHeightAboveGround;
                    ++moved;
                }
            }
        }
    }
    return moved;
}

}  // namespace openmoto
