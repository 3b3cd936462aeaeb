#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

/// Up to 32 named layers. A layer mask has bit (1 << layer) set for each layer it includes.
class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr int32_t kAllLayers = -1;
    /// Everything except layer 2 ("Ignore Raycast").
    static constexpr int32_t kDefaultRaycastLayers = ~(1 << 2);

    Layers();

    /// -1 when no layer has that name.
    int NameToLayer(std::string_view name) const;
    std::string_view LayerToName(int layer) const;
    /// Names a layer; false for a layer outside 0..31.
    bool SetName(int layer, std::string name);
    /// Mask of the named layers; unknown names are skipped.
    int32_t GetMask(std::initializer_list<std::string_view> names) const;

private:
    std::array<std::string, kCount> mNames;
};

}  // namespace engine
