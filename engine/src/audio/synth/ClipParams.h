#pragma once

#include "engine/audio/synth/Oscillator.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::audio::synth {

using Json = nlohmann::ordered_json;

/// The parameters of one clip (or of one object inside it) as the catalogue gives them.
/// Every read names its default and range: a missing value takes the default silently, a
/// value of the wrong type or outside the range is logged and replaced, so a bad catalogue
/// entry still makes a sound. When it goes, it logs the keys nobody read (typos).
class ClipParams {
public:
    /// `context` names the object in log lines ("MenuMusic.tracks[1]"). `object` must
    /// outlive this; anything but a JSON object reads as empty.
    ClipParams(std::string context, const Json& object);
    ~ClipParams();
    ClipParams(ClipParams&& other) noexcept;
    ClipParams(const ClipParams&) = delete;
    ClipParams& operator=(const ClipParams&) = delete;
    ClipParams& operator=(ClipParams&&) = delete;

    const std::string& GetContext() const { return mContext; }
    bool Has(std::string_view key) const;

    float Number(std::string_view key, float fallback, float low, float high);
    int Integer(std::string_view key, int fallback, int low, int high);
    bool Flag(std::string_view key, bool fallback);
    std::string Text(std::string_view key, std::string fallback);
    Waveform Wave(std::string_view key, Waveform fallback);
    /// An array of numbers, each within [low, high], at most `maxCount` of them.
    std::vector<float> Numbers(std::string_view key, std::vector<float> fallback, float low,
                               float high, size_t maxCount);
    /// An array of note names ("C5") as frequencies in Hz.
    std::vector<float> NoteFrequencies(std::string_view key, std::vector<float> fallback,
                                       size_t maxCount);
    /// A nested object; a missing one reads as empty (all defaults).
    ClipParams Child(std::string_view key);
    /// An array of objects.
    std::vector<ClipParams> Children(std::string_view key, size_t maxCount);
    /// An object of strings, in file order.
    std::vector<std::pair<std::string, std::string>> TextMap(std::string_view key, size_t maxCount);
    /// An array of strings.
    std::vector<std::string> Texts(std::string_view key, size_t maxCount);

    /// Logs a problem with this object that the reads above cannot see.
    void Warn(std::string_view message) const;

private:
    const Json* Find(std::string_view key);
    void Wrong(std::string_view key, std::string_view what, std::string_view used) const;

    std::string mContext;
    const Json* mObject;
    std::set<std::string, std::less<>> mRead;
};

}  // namespace engine::audio::synth
