#pragma once

#include <optional>
#include <string_view>

namespace engine::platform {
class PreferenceStore;
}

namespace engine::render {

/// How much the device can afford to draw; 0 is the lowest. The software renderer and
/// other slow devices start on Low, everything else on High; the player may choose.
enum class GraphicsTier : int { Low = 0, Medium = 1, High = 2 };

/// The costly knobs of drawing, set by the graphics tier. A scene's look (fog, sky, sun,
/// shadow distance) lives in RenderSettings; these only scale what it costs.
struct RenderQuality {
    GraphicsTier tier = GraphicsTier::High;
    bool shadows = true;
    /// Texels on a side; the smaller of this and the scene's shadow map size is used.
    int maxShadowMapSize = 4096;
    /// Multiplies the scene's shadow distance.
    float shadowDistanceScale = 1.0f;
    /// Depth comparisons per shaded pixel: 4 (soft edges) or 1 (the hardware's 2 × 2).
    int shadowSamples = 4;
    /// Lighting and fog worked out per vertex rather than per pixel.
    bool perVertexLighting = false;
    /// Fraction of the screen's pixels on a side at which the 3D views are drawn (0.5..1);
    /// the interface is always drawn at full resolution.
    float renderScale = 1.0f;

    static RenderQuality ForTier(GraphicsTier tier);
};

/// Low for software rasterisers (llvmpipe, softpipe, SwiftShader, ...), High otherwise.
GraphicsTier DefaultTierForDevice(std::string_view deviceName);
/// 0, 1 or 2 from an int; nullopt for anything else.
std::optional<GraphicsTier> TierFromInt(int value);

/// The player's choice under "Graphics.Tier"; nullopt when none is stored or it is unusable
/// (logged).
std::optional<GraphicsTier> LoadGraphicsTier(const platform::PreferenceStore& store);
void SaveGraphicsTier(platform::PreferenceStore& store, GraphicsTier tier);
const char* TierName(GraphicsTier tier);

}  // namespace engine::render
