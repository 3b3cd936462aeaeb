// Cost of the save slots: every change to a counter writes its whole slot at once, inside
// button handlers and frame updates, so a slot write must stay well under a millisecond.

#include "engine/log/Log.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "engine/platform/SqlitePreferenceStore.h"
#include "game/persistence/SaveDataManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using openmoto::MissionStore;
using openmoto::ModeStore;
using openmoto::SaveDataManager;
using openmoto::SaveRoot;
using openmoto::VehicleStore;
using Slot = SaveDataManager::SaveDataTypes;

// Fills every mode with the same missions, computed from the index alone so that runs are
// comparable: mission 5 is built from false, 5, 2, 15 and 1.
std::vector<ModeStore> Modes(int modes, int missions) {
    std::vector<ModeStore> result(static_cast<size_t>(modes));
    for (ModeStore& mode : result) {
        mode.LastViewedPage = 1;
        for (int i = 0; i < missions; ++i) {
            mode.Missions.emplace_back(i % 2 == 0, i, i / 2, i * 3, i % 4);
        }
    }
    return result;
}

// Alternates -1 with a ten-digit number, so the list mixes short and long values: entry 2 holds
// 246.9 and -1, entry 3 holds 370.35 and 1700000003.
std::vector<VehicleStore> Vehicles(int count) {
    std::vector<VehicleStore> result;
    for (int i = 0; i < count; ++i) {
        result.push_back({123.45f * static_cast<float>(i), i % 2 == 0 ? -1 : 1700000000 + i});
    }
    return result;
}

// Kind is the benchmark's Arg: 0 gives 6 modes of 20 missions, 120 in all, and any other value
// gives 16 vehicles.
SaveRoot RootFor(int kind) {
    return kind == 0 ? SaveRoot(Modes(6, 20)) : SaveRoot(Vehicles(16));
}

// The sizes in these labels are written by hand, so they must change together with RootFor.
const char* NameFor(int kind) {
    return kind == 0 ? "Modes6x20" : "Vehicles16";
}

// The root is built once before the loop, so only the encoding is timed. The label reports the
// length of the last encoded text.
void BM_EncryptData(benchmark::State& state) {
    engine::platform::MemoryPreferenceStore store;
    SaveDataManager save(store);
    SaveRoot root = RootFor(static_cast<int>(state.range(0)));
    size_t length = 0;
    for (auto _ : state) {
        std::string text = save.EncryptData(root);
        length = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel(std::string(NameFor(static_cast<int>(state.range(0)))) + ", " +
                   std::to_string(length) + " chars");
}
BENCHMARK(BM_EncryptData)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The text comes from the same manager's EncryptData before timing starts, so the loop measures
// decoding alone.
void BM_DecryptString(benchmark::State& state) {
    engine::platform::MemoryPreferenceStore store;
    SaveDataManager save(store);
    SaveRoot root = RootFor(static_cast<int>(state.range(0)));
    std::string text = save.EncryptData(root);
    // Holds the same variant alternative as the encoded root, with an empty list in it.
    const SaveRoot empty = root.index() == 0 ? SaveRoot(std::vector<ModeStore>())
                                             : SaveRoot(std::vector<VehicleStore>());
    for (auto _ : state) {
        auto decoded = save.DecryptString(text, empty);
        if (!decoded) {
            state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(decoded);
    }
    state.SetLabel(NameFor(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DecryptString)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The Modes slot of the shipped catalogue size: 2 modes of 24 missions.
void BM_SaveSingleModes_MemoryStore(benchmark::State& state) {
    engine::platform::MemoryPreferenceStore store;
    SaveDataManager save(store);
    save.PlayerModes = Modes(2, 24);
    for (auto _ : state) {
        // Changing a counter each time means no save repeats the data of the one before. The index
        // needs at least four missions in the first mode, which Modes(2, 24) provides.
        save.PlayerModes[0].Missions[3].TotalAttempts += 1;
        benchmark::DoNotOptimize(save.SaveSingle(Slot::SavedData_Modes));
    }
}
BENCHMARK(BM_SaveSingleModes_MemoryStore)->Unit(benchmark::kMicrosecond);

// The same with the SQLite store the game uses: every set is its own committed transaction.
void BM_SaveSingleModes_SqliteStore(benchmark::State& state) {
    engine::log::SetStderrLevel(engine::log::Level::Warning);
    std::string folder =
        (std::filesystem::temp_directory_path() / "openmoto-bench-XXXXXX").string();
    // mkdtemp replaces the trailing X characters in place, so from here on folder holds the real
    // directory name.
    if (mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temp folder");
        return;
    }
    {
        // The inner scope ends the manager first, then the store it refers to, and both are gone
        // before the folder is deleted below.
        auto store = engine::platform::SqlitePreferenceStore::Open(std::filesystem::path(folder) /
                                                                   "prefs.sqlite");
        SaveDataManager save(*store);
        save.PlayerModes = Modes(2, 24);
        for (auto _ : state) {
            save.PlayerModes[0].Missions[3].TotalAttempts += 1;
            benchmark::DoNotOptimize(save.SaveSingle(Slot::SavedData_Modes));
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveSingleModes_SqliteStore)->Unit(benchmark::kMicrosecond);

// A separate manager fills the store and is destroyed before timing, so the lists reach the second
// manager only through the store. That one manager then loads the same data again on each
// iteration.
void BM_LoadData(benchmark::State& state) {
    engine::platform::MemoryPreferenceStore store;
    {
        SaveDataManager writer(store);
        writer.PlayerModes = Modes(2, 24);
        writer.PlayerVehicleData = Vehicles(16);
        writer.SaveData();
    }
    SaveDataManager save(store);
    for (auto _ : state) {
        benchmark::DoNotOptimize(save.LoadData());
    }
}
BENCHMARK(BM_LoadData)->Unit(benchmark::kMicrosecond);

}  // namespace
