#pragma once

#include "engine/render/Texture.h"

#include <cstdint>
#include <memory>

namespace openmoto::textures {

/// Ground pictures painted in code. Each tiles seamlessly, is made the same way every run,
/// and is meant for Texture::Wrap::Repeat with world-sized texture coordinates.

/// Grey asphalt with aggregate grain, darker patches and a few hairline cracks.
engine::render::Image Asphalt(int size = 512);
/// Asphalt with a road's paint, u across the road (0 and 1 at the edges), v along it: solid
/// edge lines, a centre line dashed once per repeat and darker wheel tracks.
engine::render::Image Road(int size = 512);
/// Mixed greens with blades and dry patches.
engine::render::Image Grass(int size = 512);
/// Smooth concrete; with `blocks`, laid as courses of blocks with mortar joints (two courses
/// and two blocks per repeat).
engine::render::Image Concrete(int size = 256, bool blocks = false);

/// White clouds on a clear background (alpha), for a cloud layer drawn over the sky.
engine::render::Image Clouds(int size = 512);

/// Smooth noise over the world, 0..1, with features about `metres` across; for tinting
/// vertices so that large areas of one texture do not show its tiling.
float WorldNoise(float x, float z, float metres, uint32_t seed = 0);

/// A well-mixed hash of a pixel and a seed: the grain every painted texture is made from.
uint32_t PixelHash(int x, int y, uint32_t seed);

/// The picture as a tiling texture with mipmaps.
std::shared_ptr<engine::render::Texture> Tiling(engine::render::Image image);

}  // namespace openmoto::textures
