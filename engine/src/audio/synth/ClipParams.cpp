/*
 * Reads typed settings out of one JSON object and replaces bad values, so that a caller receives
 * something usable. Each typed reader goes through Find, which notes the key as asked for before
 * looking it up, then checks type and range and logs what it used instead. The destructor compares
 * the object's keys with that record and warns about the rest, so a caller should finish its reads
 * before the reader goes away. Nested readers point into the same JSON tree rather than owning a
 * part of it, so the tree has to outlive them too.
 */
#include "ClipParams.h"

#include "engine/audio/synth/Sequencer.h"
#include "engine/log/Log.h"

#include <algorithm>
#include <fmt/format.h>

#include <cmath>

namespace engine::audio::synth {

namespace {

const Json& EmptyObject() {
    static const Json empty = Json::object();
    return empty;
}

}  // namespace

// Only the address of `object` is kept, so passing a temporary would leave mObject dangling by the
// first read.
ClipParams::ClipParams(std::string context, const Json& object)
    : mContext(std::move(context)), mObject(object.is_object() ? &object : &EmptyObject()) {}

ClipParams::ClipParams(ClipParams&& other) noexcept
    : mContext(std::move(other.mContext)), mObject(other.mObject), mRead(std::move(other.mRead)) {
    // A null mObject marks the moved-from reader and keeps its destructor quiet. Without this the
    // source would report keys a second time, against a record that has been moved away. Nothing
    // may be read from the source afterwards, because Find and Has dereference mObject unchecked.
    other.mObject = nullptr;
}

ClipParams::~ClipParams() {
    if (mObject == nullptr) {
        return;
    }
    // Looks at this object's own keys only; a nested object is checked by the reader that Child or
    // Children made for it. A key whose value was rejected still counts as read, so it is not
    // reported twice.
    for (const auto& [key, value] : mObject->items()) {
        if (mRead.find(key) == mRead.end()) {
            log::Warning("Audio clips: {}: unknown parameter '{}' ignored", mContext, key);
        }
    }
}

// Does not mark the key as read: a key that is tested here but never fetched is still reported as
// unknown by the destructor.
bool ClipParams::Has(std::string_view key) const {
    return mObject->contains(key);
}

// The key is recorded even when it is absent. An explicit JSON null is found and returned as a
// value, so it fails the caller's type check with a warning, whereas a missing key takes the
// default silently.
const Json* ClipParams::Find(std::string_view key) {
    mRead.emplace(key);
    const auto it = mObject->find(key);
    return it == mObject->end() ? nullptr : &*it;
}

void ClipParams::Warn(std::string_view message) const {
    log::Warning("Audio clips: {}: {}", mContext, message);
}

// Only logs. `used` is text for the message, so the caller must itself return the value it
// describes.
void ClipParams::Wrong(std::string_view key, std::string_view what, std::string_view used) const {
    log::Warning("Audio clips: {}: '{}' {}; using {}", mContext, key, what, used);
}

// An out-of-range value moves to the nearest bound: 45 in a range of 0.5 to 30 is logged and
// becomes 30. The fallback is returned as given, without a range check, so the caller has to
// choose a sensible one.
float ClipParams::Number(std::string_view key, float fallback, float low, float high) {
    const Json* value = Find(key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_number()) {
        Wrong(key, "is not a number", fmt::format("{}", fallback));
        return fallback;
    }
    const double number = value->get<double>();
    // The finite test is needed beside the comparisons because NaN compares false with both bounds
    // and would otherwise pass as in range.
    if (!std::isfinite(number) || number < low || number > high) {
        const float clamped =
            std::isfinite(number) ? std::clamp(static_cast<float>(number), low, high) : fallback;
        Wrong(key, fmt::format("is outside {}..{}", low, high), fmt::format("{}", clamped));
        return clamped;
    }
    return static_cast<float>(number);
}

int ClipParams::Integer(std::string_view key, int fallback, int low, int high) {
    const Json* value = Find(key);
    if (value == nullptr) {
        return fallback;
    }
    // The test is on how the number is stored, so 3.0 is refused here although it has no fraction;
    // the catalogue must say 3.
    if (!value->is_number_integer()) {
        Wrong(key, "is not a whole number", fmt::format("{}", fallback));
        return fallback;
    }
    // The range is checked in 64 bits before narrowing. With a range of 0 to 40, 5000000000
    // becomes 40 instead of being cut down to some unrelated int first.
    const int64_t number = value->get<int64_t>();
    if (number < low || number > high) {
        const int clamped = static_cast<int>(std::clamp<int64_t>(number, low, high));
        Wrong(key, fmt::format("is outside {}..{}", low, high), fmt::format("{}", clamped));
        return clamped;
    }
    return static_cast<int>(number);
}

bool ClipParams::Flag(std::string_view key, bool fallback) {
    const Json* value = Find(key);
    if (value == nullptr) {
        return fallback;
    }
    // There is no conversion from other types: 0, 1 and "true" are all refused and give the
    // fallback.
    if (!value->is_boolean()) {
        Wrong(key, "is not true or false", fallback ? "true" : "false");
        return fallback;
    }
    return value->get<bool>();
}

// Any string is accepted, the empty one included, so a caller that expects one of a few words has
// to check them itself.
std::string ClipParams::Text(std::string_view key, std::string fallback) {
    const Json* value = Find(key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_string()) {
        Wrong(key, "is not a text", "'" + fallback + "'");
        return fallback;
    }
    return value->get<std::string>();
}

Waveform ClipParams::Wave(std::string_view key, Waveform fallback) {
    const Json* value = Find(key);
    if (value == nullptr) {
        return fallback;
    }
    // A value that is not a string and a string that ParseWaveform does not know both fall through
    // to the same warning.
    if (value->is_string()) {
        if (const std::optional<Waveform> wave = ParseWaveform(value->get<std::string>())) {
            return *wave;
        }
    }
    Wrong(key, "is not sine, triangle, saw, square or pulse", "the default");
    return fallback;
}

// All or nothing, unlike Number: one bad or out-of-range item discards the whole list and is not
// clamped, so positions in the result match those in the catalogue. An empty array is valid and
// comes back empty, which callers must allow for.
std::vector<float> ClipParams::Numbers(std::string_view key, std::vector<float> fallback, float low,
                                       float high, size_t maxCount) {
    const Json* value = Find(key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_array() || value->size() > maxCount) {
        Wrong(key, fmt::format("is not a list of at most {} numbers", maxCount), "the default");
        return fallback;
    }
    std::vector<float> numbers;
    for (const Json& item : *value) {
        if (!item.is_number()) {
            Wrong(key, "holds something that is not a number", "the default");
            return fallback;
        }
        const double number = item.get<double>();
        if (!std::isfinite(number) || number < low || number > high) {
            Wrong(key, fmt::format("holds a number outside {}..{}", low, high), "the default");
            return fallback;
        }
        numbers.push_back(static_cast<float>(number));
    }
    return numbers;
}

std::vector<float> ClipParams::NoteFrequencies(std::string_view key, std::vector<float> fallback,
                                               size_t maxCount) {
    const Json* value = Find(key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_array() || value->size() > maxCount) {
        Wrong(key, fmt::format("is not a list of at most {} notes", maxCount), "the default");
        return fallback;
    }
    std::vector<float> hz;
    for (const Json& item : *value) {
        // An item that is not a string becomes nullopt, so it shares the rejection path with a
        // misspelt note. As in Numbers, one bad item gives up the whole list.
        const std::optional<int> note =
            item.is_string() ? ParseNote(item.get<std::string>()) : std::nullopt;
        if (!note.has_value()) {
            Wrong(key, "holds something that is not a note name like \"C5\"", "the default");
            return fallback;
        }
        hz.push_back(NoteToHz(static_cast<float>(*note)));
    }
    return hz;
}

// Finding the key marks it as read in the parent; from then on the returned reader answers for the
// keys inside it. A missing or mistyped object reads from EmptyObject, which has no keys, so that
// reader's destructor has nothing to report.
ClipParams ClipParams::Child(std::string_view key) {
    const Json* value = Find(key);
    const std::string context = mContext + "." + std::string(key);
    if (value != nullptr && !value->is_object()) {
        Wrong(key, "is not an object", "the defaults");
        value = nullptr;
    }
    return ClipParams(context, value != nullptr ? *value : EmptyObject());
}

std::vector<ClipParams> ClipParams::Children(std::string_view key, size_t maxCount) {
    const Json* value = Find(key);
    std::vector<ClipParams> children;
    if (value == nullptr) {
        return children;
    }
    if (!value->is_array() || value->size() > maxCount) {
        Wrong(key, fmt::format("is not a list of at most {} objects", maxCount), "none");
        return children;
    }
    // The name uses the position in the catalogue, not in the result: for [{}, 3, {}] two readers
    // come back, named [0] and [2]. One bad element costs only itself, while a list that is too
    // long gives none at all.
    for (size_t i = 0; i < value->size(); ++i) {
        const std::string context = fmt::format("{}.{}[{}]", mContext, key, i);
        if (!(*value)[i].is_object()) {
            Warn(fmt::format("'{}[{}]' is not an object; left out", key, i));
            continue;
        }
        // Growing the vector moves the readers already in it, which relies on the move constructor
        // to silence the old ones.
        children.emplace_back(context, (*value)[i]);
    }
    return children;
}

std::vector<std::pair<std::string, std::string>> ClipParams::TextMap(std::string_view key,
                                                                     size_t maxCount) {
    const Json* value = Find(key);
    std::vector<std::pair<std::string, std::string>> entries;
    if (value == nullptr) {
        return entries;
    }
    if (!value->is_object() || value->size() > maxCount) {
        Wrong(key, fmt::format("is not an object of at most {} texts", maxCount), "none");
        return entries;
    }
    // Json is the ordered variant, so items() walks the entries as they were written, and a vector
    // of pairs keeps that order.
    for (const auto& [name, text] : value->items()) {
        if (!text.is_string()) {
            Warn(fmt::format("'{}.{}' is not a text; left out", key, name));
            continue;
        }
        entries.emplace_back(name, text.get<std::string>());
    }
    return entries;
}

std::vector<std::string> ClipParams::Texts(std::string_view key, size_t maxCount) {
    const Json* value = Find(key);
    std::vector<std::string> texts;
    if (value == nullptr) {
        return texts;
    }
    if (!value->is_array() || value->size() > maxCount) {
        Wrong(key, fmt::format("is not a list of at most {} texts", maxCount), "none");
        return texts;
    }
    // Bad items are skipped instead of failing the list, so later texts move up and an index here
    // may differ from the one in the catalogue.
    for (const Json& item : *value) {
        if (!item.is_string()) {
            Warn(fmt::format("'{}' holds something that is not a text; left out", key));
            continue;
        }
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

}  // namespace engine::audio::synth
