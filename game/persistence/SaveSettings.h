#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace openmoto {

/// How save slots are scrambled; read from the "save" object of the game configuration
/// (content/config/game.json).
struct SaveSettings {
    /// Key of the XOR scramble, in UTF-16 code units. Never empty, and never holds a
    /// surrogate, so that every scrambled text survives the UTF-8 step of the stored string.
    std::u16string EncryptionKey = u"Tz8&mQ\u00a7r3!Wd@5";
    /// Target number of scrambled characters per slot text; at least 1.
    int32_t IterationLimit = 500;

    /// Parses the configuration's JSON text. A missing or invalid value is logged and
    /// replaced by its default; the others are kept.
    static SaveSettings FromJson(std::string_view jsonText);
    /// Reads the configuration file; a missing or unreadable file is logged and gives the
    /// defaults.
    static SaveSettings Load(const std::filesystem::path& configFile);
};

}  // namespace openmoto
