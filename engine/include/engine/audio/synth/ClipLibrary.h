#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::audio {
class AudioClip;
}

namespace engine::audio::synth {

/// Synthesised sounds by name. A catalogue (JSON, content/audio/clips.json) says for each
/// clip which recipe makes it and with what parameters:
///
///     { "sampleRate": 44100,
///       "clips": { "Select": { "recipe": "blip", "frequency": 880, "duration": 0.07 },
///                  "MenuMusic": { "recipe": "music", "loop": true, "bpm": 100, ... } } }
///
/// Every entry may also give "loop" (built to repeat without a seam; default false),
/// "seed" (default: from the name), "peak" (dBFS the clip is scaled to; default -1),
/// "rms" (dBFS of the clip's RMS level it is scaled to instead, its peak still held to
/// "peak"; for sounds that must match in loudness), "normalize" (false keeps the recipe's
/// own level unless it would clip) and a free "description". Clips are made once, when first
/// needed, and then shared; the same catalogue always makes the same samples.
class ClipLibrary {
public:
    /// An empty library.
    ClipLibrary();
    ~ClipLibrary();
    ClipLibrary(const ClipLibrary&);
    ClipLibrary& operator=(const ClipLibrary&);

    /// Reads a catalogue; `origin` names it in logs. When the text is not valid JSON or
    /// has no "clips" object, everything comes from `fallback` (may be null: then empty);
    /// an entry that is not an object or names no known recipe is taken from `fallback` by
    /// name, or left out. Each problem is logged.
    static ClipLibrary FromJson(std::string_view json, std::string_view origin,
                                const ClipLibrary* fallback);
    /// Reads the file at `path` with the built-in catalogue as the fallback; a missing or
    /// unreadable file is logged and the built-in catalogue used.
    static ClipLibrary Load(const std::filesystem::path& path);
    /// The catalogue built into the program: content/audio/clips.json as it was at build time.
    static ClipLibrary BuiltIn();
    static std::string_view BuiltInJson();

    /// Frames per second of every clip the library makes.
    int GetSampleRate() const;
    /// In catalogue order.
    std::vector<std::string> GetNames() const;
    bool Has(std::string_view name) const;
    /// Whether the catalogue marks the clip as a loop.
    bool IsLoop(std::string_view name) const;
    /// The clip, made now if it has not been (on this thread, or by waiting for the thread
    /// making it). Null (logged) for a name the catalogue lacks or a clip that failed.
    std::shared_ptr<const AudioClip> Get(std::string_view name);
    /// The clip without making it: a deferred clip (the same one every time, and the one
    /// Get returns) that is made when first loaded, by a source playing it or ahead of that
    /// (AudioSystem::LoadInBackground). Null (logged) for a name the catalogue lacks.
    std::shared_ptr<const AudioClip> Request(std::string_view name);

private:
    struct Impl;
    std::shared_ptr<Impl> mImpl;
};

}  // namespace engine::audio::synth
