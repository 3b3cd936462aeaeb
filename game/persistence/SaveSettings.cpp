/*
 * Turns the game configuration into the key and limit of the save scramble. Load reads the whole
 * file and hands its text to FromJson, which starts from the defaults and overwrites each value
 * that passes its checks. Key and limit are judged separately, so one bad value does not cost the
 * other. For these two, an absent value is logged as a warning and an unusable one as an error.
 */
#include "game/persistence/SaveSettings.h"

#include "engine/log/Log.h"
#include "game/persistence/SlotText.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <sstream>

namespace openmoto {
namespace {

bool HasSurrogate(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char16_t c) { return c >= 0xd800 && c <= 0xdfff; });
}

}  // namespace

SaveSettings SaveSettings::FromJson(std::string_view jsonText) {
    SaveSettings settings;
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next test catches.
    nlohmann::json root = nlohmann::json::parse(jsonText, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        engine::log::Error(
            "Game configuration is not a JSON object; using the default save "
            "settings");
        return settings;
    }
    auto save = root.find("save");
    if (save == root.end() || !save->is_object()) {
        engine::log::Warning(
            "Game configuration has no \"save\" object; using the default "
            "save settings");
        return settings;
    }

    auto key = save->find("encryptionKey");
    if (key == save->end()) {
        engine::log::Warning("Game configuration has no save.encryptionKey; using the default");
    } else {
        // A value that is not a string becomes a failed result, so one test below covers every bad
        // key. That test must check for failure before it touches Value().
        DecodeResult<std::u16string> utf16 =
            key->is_string() ? slot_text::Utf8ToUtf16(key->get_ref<const std::string&>())
                             : DecodeResult<std::u16string>::Failure("not a string");
        // A surrogate in the key could produce unpaired surrogates, which UTF-8 cannot hold.
        if (!utf16 || utf16.Value().empty() || HasSurrogate(utf16.Value())) {
            engine::log::Error(
                "Game configuration save.encryptionKey must be a non-empty "
                "text of characters up to U+FFFF; using the default");
        } else {
            settings.EncryptionKey = std::move(utf16).Value();
        }
    }

    // Both 500.0 and "500" are refused, as neither is a JSON integer. The range is compared in 64
    // bits before narrowing, so 3000000000 is refused too and does not wrap.
    auto limit = save->find("iterationLimit");
    if (limit == save->end()) {
        engine::log::Warning("Game configuration has no save.iterationLimit; using the default");
    } else if (!limit->is_number_integer() || limit->get<int64_t>() < 1 ||
               limit->get<int64_t>() > std::numeric_limits<int32_t>::max()) {
        engine::log::Error(
            "Game configuration save.iterationLimit must be a whole number of "
            "at least 1; using the default");
    } else {
        settings.IterationLimit = limit->get<int32_t>();
    }
    return settings;
}

SaveSettings SaveSettings::Load(const std::filesystem::path& configFile) {
    std::ifstream file(configFile, std::ios::binary);
    if (!file) {
        engine::log::Error(
            "Could not read game configuration {}; using the default save "
            "settings",
            configFile.string());
        return {};
    }
    // An empty file yields an empty text, which is not valid JSON, so FromJson logs it and returns
    // the defaults.
    std::ostringstream text;
    text << file.rdbuf();
    return FromJson(text.str());
}

}  // namespace openmoto
