#pragma once

#include "game/persistence/ControlMethods.h"

#include <cstdint>
#include <variant>
#include <vector>

// The fields of every record are serialised in their declared order: reordering them changes
// the stored format.

namespace openmoto {

struct SettingsStore {
    SettingsStore(bool inSoundEnabled, bool inMusicEnabled, ControlMethods inControlMethod)
        : SoundEnabled(inSoundEnabled),
          MusicEnabled(inMusicEnabled),
          ControlMethod(inControlMethod) {}

    bool SoundEnabled;
    bool MusicEnabled;
    ControlMethods ControlMethod;

    bool operator==(const SettingsStore&) const = default;
};

struct AnalyticsStore {
    int32_t TotalPlays = 0;
    float TotalPlayTime = 0.0f;        ///< seconds
    float TotalIngamePlayTime = 0.0f;  ///< seconds
    int32_t TotalLaunches = 0;
    int32_t TotalCompleted = 0;
    int32_t TotalFailed = 0;
    int32_t TotalSkipped = 0;
    int32_t TotalRetries = 0;
    int32_t LastSelectedVehicleID = 0;
    int32_t TotalLevelsUnlocked = 1;
    int32_t TotalBikeSelectViews = 0;
    bool HasSeenIntroTutorial = false;
    bool HasSelectedControls = false;
    bool HasBeenToldAboutSkipping = false;
    bool HasEverOpenedBikeSelect = false;
    bool HasBeenNotifiedAboutBikeSelect = false;
    bool HasBeenNotifiedAboutMissions = false;

    bool operator==(const AnalyticsStore&) const = default;
};

/// Progress in one mission; index = mission id within its mode.
struct MissionStore {
    MissionStore(bool inIsCompleted, int32_t inTotalPasses, int32_t inTotalFails,
                 int32_t inTotalAttempts, int32_t inStarRating)
        : IsCompleted(inIsCompleted),
          TotalPasses(inTotalPasses),
          TotalFails(inTotalFails),
          TotalAttempts(inTotalAttempts),
          StarRating(inStarRating) {}

    bool IsCompleted;
    int32_t TotalPasses;
    int32_t TotalFails;
    int32_t TotalAttempts;
    int32_t StarRating;  ///< 0 to 3

    bool operator==(const MissionStore&) const = default;
};

/// Progress in one mission mode; index = mode id.
struct ModeStore {
    int32_t LastViewedPage = 0;
    std::vector<MissionStore> Missions;

    bool operator==(const ModeStore&) const = default;
};

/// One vehicle of the roster; index = vehicle id.
struct VehicleStore {
    float MilesDriven = 0.0f;
    int32_t UnlockTimestamp =
        -1;  ///< seconds since 1970-01-01 UTC; -1 when never unlocked in a ride

    bool operator==(const VehicleStore&) const = default;
};

/// The root of one save slot. The alternatives are in slot order, so index() is the slot value.
using SaveRoot =
    std::variant<std::vector<ModeStore>, SettingsStore, AnalyticsStore, std::vector<VehicleStore>>;

}  // namespace openmoto
