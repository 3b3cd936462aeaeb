#pragma once

#include "ClipParams.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine::audio::synth {

/// What every recipe is told besides its own parameters.
struct RenderContext {
    int SampleRate = 44100;
    /// The clip will be played looped: its end must run into its start without a seam.
    bool Loop = false;
    uint32_t Seed = 1;
};

struct RenderedClip {
    int Channels = 1;
    /// Interleaved; the library scales them to the clip's peak level afterwards.
    std::vector<float> Samples;
};

/// Makes one kind of sound from its parameters. Unknown or bad parameters are logged by
/// ClipParams and replaced, so a recipe always returns a usable sound.
using Recipe = RenderedClip (*)(ClipParams& params, const RenderContext& context);

/// Null for a name that is no recipe.
Recipe FindRecipe(std::string_view name);

// Interface sounds.
RenderedClip RenderBlip(ClipParams& params, const RenderContext& context);
RenderedClip RenderChime(ClipParams& params, const RenderContext& context);
RenderedClip RenderBuzz(ClipParams& params, const RenderContext& context);
// Effects.
RenderedClip RenderNoise(ClipParams& params, const RenderContext& context);
RenderedClip RenderImpact(ClipParams& params, const RenderContext& context);
RenderedClip RenderSplash(ClipParams& params, const RenderContext& context);
RenderedClip RenderHorn(ClipParams& params, const RenderContext& context);
RenderedClip RenderVoice(ClipParams& params, const RenderContext& context);
// Vehicles.
RenderedClip RenderEngine(ClipParams& params, const RenderContext& context);
RenderedClip RenderSiren(ClipParams& params, const RenderContext& context);
// Music and jingles.
RenderedClip RenderMusic(ClipParams& params, const RenderContext& context);

// Tools shared by the recipes.

/// Whole samples in `seconds`, at least 1.
size_t FrameCount(double seconds, int sampleRate);
/// The nearest frequency that fits a whole number of cycles (at least one) into `seconds`,
/// so that a loop of that length joins up in phase.
double WholeCycles(double hz, double seconds);
/// Runs `process` over the buffer twice and keeps the second pass, so that a filter's state
/// at the end of a loop is the state its start was made with: no click at the join.
template <class Process>
void ProcessCircular(std::vector<float>& buffer, Process&& process) {
    for (const float s : buffer) {
        process(s);
    }
    for (float& s : buffer) {
        s = process(s);
    }
}
/// Runs `process` once (for one-shot clips) or circularly (for loops).
template <class Process>
void ProcessBuffer(std::vector<float>& buffer, bool loop, Process&& process) {
    if (loop) {
        ProcessCircular(buffer, process);
    } else {
        for (float& s : buffer) {
            s = process(s);
        }
    }
}
/// Adds `value` at `index`, wrapping round for a loop and dropping what falls off the end
/// of a one-shot.
inline void AddAt(std::vector<float>& buffer, size_t index, float value, bool loop) {
    if (loop) {
        buffer[index % buffer.size()] += value;
    } else if (index < buffer.size()) {
        buffer[index] += value;
    }
}
/// Removes a loop's constant offset, which would thump when the loop starts and stops.
void RemoveDc(std::vector<float>& buffer);

}  // namespace engine::audio::synth
