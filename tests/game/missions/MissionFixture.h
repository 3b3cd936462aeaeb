#pragma once

#include "engine/platform/MemoryPreferenceStore.h"
#include "game/missions/MissionManager.h"
#include "game/persistence/SaveDataManager.h"
#include "game/persistence/SaveRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace openmoto::test {

inline MissionData Mission(MissionTypes type, int32_t starsRequired = 0,
                           std::vector<int32_t> blacklist = {}) {
    MissionData mission;
    mission.MissionType = type;
    mission.StarsRequired = starsRequired;
    mission.BlacklistedTrafficPrefabIds = std::move(blacklist);
    return mission;
}

/// A mission manager over a save manager on a memory store, both published, with two modes:
/// mode 0 of three missions, mode 1 of two.
class MissionWorld : public ::testing::Test {
protected:
    void SetUp() override {
        missions.Modes = {
            ModeData{"Courier",
                     {Mission(MissionTypes::Collect), Mission(MissionTypes::FollowNear, 1),
                      Mission(MissionTypes::DriveToDestination, 3, {2, 5})}},
            ModeData{"Pursuit",
                     {Mission(MissionTypes::FollowDestroy), Mission(MissionTypes::Escort, 2)}},
        };
        missions.Hooks.UpdateMissionSelect = [this] { ++selectRefreshes; };
        MissionManager::Instance = &missions;
        save = MakeSave();
        SaveDataManager::Instance = save.get();
    }

    void TearDown() override {
        MissionManager::Instance = nullptr;
        SaveDataManager::Instance = nullptr;
    }

    /// A save manager on the same store, loaded and sized to the catalogue.
    std::unique_ptr<SaveDataManager> MakeSave() {
        auto manager = std::make_unique<SaveDataManager>(store);
        manager->Catalogue = [this] {
            SaveDataManager::CatalogueShape shape;
            for (const ModeData& mode : missions.Modes) {
                shape.MissionsPerMode.push_back(mode.Missions.size());
            }
            return shape;
        };
        manager->LoadData();
        return manager;
    }

    /// The mission records as the store holds them now.
    std::vector<ModeStore> StoredModes() { return MakeSave()->PlayerModes; }

    MissionStore& Record(size_t mode, size_t mission) {
        return save->PlayerModes.at(mode).Missions.at(mission);
    }

    engine::platform::MemoryPreferenceStore store;
    MissionManager missions;
    std::unique_ptr<SaveDataManager> save;
    int selectRefreshes = 0;
};

}  // namespace openmoto::test
