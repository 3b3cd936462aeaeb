/*
 * Keeps a table of layer names, looks layers up in both directions and combines named layers into
 * a bit mask.
 */
#include "engine/core/Layers.h"

namespace engine {

Layers::Layers() {
    mNames[0] = "Default";
    mNames[1] = "TransparentFX";
    mNames[2] = "Ignore Raycast";
    mNames[4] = "Water";
    mNames[5] = "UI";
}

int Layers::NameToLayer(std::string_view name) const {
    // Unnamed slots are empty, so an empty name would otherwise match the first of them.
    if (name.empty()) {
        return -1;
    }
    for (int layer = 0; layer < kCount; ++layer) {
        if (mNames[layer] == name) {
            return layer;
        }
    }
    return -1;
}

std::string_view Layers::LayerToName(int layer) const {
    if (layer < 0 || layer >= kCount) {
        return {};
    }
    return mNames[layer];
}

bool Layers::SetName(int layer, std::string name) {
    if (layer < 0 || layer >= kCount) {
        return false;
    }
    mNames[layer] = std::move(name);
    return true;
}

int32_t Layers::GetMask(std::initializer_list<std::string_view> names) const {
    uint32_t mask = 0;
    for (std::string_view name : names) {
        // A name that is not found adds no bit; "Default" and "Water" give 1 | 16 = 17.
        int layer = NameToLayer(name);
        if (layer >= 0) {
            // The shift is done unsigned so that reaching the top bit is well defined.
            mask |= 1u << layer;
        }
    }
    return static_cast<int32_t>(mask);
}

}  // namespace engine
