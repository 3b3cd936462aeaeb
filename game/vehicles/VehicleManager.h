#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "game/vehicles/VehicleData.h"

#include <functional>
#include <string>
#include <vector>

namespace engine::ui {
class Label;
}

namespace openmoto {

/// The player's vehicle roster: which vehicle is ridden, switching between them, unlocking
/// by distance and mission progress, the distance counters (total, this run of the game, per
/// vehicle), the speed and distance labels, the sirens, and flipping a vehicle back.
/// Distances are miles, integrated from the bike's speed in mph.
class VehicleManager : public engine::Copyable<VehicleManager> {
public:
    using VehicleUnlockMethod = openmoto::VehicleUnlockMethod;
    using SirenTypes = openmoto::SirenTypes;

    /// The first manager created stays; cleared when it goes.
    static VehicleManager* Instance;

    /// The preference that holds the total distance.
    static constexpr const char* kDriveDistanceKey = "DriveDistance";
    /// Frames summed before the distance is counted and unlocks are looked for.
    static constexpr int kFramesPerFlush = 10;

    /// Where the roster reaches the mission progress, traffic and the cars until those answer
    /// for themselves. An empty hook asks the mission manager when there is one, StandIns
    /// otherwise.
    struct RosterHooks {
        /// MissionManager.GetObtainedStarCount: stars of one mode, or of all for -1.
        std::function<int(int modeId)> ObtainedStars;
        /// MissionManager.GetTotalPasses.
        std::function<int(int modeId, int missionId)> TotalPasses;
        /// The MissionName of a mission and the ModeName of a mode.
        std::function<std::string(int modeId, int missionId)> MissionName;
        std::function<std::string(int modeId)> ModeName;
        /// TrafficLaneManager.CachedActiveVehicle = vehicle.
        std::function<void(engine::Node* vehicle)> SetTrafficActiveVehicle;
        /// A car's VehicleHandler.FlipVehicle and the repair of its damage.
        std::function<void(VehicleData& car)> FlipCar;
        std::function<void(VehicleData& car)> RepairCar;
    };

    /// What the empty hooks answer and record.
    struct RosterStandIns {
        /// Stars per mode, index = mode id.
        std::vector<int> StarsInMode;
        struct Pass {
            int ModeId = 0;
            int MissionId = 0;
        };
        /// Missions passed once each.
        std::vector<Pass> Passes;
        engine::Ref<engine::Node> TrafficActiveVehicle;
    };

    // Scene data.

    std::vector<VehicleData> Vehicles;
    /// Labels of the in-game screen; either may be absent.
    engine::Ref<engine::ui::Label> IngameSpeedometerLabel;
    engine::Ref<engine::ui::Label> IngameTotalDriveDistanceLabel;

    // Running state.

    /// The active vehicle's motion at the last physics step (m/s, rad/s).
    engine::Vec3 LastVelocity{0.0f};
    engine::Vec3 LastAngularVelocity{0.0f};
    /// Sum of the speed samples (mph) since the last flush.
    float DriveDistanceSinceLastFlush = 0.0f;
    int FramesSinceLastFlush = 0;
    /// Index into Vehicles.
    int ActiveVehicleId = 0;
    /// Miles, kept in the preference store.
    float TotalDriveDistance = 0.0f;
    /// Miles since the game started; never saved.
    float TotalDriveDistanceSession = 0.0f;

    RosterHooks Hooks;
    RosterStandIns StandIns;

    /// Vehicles[ActiveVehicleId]; null when the roster has no such entry.
    VehicleData* GetActiveVehicle();
    const VehicleData* GetActiveVehicle() const;
    /// The active vehicle's bike, when it is one.
    BikeControl* GetActiveBike() const;

    bool CanUseVehicle(int VehicleId) const;
    /// How to unlock the vehicle, with the shortfall; empty for an unknown method.
    std::string GetLockedReason(int VehicleId) const;
    /// MilageNeededToUse − TotalDriveDistance; negative once past it.
    float MilesNeededVehicle(int VehicleId) const;

    /// Makes another vehicle the active one, in the old one's place; an unknown id is
    /// logged and changes nothing (the distances are still saved).
    void OnVehicleChanged(int NewVehicleId);
    /// Rides the vehicle chosen last time; one no longer in the roster is logged and the
    /// first vehicle ridden instead.
    void LoadSavedVehicleSelection();
    /// Stores the total distance and the vehicle and analytics records; nothing while the
    /// total is 0.
    void SaveDriveDistance();
    void UpdateSpeedLabel(const std::string& Speed);
    void UpdateDriveDistanceLabel(const std::string& Distance);
    /// Gives the active vehicle back the motion it had at the last physics step, so that
    /// hitting a traffic car does not change the player's course.
    void RestoreLastPlayerVelocities();

    void NextSiren();
    void ChangeSirenType(SirenTypes Type);
    /// The active vehicle is a bike with a StingerSiren.
    bool HasActiveVehicleGotSiren() const;
    bool IsActiveVehicleSirenOn() const;

    /// A car is set back on its wheels; a bike restarts the level.
    void FlipVehicle();
    void RepairVehicle();

    /// Marks every vehicle whose condition holds unlocked; with `announce`, each newly
    /// unlocked one gets its message, flash, timestamp, save and sound.
    void UnlockReachedVehicles(bool announce);

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    int ObtainedStars(int modeId) const;
    int TotalPasses(int modeId, int missionId) const;
    std::string MissionName(int modeId, int missionId) const;
    std::string ModeName(int modeId) const;
    bool IsValidId(int id) const;
    void AnnounceUnlock(int vehicleId);
};

}  // namespace openmoto
