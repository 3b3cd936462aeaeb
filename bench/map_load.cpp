// map_load: what loading each map costs before its first frame, stage by stage: reading and
// decoding the file, making the lane network's nodes, and checking the network as traffic
// relies on it. Beside them, for comparison, what the lanes cost as JSON text.
//
//   map_load [runs]      (default 5; prints the median of each stage in milliseconds)

#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "game/maps/MapFile.h"
#include "game/traffic/LaneNetworkCheck.h"
#include "game/traffic/LaneNetworkJson.h"
#include "game/traffic/LaneNetworkScene.h"

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Sorts the samples and returns the one at index size/2, so an even count gives the upper of the
// two middle values: 4 runs return the third smallest. Runs must be at least 1, or the index would
// read an empty vector. Whatever the work creates and drops inside the call is timed along with
// its destruction.
double MedianMs(int runs, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Text that atoi can't read gives 0, and the clamp lifts that or a negative number to 1, so
    // every median below has at least one sample.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::filesystem::path maps = std::filesystem::path(OPENMOTO_CONTENT_DIR) / "maps";
    for (const char* name : {"map0", "map1"}) {
        const std::filesystem::path path = maps / (std::string(name) + ".omap");
        // This untimed load supplies the map for the later stages; the timed loads then read the
        // same file again.
        const auto map = openmoto::MapFile::Load(path);
        if (!map) {
            return 1;
        }
        size_t lanes = 0;
        for (const auto& road : map->Lanes.Roads) {
            lanes += road.Lanes.size();
        }
        const double load = MedianMs(runs, [&] { (void)openmoto::MapFile::Load(path); });
        size_t faults = 0;
        double instantiate = 0.0;
        double check = 0.0;
        {
            std::vector<double> made;
            std::vector<double> checked;
            // Both stages are timed in one pass because the check needs the nodes just made. Each
            // run gets a new scene so nodes don't pile up; its setup falls before t0 and its
            // teardown after t2, outside both spans.
            for (int i = 0; i < runs; ++i) {
                engine::ManualClock clock;
                engine::Scene scene{&clock};
                engine::Node* parent = scene.CreateNode("Lanes");
                const auto t0 = std::chrono::steady_clock::now();
                const openmoto::MapTrafficData traffic =
                    openmoto::InstantiateLaneNetwork(map->Lanes, *parent);
                const auto t1 = std::chrono::steady_clock::now();
                faults = openmoto::CheckLaneNetwork(traffic).size();
                const auto t2 = std::chrono::steady_clock::now();
                made.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                checked.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
            }
            std::sort(made.begin(), made.end());
            std::sort(checked.begin(), checked.end());
            instantiate = made[made.size() / 2];
            check = checked[checked.size() / 2];
        }
        // Writing the text is not timed; only reading it back is, and that figure stays out of the
        // total.
        const std::string json = openmoto::lane_json::Write(map->Lanes);
        const double jsonRead = MedianMs(runs, [&] { (void)openmoto::lane_json::Read(json); });
        // The total adds three separate medians, so it need not equal the time of any single run.
        std::printf(
            "%s: %ju bytes, %zu roads, %zu lanes; load %.1f ms, lane nodes %.1f ms, lane check "
            "%.1f ms (%zu faults), total %.1f ms; the lanes as JSON: %zu bytes, read %.1f ms\n",
            name, static_cast<uintmax_t>(std::filesystem::file_size(path)), map->Lanes.Roads.size(),
            lanes, load, instantiate, check, faults, load + instantiate + check, json.size(),
            jsonRead);
    }
    return 0;
}
