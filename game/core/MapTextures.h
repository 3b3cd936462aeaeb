#pragma once

#include "engine/render/Image.h"

namespace openmoto::maptextures {

/// Building faces painted in code. One repeat is two window bays wide and two floors high
/// (7 × 6 m), drawn bottom row first because walls run their v coordinate upward; white and
/// light greys, so a building's own colour tints them.
engine::render::Image Plaster(int size = 256);
engine::render::Image Brick(int size = 256);
/// Glass and slim mullions, four windows a side per repeat.
engine::render::Image OfficeGlass(int size = 256);
/// A ground floor of shops, 8 × 4 m per repeat: a fascia, a window and a door.
engine::render::Image ShopFront(int size = 256);
/// Ripples on blue, with some transparency.
engine::render::Image Water(int size = 256);
/// Pale sand.
engine::render::Image Sand(int size = 256);

}  // namespace openmoto::maptextures
