/*
 * Packs textured quads into shared vertex and index arrays, opening a new draw command only when
 * the texture or clipping differs from the last one's.
 */
#include "engine/render/DrawList2D.h"

namespace engine::render {

void DrawList2D::AddQuad(const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uvs,
                         const Color& color, const Texture* texture, bool clip,
                         const glm::vec4& clipRect) {
    if (commands.empty() || commands.back().texture != texture || commands.back().clip != clip ||
        (clip && commands.back().clipRect != clipRect)) {
        Command cmd;
        cmd.texture = texture;
        cmd.firstIndex = static_cast<uint32_t>(indices.size());
        cmd.clip = clip;
        cmd.clipRect = clipRect;
        commands.push_back(cmd);
    }
    // Indices are absolute: with 8 vertices present the quad adds 8, 9, 10, 8, 10, 11, so corners
    // must run around its edge.
    const auto base = static_cast<uint32_t>(vertices.size());
    for (int i = 0; i < 4; ++i) {
        vertices.push_back({corners[static_cast<size_t>(i)], uvs[static_cast<size_t>(i)], color});
    }
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    commands.back().indexCount += 6;
}

}  // namespace engine::render
