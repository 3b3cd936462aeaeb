#pragma once

#include "engine/render/Color.h"
#include "engine/render/Texture.h"

#include <memory>

namespace engine::render {

/// How a surface looks. Shared between renderers; a renderer may override the colour.
struct Material {
    Color color = Color::White();
    /// Null: untextured.
    std::shared_ptr<Texture> texture;
    /// Drawn after the opaque surfaces, blended by alpha, without writing depth.
    bool transparent = false;
    /// Ignores the sun, ambient light and shadows (lamps, signs, beams).
    bool unlit = false;

    static std::shared_ptr<Material> Create(Color color = Color::White()) {
        auto material = std::make_shared<Material>();
        material->color = color;
        return material;
    }
};

}  // namespace engine::render
