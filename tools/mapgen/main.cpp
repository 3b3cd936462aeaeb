// openmoto-mapgen: makes the map files from their descriptions.
//
//   openmoto-mapgen content/maps/map0.json [more descriptions] [--out-dir DIR]
//
// Each map is written beside its description (or into DIR) under the description's file name,
// with the time it took, its counts and its size on the standard output.

#include "tools/mapgen/MapGenerator.h"

#include "engine/log/Log.h"
#include "game/maps/MapFile.h"
#include "game/maps/MapMesher.h"
#include "game/maps/MapRoadProbe.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Turns each description named on the command line into a saved map and a printed summary. The
// arguments are all read first, so the output folder applies to every description wherever it
// stands among them. Each description is then loaded, generated, saved, meshed and probed before
// the next one starts. A failed load or save sets the exit status to 1 and moves on to the next
// description, while status 2 means that none was given. Gaps found in the road are printed but
// leave the status as it is.
int main(int argc, char** argv) {
    std::vector<std::filesystem::path> descriptions;
    std::filesystem::path outDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out-dir" && i + 1 < argc) {
            outDir = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::puts("usage: openmoto-mapgen DESCRIPTION.json... [--out-dir DIR]");
            return 0;
        } else {
            descriptions.emplace_back(arg);
        }
    }
    if (descriptions.empty()) {
        std::fputs("usage: openmoto-mapgen DESCRIPTION.json... [--out-dir DIR]\n", stderr);
        return 2;
    }
    int status = 0;
    for (const std::filesystem::path& path : descriptions) {
        const auto description = openmoto::mapgen::MapDescription::Load(path);
        if (!description) {
            status = 1;
            continue;
        }
        // The time covers Generate alone, not loading, saving or meshing. The steady clock keeps
        // it right if the system time is changed during the run.
        const auto start = std::chrono::steady_clock::now();
        const openmoto::MapData map = openmoto::mapgen::Generate(*description);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::filesystem::path out =
            (outDir.empty() ? path.parent_path() : outDir) / description->File;
        // The save has to come before the summary, which reads the size of the written file back
        // from disk.
        if (!openmoto::MapFile::Save(out, map)) {
            status = 1;
            continue;
        }
        // What the game will draw from it, with the game's tiles of about 250 m.
        const int tiles = std::max(1, static_cast<int>(std::lround(map.Size() / 250.0f)));
        const openmoto::MapMeshes meshes = openmoto::BuildMapMeshes(map, tiles);
        std::printf(
            "%s: %zu streets, %zu junctions (%d intersections), %zu buildings, %zu trees, "
            "%zu lights, %zu barriers; %zu triangles in detail, %zu far; %.2f s; %ju bytes\n",
            out.string().c_str(), map.Roads.Streets.size(), map.Roads.Junctions.size(),
            map.CountIntersections(), map.Buildings.size(), map.Trees.size(), map.Lights.size(),
            map.Barriers.size(), meshes.CountTriangles(openmoto::MapDetail::Near),
            meshes.CountTriangles(openmoto::MapDetail::Far), seconds,
            static_cast<uintmax_t>(std::filesystem::file_size(out)));
        // Where a wheel following the lanes would find no road, gathered into places.
        const std::vector<openmoto::RoadGap> gaps = openmoto::FindRoadGaps(map, tiles);
        struct Place {
            openmoto::RoadGap First;
            int Count[3] = {};
        };
        // Distance is measured to the first gap of a place, not the latest, so a place can't creep
        // along a road: gaps at 0, 15 and 25 m make two places, the second starting at 25. The
        // first place in range takes the gap.
        std::vector<Place> places;
        for (const openmoto::RoadGap& gap : gaps) {
            auto near = std::find_if(places.begin(), places.end(), [&](const Place& p) {
                return glm::length(p.First.Where - gap.Where) < 20.0f;
            });
            if (near == places.end()) {
                places.push_back({gap});
                // push_back may move the storage, so the iterator is taken again before the count
                // below uses it.
                near = places.end() - 1;
            }
            ++near->Count[static_cast<int>(gap.Kind)];
        }
        for (const Place& p : places) {
            std::printf("  %d holes, %d drops, %d steps, the first: %s (%s)\n", p.Count[0],
                        p.Count[1], p.Count[2], p.First.Describe().c_str(),
                        map.Lanes.Roads[static_cast<size_t>(p.First.RoadID)].Name.c_str());
        }
        if (!gaps.empty()) {
            std::printf(
                "%s: %zu probes on the lanes where a wheel would not find the road, in "
                "%zu places\n",
                out.string().c_str(), gaps.size(), places.size());
        }
    }
    return status;
}
