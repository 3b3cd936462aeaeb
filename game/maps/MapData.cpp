/*
 * Answers height and ground questions about a map's terrain and counts its larger junctions.
 * HeightAt turns a world point into a cell and blends corner heights from SampleHeight, which
 * wraps indices so that the field repeats.
 */
#include "game/maps/MapData.h"

#include <cmath>

namespace openmoto {
namespace {

// In C++ the remainder keeps the sign of i, so -1 % 4 is -1 and becomes 3; n must be above zero.
int Wrap(int i, int n) {
    const int r = i % n;
    return r < 0 ? r + n : r;
}

}  // namespace

float MapTerrain::SampleHeight(int i, int j) const {
    if (Samples <= 0) {
        return 0.0f;
    }
    return Heights[static_cast<size_t>(Wrap(j, Samples)) * static_cast<size_t>(Samples) +
                   static_cast<size_t>(Wrap(i, Samples))];
}

GroundKind MapTerrain::SampleKind(int i, int j) const {
    if (Samples <= 0) {
        return GroundKind::Grass;
    }
    return Kinds[static_cast<size_t>(Wrap(j, Samples)) * static_cast<size_t>(Samples) +
                 static_cast<size_t>(Wrap(i, Samples))];
}

float MapTerrain::HeightAt(float x, float z) const {
    if (Samples <= 0 || Cell <= 0.0f) {
        return 0.0f;
    }
    // The map is centred on the origin: with 4 samples of 10 m, x = 25 gives u = 4.5, and column 4
    // wraps to 0.
    const float half = 0.5f * Cell * static_cast<float>(Samples);
    const float u = (x + half) / Cell;
    const float v = (z + half) / Cell;
    const float fu = std::floor(u);
    const float fv = std::floor(v);
    const int i = static_cast<int>(fu);
    const int j = static_cast<int>(fv);
    const float tu = u - fu;
    const float tv = v - fv;
    const float h00 = SampleHeight(i, j);
    const float h10 = SampleHeight(i + 1, j);
    const float h01 = SampleHeight(i, j + 1);
    const float h11 = SampleHeight(i + 1, j + 1);
    // The mesh splits each cell along the same diagonal, so a point on the ground here lies
    // on the drawn triangle and not just near it.
    if (tu + tv <= 1.0f) {
        return h00 + (h10 - h00) * tu + (h01 - h00) * tv;
    }
    // On the diagonal both formulas agree: tu = 1, tv = 0 gives h10 either way.
    return h11 + (h01 - h11) * (1.0f - tu) + (h10 - h11) * (1.0f - tv);
}

int MapData::CountIntersections() const {
    std::vector<int> degree(Roads.Junctions.size(), 0);
    for (const RoadGraph::Street& street : Roads.Streets) {
        for (int end : {street.From, street.To}) {
            // A street looping back to its own junction adds two here.
            if (end >= 0 && static_cast<size_t>(end) < degree.size()) {
                ++degree[static_cast<size_t>(end)];
            }
        }
    }
    int count = 0;
    for (int d : degree) {
        count += d >= 3 ? 1 : 0;
    }
    return count;
}

}  // namespace openmoto
