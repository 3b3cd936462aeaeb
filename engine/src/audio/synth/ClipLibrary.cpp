/*
 * Turns a JSON catalogue into a library of named clips whose samples are synthesised on demand.
 * Load and BuiltIn both go through FromJson, which checks the document and then each entry,
 * replacing faulty ones from a fallback library where it can. Get and Request look up an entry and
 * share one deferred clip for it; Build runs the recipe and sets the level when that clip is first
 * loaded. Copies of a library share the same Impl, and so the same clips.
 */
#include "engine/audio/synth/ClipLibrary.h"

#include "ClipParams.h"
#include "Recipes.h"

#include "engine/audio/AudioClip.h"
#include "engine/log/Log.h"

#include <algorithm>

#include <cmath>
#include <fstream>
#include <sstream>

namespace engine::audio::synth {

namespace detail {
/// Generated at build time from content/audio/clips.json.
std::string_view BuiltInCatalogueText();
}  // namespace detail

namespace {

constexpr int kDefaultSampleRate = 44100;

// Gives a clip its default seed, so that a name leads to the same seed on every run without one in
// the catalogue.
uint32_t HashName(std::string_view name) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char ch : name) {
        hash ^= static_cast<uint8_t>(ch);
        hash *= 16777619u;
    }
    return hash;
}

/// Makes a clip's samples from its catalogue entry. It may run on another thread than the
/// one that owns the library, so it works on copies only.
AudioClip::Data Build(const std::string& name, const Json& definition, Recipe recipe, bool loop,
                      int sampleRate) {
    ClipParams params(name, definition);
    params.Text("recipe", "");
    params.Text("description", "");
    params.Flag("loop", false);
    RenderContext context;
    context.SampleRate = sampleRate;
    context.Loop = loop;
    // The hash is cut to 31 bits so that it fits a non-negative int, the range allowed for `seed`.
    context.Seed = static_cast<uint32_t>(
        params.Integer("seed", static_cast<int>(HashName(name) & 0x7fffffff), 0, 0x7fffffff));
    const float peak = params.Number("peak", -1.0f, -60.0f, 0.0f);
    const bool matchRms = params.Has("rms");
    // The default of -18 is never applied: loudness is matched only when the entry has its own
    // `rms`.
    const float rms = params.Number("rms", -18.0f, -60.0f, 0.0f);
    const bool normalize = params.Flag("normalize", true);
    RenderedClip rendered = recipe(params, context);

    float largest = 0.0f;
    double sumOfSquares = 0.0;
    for (const float s : rendered.Samples) {
        largest = std::max(largest, std::abs(s));
        sumOfSquares += static_cast<double>(s) * s;
    }
    if (!std::isfinite(largest)) {
        params.Warn("the recipe made invalid samples");
    } else if (largest == 0.0f) {
        params.Warn("the recipe made silence");
    } else if (normalize || matchRms || largest > 1.0f) {
        // Brings the largest sample to `peak`: at -1 dB the target is 0.891, so a largest sample
        // of 0.5 gives a scale of 1.78.
        float scale = std::pow(10.0f, peak / 20.0f) / largest;
        if (matchRms) {
            // Sounds heard side by side are matched by loudness, which their peaks do not
            // tell: a sine and a click with the same peak differ by 10 dB or more.
            const auto current = static_cast<float>(
                std::sqrt(sumOfSquares / static_cast<double>(rendered.Samples.size())));
            // The smaller scale wins, so matching loudness cannot push the peak past its limit.
            // With the 1.78 above, an `rms` of -18 dB (0.126) and a current value of 0.1 the scale
            // is 1.26.
            scale = std::min(scale, std::pow(10.0f, rms / 20.0f) / current);
        }
        for (float& s : rendered.Samples) {
            s *= scale;
        }
    }
    return {rendered.Channels, std::move(rendered.Samples)};
}

}  // namespace

struct ClipLibrary::Impl {
    struct Entry {
        std::string name;
        Json definition;
        Recipe recipe = nullptr;
        bool loop = false;
        // Null until the clip is first asked for, then shared by everyone who asks.
        std::shared_ptr<const AudioClip> clip;
    };

    int sampleRate = kDefaultSampleRate;
    std::vector<Entry> entries;

    // Returns a pointer into `entries`, good only while that vector does not change; FromJson
    // fills it before the library is handed out.
    Entry* Find(std::string_view name) {
        for (Entry& entry : entries) {
            if (entry.name == name) {
                return &entry;
            }
        }
        return nullptr;
    }

    /// The entry's clip, handed out before it is made: whoever loads it first makes it.
    std::shared_ptr<const AudioClip> Deferred(Entry& entry) const {
        // Sets the entry's clip without a lock, so calls to Get and Request on a library and its
        // copies must not overlap.
        if (entry.clip == nullptr) {
            // The lambda owns copies of all it uses, so the clip can still be made after the
            // library is gone.
            entry.clip = AudioClip::CreateDeferred(
                entry.name, sampleRate,
                [name = entry.name, definition = entry.definition, recipe = entry.recipe,
                 loop = entry.loop,
                 rate = sampleRate] { return Build(name, definition, recipe, loop, rate); });
        }
        return entry.clip;
    }
};

ClipLibrary::ClipLibrary() : mImpl(std::make_shared<Impl>()) {}
ClipLibrary::~ClipLibrary() = default;
ClipLibrary::ClipLibrary(const ClipLibrary&) = default;
ClipLibrary& ClipLibrary::operator=(const ClipLibrary&) = default;

// A document that cannot be used at all gives the whole fallback, or an empty library without one.
// A single bad entry costs only itself, and a bad sample rate only falls back to the default.
ClipLibrary ClipLibrary::FromJson(std::string_view json, std::string_view origin,
                                  const ClipLibrary* fallback) {
    const auto useFallback = [&](std::string_view why) {
        log::Error("Audio clips: {} {}; {}", origin, why,
                   fallback != nullptr ? "using the built-in clips" : "no clips");
        return fallback != nullptr ? *fallback : ClipLibrary();
    };
    Json document;
    try {
        document = Json::parse(json);
    } catch (const Json::parse_error& error) {
        return useFallback(std::string("is not valid JSON (") + error.what() + ")");
    }
    if (!document.is_object() || !document.contains("clips") || !document["clips"].is_object()) {
        return useFallback("has no \"clips\" object");
    }

    ClipLibrary library;
    Impl& impl = *library.mImpl;
    impl.sampleRate = kDefaultSampleRate;
    if (document.contains("sampleRate")) {
        const Json& rate = document["sampleRate"];
        // Compared as 64-bit, so that a number too big for an int is not cut down into the valid
        // range.
        if (rate.is_number_integer() && rate.get<int64_t>() >= 8000 &&
            rate.get<int64_t>() <= 96000) {
            impl.sampleRate = rate.get<int>();
        } else {
            log::Warning(
                "Audio clips: {}: \"sampleRate\" must be a whole number in 8000..96000; "
                "using {}",
                origin, kDefaultSampleRate);
        }
    }
    for (const auto& [name, definition] : document["clips"].items()) {
        std::string problem;
        Recipe recipe = nullptr;
        if (!definition.is_object()) {
            problem = "is not an object";
        } else if (!definition.contains("recipe") || !definition["recipe"].is_string()) {
            // The assignment inside the condition is meant: it keeps the recipe for the entry made
            // below.
            problem = "names no recipe";
        } else if ((recipe = FindRecipe(definition["recipe"].get<std::string>())) == nullptr) {
            problem = "names an unknown recipe '" + definition["recipe"].get<std::string>() + "'";
        }
        if (!problem.empty()) {
            const bool recovered = fallback != nullptr && fallback->Has(name);
            log::Warning("Audio clips: {}: clip '{}' {}; {}", origin, name, problem,
                         recovered ? "using the built-in one" : "left out");
            if (recovered) {
                // Find cannot return null here, as `recovered` has already checked the name.
                Impl::Entry copy = *fallback->mImpl->Find(name);
                copy.clip.reset();  // the sample rate may differ
                impl.entries.push_back(std::move(copy));
            }
            continue;
        }
        if (impl.Find(name) != nullptr) {
            continue;  // JSON objects cannot hold a name twice; ordered_json keeps the first
        }
        Impl::Entry entry;
        entry.name = name;
        entry.definition = definition;
        entry.recipe = recipe;
        // Only a real boolean counts; any other value means no loop. It is kept in the entry so
        // that IsLoop can answer without making the clip.
        const Json* loop = definition.contains("loop") ? &definition["loop"] : nullptr;
        entry.loop = loop != nullptr && loop->is_boolean() && loop->get<bool>();
        impl.entries.push_back(std::move(entry));
    }
    return library;
}

// The built-in clips stand in for an unreadable file, a broken document or a faulty entry. A clip
// that the file simply does not mention is not added.
ClipLibrary ClipLibrary::Load(const std::filesystem::path& path) {
    const ClipLibrary builtIn = BuiltIn();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log::Error("Audio clips: cannot read {}; using the built-in clips", path.string());
        return builtIn;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return FromJson(text.str(), path.string(), &builtIn);
}

// Passes no fallback, being the last resort itself.
ClipLibrary ClipLibrary::BuiltIn() {
    return FromJson(BuiltInJson(), "the built-in catalogue", nullptr);
}

std::string_view ClipLibrary::BuiltInJson() {
    return detail::BuiltInCatalogueText();
}

int ClipLibrary::GetSampleRate() const {
    return mImpl->sampleRate;
}

std::vector<std::string> ClipLibrary::GetNames() const {
    std::vector<std::string> names;
    for (const Impl::Entry& entry : mImpl->entries) {
        names.push_back(entry.name);
    }
    return names;
}

bool ClipLibrary::Has(std::string_view name) const {
    return mImpl->Find(name) != nullptr;
}

// An unknown name counts as not looping and is not logged.
bool ClipLibrary::IsLoop(std::string_view name) const {
    const Impl::Entry* entry = mImpl->Find(name);
    return entry != nullptr && entry->loop;
}

// Makes the samples before returning, on the caller's thread if nobody has loaded them yet, so the
// first call for a long clip can take a while. Null means an unknown name or a failed load.
std::shared_ptr<const AudioClip> ClipLibrary::Get(std::string_view name) {
    Impl::Entry* entry = mImpl->Find(name);
    if (entry == nullptr) {
        log::Error("Audio clips: no clip named '{}'", name);
        return nullptr;
    }
    std::shared_ptr<const AudioClip> clip = mImpl->Deferred(*entry);
    return clip->LoadAudioData() ? clip : nullptr;
}

// Returns at once with a clip that may have no samples yet; loading it is left to the caller. Null
// means only that the name is unknown.
std::shared_ptr<const AudioClip> ClipLibrary::Request(std::string_view name) {
    Impl::Entry* entry = mImpl->Find(name);
    if (entry == nullptr) {
        log::Error("Audio clips: no clip named '{}'", name);
        return nullptr;
    }
    return mImpl->Deferred(*entry);
}

}  // namespace engine::audio::synth
