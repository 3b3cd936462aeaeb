#pragma once

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/render/Color.h"
#include "game/missions/ModeData.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace engine::physics {
class PhysicsWorld;
}
namespace engine::ui {
class Label;
class Tween;
}  // namespace engine::ui

namespace openmoto {

struct MissionStore;

/// The game's missions: the catalogue of modes, the active mode and mission, and the
/// queries and counters over each mission's saved progress.
///
/// A mission is the pair (mode id, mission id), indices into Modes and the mode's Missions;
/// the save's per-mode records (SaveDataManager::PlayerModes) use the same indices. Every
/// change to a counter or a rating is saved at once (the Modes slot). Queries without ids
/// are about the active mission, which stays the last one chosen also after it ended and
/// during free rides. Ids outside the catalogue, or a game without a save manager, read as
/// zero and change nothing; the counters and setters log them.
class MissionManager {
public:
    /// The game's one mission manager, published by its owner.
    static MissionManager* Instance;

    /// Where the refresh of the mission select goes; empty asks ScreenManager::Instance
    /// (nothing without one).
    struct MissionHooks {
        /// ScreenManager.UpdateMissionSelect(false), after a rating changed.
        std::function<void()> UpdateMissionSelect;
    };
    MissionHooks Hooks;

    // Scene data.

    /// The catalogue, indexed by mode id; fixed once loaded.
    std::vector<ModeData> Modes;

    /// Brief panel.
    engine::Ref<engine::Node> MissionBriefContainer;
    engine::Ref<engine::ui::Label> MissionBriefLabel;
    /// Objective meter of every type but FollowFar.
    engine::Ref<engine::Node> ObjectiveMeterContainer;
    engine::Ref<engine::ui::Label> ObjectMeterLabel;
    engine::Ref<engine::Node> ObjectiveMeterInnerBar;
    /// The spook meter FollowFar shows in place of the objective meter.
    engine::Ref<engine::Node> SpookMeterObjectiveMeterContainer;
    engine::Ref<engine::ui::Label> SpookMeterObjectiveMeterLabel;
    engine::Ref<engine::Node> SpookMeterObjectiveMeterInnerBar;
    /// Guidance arrow, the node that is turned, and its attention animation.
    engine::Ref<engine::Node> ArrowContainer;
    engine::Ref<engine::Node> ArrowTransform;
    engine::Ref<engine::ui::Tween> ArrowTween;
    /// Overlays shown on the end screens for their first 5 seconds.
    std::vector<engine::Ref<engine::Node>> MissionEndDisableOverlays;
    /// Bars that fill over those 5 seconds.
    std::vector<engine::Ref<engine::Node>> MissionEndProgressBar;
    /// Animations of the first, second and third result star.
    std::vector<engine::Ref<engine::ui::Tween>> Star0Tweens;
    std::vector<engine::Ref<engine::ui::Tween>> Star1Tweens;
    std::vector<engine::Ref<engine::ui::Tween>> Star2Tweens;
    /// Labels that receive the end message.
    std::vector<engine::Ref<engine::ui::Label>> EndMessages;
    /// Replayed when an end screen is shown.
    std::vector<engine::Ref<engine::ui::Tween>> MessageTweens;
    /// The movement hint.
    engine::Ref<engine::Node> MovementTutorialMessage;
    engine::Ref<engine::ui::Label> MovementTutorialLabel;
    /// The arrow's angle is measured against the camera (true) or the player's vehicle.
    bool ArrowRelativeCamera = true;

    // State; none of it is saved.

    /// A free ride is in progress; set by the level start, cleared by the level clean-up.
    bool IsActiveFreeplay = false;
    bool IsMissionBriefWantedVisible = false;
    bool IsObjectMeterWantedVisible = false;
    bool IsArrowWantedVisible = false;
    /// Closeness score of the distance-rated types, 0..1.
    float ActiveMissionScorePercent = 0.0f;
    int32_t ActiveMissionItemsCollected = 0;
    float ActiveMissionTargetDistance = 0.0f;   ///< metres
    float ActiveMissionInitialDistance = 0.0f;  ///< metres, at mission start
    /// Collect: the player strayed far from every collectable and the arrow is raised.
    bool ActiveCollectFarFromItems = false;
    /// Seconds since the end screen appeared, capped at 5.
    float MissionEndScreenTime = 0.0f;
    MissionEndStates MissionEndState = MissionEndStates::None;
    /// Game seconds since the mission started.
    float ActiveTimeInMission = 0.0f;
    /// A mission is being played and has not been decided yet.
    bool IsActiveInMission = false;
    /// Set by the bike controller on the first throttle of a run.
    bool HasPlayerTouchedControlsInLevel = false;
    bool IsMovementTutorialActive = false;
    /// 1..3: rating of the last completed run.
    int32_t LastStarRating = 0;
    /// Seconds the last run would have needed to be faster for one star more.
    float LastTimeNeededForBetterStarRating = 0.0f;
    bool PendingNotifyNewMissions = false;

    /// Kept between runs and during free rides; only SetActiveMode / SetActiveMission
    /// change them.
    int32_t ActiveModeId() const { return mActiveModeId; }
    int32_t ActiveMissionId() const { return mActiveMissionId; }

    /// Null for ids outside the catalogue.
    MissionData* GetMissionData(int32_t modeId, int32_t missionId);
    const MissionData* GetMissionData(int32_t modeId, int32_t missionId) const;
    MissionData* GetMissionData();
    const MissionData* GetMissionData() const;
    /// The saved record of a mission; null for ids outside the catalogue or without a save
    /// manager.
    MissionStore* GetMissionStore(int32_t modeId, int32_t missionId) const;
    MissionStore* GetMissionStore() const;

    bool GetIsMissionCompleted(int32_t modeId, int32_t missionId) const;
    bool GetIsMissionCompleted() const;
    int32_t GetTotalPasses(int32_t modeId, int32_t missionId) const;
    int32_t GetTotalPasses() const;
    int32_t GetTotalFails(int32_t modeId, int32_t missionId) const;
    int32_t GetTotalFails() const;
    int32_t GetTotalAttempts(int32_t modeId, int32_t missionId) const;
    int32_t GetTotalAttempts() const;
    /// 0 = never completed, else 1..3.
    int32_t GetStarRating(int32_t modeId, int32_t missionId) const;
    int32_t GetStarRating() const;
    int32_t GetStarsRequired(int32_t modeId, int32_t missionId) const;
    int32_t GetStarsRequired() const;
    /// The ratings of the mode's catalogue missions added up; saved records beyond the
    /// catalogue do not count.
    int32_t GetObtainedStarCount(int32_t modeId) const;
    /// Over every mode.
    int32_t GetObtainedStarCount() const;
    /// Attempts over every mission of every mode; asked every frame of a ride.
    int32_t GetMassTotalAttempts() const;
    bool HasAttemptedAnyMissions() const;

    /// Add 1, then save.
    void IncTotalPasses(int32_t modeId, int32_t missionId);
    void IncTotalPasses();
    void IncTotalFails(int32_t modeId, int32_t missionId);
    void IncTotalFails();
    void IncTotalAttempts(int32_t modeId, int32_t missionId);
    void IncTotalAttempts();
    /// Stores `newRating` (0..3) when it is above the stored one, or always when forced; a
    /// stored rating is saved and refreshes the mission select. The mission flow never
    /// forces, so a rating only rises.
    void SetStarRating(int32_t modeId, int32_t missionId, int32_t newRating, bool forceOverwrite);

    /// Tint of the mission's select button, by its type; white for an unknown type or ids.
    engine::Color GetMissionColour(int32_t modeId, int32_t missionId) const;
    engine::Color GetMissionColour() const;
    static engine::Color GetMissionColour(MissionTypes type);

    /// The active mission keeps this traffic template out of the streets.
    bool IsCarBlacklisted(int32_t vehicleId) const;

    /// Sets ActiveModeId only.
    void SetActiveMode(int32_t modeId);
    /// Makes the mission active and counts an attempt: every start, restart and retry.
    void SetActiveMission(int32_t modeId, int32_t missionId);

    /// Authoring commands: put the collectables of every mission on map 0 (1) on the ground
    /// below them. Each location casts a ray straight down from 3 m (30 m) above it over
    /// 30 m (150 m) against the world's colliders, triggers left out; a hit moves it to the
    /// hit point raised by 1.5 m, and without one it stays where it is. Returns how many
    /// locations found ground.
    int FixCollectableAlignmentsMap0(const engine::physics::PhysicsWorld& physics);
    int FixCollectableAlignmentsMap1(const engine::physics::PhysicsWorld& physics);

private:
    int FixCollectableAlignments(const engine::physics::PhysicsWorld& physics, int32_t mapId,
                                 float rayStartHeight, float rayLength);
    /// The record for a counter or setter; logs when there is none.
    MissionStore* StoreToChange(int32_t modeId, int32_t missionId, const char* operation) const;
    void SaveModes() const;

    int32_t mActiveModeId = 0;
    int32_t mActiveMissionId = 0;
};

}  // namespace openmoto
