#pragma once

#include "engine/math/Types.h"
#include "engine/render/Color.h"

#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace engine::render {

class Texture;

/// Screen-space triangles for overlays (the widget toolkit), in pixels with the origin at
/// the top-left and y down, drawn in order over the 3D frame with alpha blending.
struct DrawList2D {
    struct Vertex {
        Vec2 position{0.0f};
        Vec2 uv{0.0f};
        Color color = Color::White();
    };
    /// A run of indices with one texture (null: plain colour) and one clip rectangle.
    struct Command {
        const Texture* texture = nullptr;
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
        bool clip = false;
        glm::vec4 clipRect{0.0f};  ///< x, y, width, height in pixels, top-left origin
    };

    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Command> commands;

    /// Corners in order top-left, top-right, bottom-right, bottom-left (any rotation), with
    /// their texture coordinates. Joins the previous command when texture and clip match.
    void AddQuad(const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uvs,
                 const Color& color, const Texture* texture, bool clip = false,
                 const glm::vec4& clipRect = glm::vec4(0.0f));
    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
    bool IsEmpty() const { return commands.empty(); }
};

/// Something drawn over the 3D frame every rendered frame (the widget toolkit's screens).
class OverlayPass {
public:
    virtual ~OverlayPass() = default;
    /// Appends this frame's triangles; screen size in pixels.
    virtual void BuildOverlay(DrawList2D& list, int screenWidth, int screenHeight) = 0;
};

}  // namespace engine::render
