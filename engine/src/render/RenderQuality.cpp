/*
 * Turns a graphics tier into concrete render settings, and chooses, checks and stores the tier. A
 * device name yields a default, while a stored number passes a range check first, so loading
 * returns a valid tier or nothing and the caller supplies the default. The number stored is the
 * enum's own value, so reordering the enum would change what saved preferences mean.
 */
#include "engine/render/RenderQuality.h"

#include "engine/log/Log.h"
#include "engine/platform/PreferenceStore.h"

#include <algorithm>

#include <array>
#include <cctype>
#include <string>

namespace engine::render {
namespace {

constexpr const char* kTierKey = "Graphics.Tier";

}  // namespace

// Each tier overrides the struct's own defaults, and High is those defaults unchanged.
RenderQuality RenderQuality::ForTier(GraphicsTier tier) {
    RenderQuality q;
    q.tier = tier;
    switch (tier) {
        case GraphicsTier::High:
            break;
        case GraphicsTier::Medium:
            q.maxShadowMapSize = 1024;
            q.shadowDistanceScale = 0.8f;
            break;
        case GraphicsTier::Low:
            // A software rasteriser pays for every pixel it shades and every texel of the
            // shadow map it fills; the shadows stay, smaller and with one comparison.
            q.maxShadowMapSize = 1024;
            q.shadowDistanceScale = 0.7f;
            q.shadowSamples = 1;
            q.perVertexLighting = true;
            q.renderScale = 0.75f;
            break;
    }
    return q;
}

// Matches substrings after lower-casing, so a name with extra text around "llvmpipe" still gives
// Low. A name without a match, even an empty one, gives High.
GraphicsTier DefaultTierForDevice(std::string_view deviceName) {
    std::string name(deviceName);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<const char*, 5> kSoftware = {"llvmpipe", "softpipe", "swrast",
                                                      "swiftshader", "software"};
    for (const char* word : kSoftware) {
        if (name.find(word) != std::string::npos) {
            return GraphicsTier::Low;
        }
    }
    return GraphicsTier::High;
}

std::optional<GraphicsTier> TierFromInt(int value) {
    // The bounds must follow the enum, since the cast below checks nothing.
    if (value < 0 || value > 2) {
        return std::nullopt;
    }
    return static_cast<GraphicsTier>(value);
}

std::optional<GraphicsTier> LoadGraphicsTier(const platform::PreferenceStore& store) {
    if (!store.HasKey(kTierKey)) {
        return std::nullopt;
    }
    // The -1 lies outside the valid range, so TierFromInt rejects it like any other bad number.
    const int value = store.GetInt(kTierKey, -1);
    std::optional<GraphicsTier> tier = TierFromInt(value);
    if (!tier) {
        log::Warning("The remembered graphics tier {} is unusable; the device's default is used",
                     value);
    }
    return tier;
}

void SaveGraphicsTier(platform::PreferenceStore& store, GraphicsTier tier) {
    store.SetInt(kTierKey, static_cast<int>(tier));
}

const char* TierName(GraphicsTier tier) {
    switch (tier) {
        case GraphicsTier::Low:
            return "low";
        case GraphicsTier::Medium:
            return "medium";
        case GraphicsTier::High:
            return "high";
    }
    // Reached only by a value that matches no case, such as a bad cast.
    return "high";
}

}  // namespace engine::render
