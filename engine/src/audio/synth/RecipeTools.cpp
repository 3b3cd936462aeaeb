/*
 * Looks up recipes by name and supplies the small calculations they share: clip length in frames,
 * loop-fitting frequencies and offset removal.
 */
#include "Recipes.h"

#include <algorithm>

#include <numeric>

namespace engine::audio::synth {

Recipe FindRecipe(std::string_view name) {
    struct Entry {
        std::string_view name;
        Recipe recipe;
    };
    static constexpr Entry kRecipes[] = {
        {"blip", RenderBlip},   {"chime", RenderChime},   {"buzz", RenderBuzz},
        {"noise", RenderNoise}, {"impact", RenderImpact}, {"splash", RenderSplash},
        {"horn", RenderHorn},   {"voice", RenderVoice},   {"engine", RenderEngine},
        {"siren", RenderSiren}, {"music", RenderMusic},
    };
    for (const Entry& entry : kRecipes) {
        if (entry.name == name) {
            return entry.recipe;
        }
    }
    return nullptr;
}

size_t FrameCount(double seconds, int sampleRate) {
    return std::max<size_t>(1, static_cast<size_t>(std::llround(seconds * sampleRate)));
}

double WholeCycles(double hz, double seconds) {
    // There is no length to fit cycles into or to divide by, so the pitch passes through
    // unchanged.
    if (seconds <= 0.0) {
        return hz;
    }
    // 440.3 Hz over 0.5 s is 220.15 cycles; rounded to 220, that gives 440 Hz.
    return std::max(1.0, std::round(hz * seconds)) / seconds;
}

void RemoveDc(std::vector<float>& buffer) {
    if (buffer.empty()) {
        return;
    }
    // The 0.0 start value makes the sum a double, so long buffers lose little precision.
    const double mean =
        std::accumulate(buffer.begin(), buffer.end(), 0.0) / static_cast<double>(buffer.size());
    for (float& s : buffer) {
        s -= static_cast<float>(mean);
    }
}

}  // namespace engine::audio::synth
