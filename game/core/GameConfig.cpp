/*
 * Turns the configuration text into settings, starting from the defaults and overwriting a store
 * value only once it has passed its check. Loading reads the whole file and hands it to the
 * parser, so both ways in share the same fallbacks. The save settings parse the same text on their
 * own.
 */
#include "game/core/GameConfig.h"

#include "engine/log/Log.h"
#include "game/platform/OpenUrl.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace openmoto {
namespace {

bool IsHostName(std::string_view host) {
    // These characters would end the host part of a URL or turn what precedes them into user
    // information, so the link would lead to another host.
    if (host.empty() || host.find_first_of("/?#@") != std::string_view::npos) {
        return false;
    }
    return CheckUrl("https://" + std::string(host) + "/").empty();
}

/// Java-style package names: dot-separated parts of letters, digits and underscores, each
/// starting with a letter.
bool IsPackageId(std::string_view id) {
    if (id.empty() || id.size() > 255) {
        return false;
    }
    // True at the start and after each dot, while a part still needs its first letter. "a..b"
    // fails at the second dot, "a.1b" at the digit, and "a." at the final return. A single part
    // such as "game" passes.
    bool partStart = true;
    for (char c : id) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (c == '.') {
            if (partStart) {
                return false;
            }
            partStart = true;
        } else if (partStart) {
            if (!letter) {
                return false;
            }
            partStart = false;
        } else if (!letter && !digit && c != '_') {
            return false;
        }
    }
    return !partStart;
}

}  // namespace

GameConfig GameConfig::FromJson(std::string_view jsonText) {
    GameConfig config;
    config.Save = SaveSettings::FromJson(jsonText);
    // With exceptions off, malformed text gives a discarded value instead of throwing.
    nlohmann::json root = nlohmann::json::parse(jsonText, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        return config;  // SaveSettings has said so already
    }
    auto store = root.find("store");
    if (store == root.end() || !store->is_object()) {
        engine::log::Warning(
            "Game configuration has no \"store\" object; the rating link uses the default "
            "store page");
        return config;
    }
    auto host = store->find("host");
    // An absent key keeps the default silently; only a present but unusable one is logged.
    if (host != store->end()) {
        if (host->is_string() && IsHostName(host->get_ref<const std::string&>())) {
            config.StoreHost = host->get<std::string>();
        } else {
            engine::log::Error(
                "Game configuration store.host must be a plain host name; using the default");
        }
    }
    auto package = store->find("packageId");
    if (package != store->end()) {
        if (package->is_string() && IsPackageId(package->get_ref<const std::string&>())) {
            config.PackageId = package->get<std::string>();
        } else {
            engine::log::Error(
                "Game configuration store.packageId must be a package name such as "
                "\"org.example.game\"; using the default");
        }
    }
    return config;
}

GameConfig GameConfig::Load(const std::filesystem::path& configFile) {
    std::ifstream file(configFile, std::ios::binary);
    if (!file) {
        engine::log::Error("Could not read game configuration {}; using the defaults",
                           configFile.string());
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return FromJson(text.str());
}

}  // namespace openmoto
