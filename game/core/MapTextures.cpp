/*
 * Paints the map's surface textures pixel by pixel from colour constants and hashed noise. The
 * building faces are drawn with y growing upward and leave through Finish, which turns them over
 * into the stored row order, while water and sand are returned as painted. Grain supplies
 * variation from coordinates and a fixed seed, Fill lays rectangles, and Window stacks them into a
 * framed pane. Later fills overwrite earlier ones, so walls must come before windows and frames
 * before glass.
 */
#include "game/core/MapTextures.h"

#include "game/vehicles/SurfaceTextures.h"

#include <algorithm>

#include <cmath>
#include <cstdint>

namespace openmoto::maptextures {
namespace {

using engine::Color;
using engine::render::Image;

// The low 16 bits of the hash are scaled to 0 to 1, both ends included. Passing a cell index
// instead of a pixel position gives one value for the whole cell.
float Grain(int x, int y, uint32_t seed) {
    return static_cast<float>(textures::PixelHash(x, y, seed) & 0xFFFFu) / 65535.0f;
}

// Factors may exceed 1, so channels are clamped: 0.96 brightened by 1.08 would be about 1.04.
// Alpha is kept as it is.
Color Shade(const Color& c, float f) {
    return Color(std::clamp(c.r * f, 0.0f, 1.0f), std::clamp(c.g * f, 0.0f, 1.0f),
                 std::clamp(c.b * f, 0.0f, 1.0f), c.a);
}

// The far edges are exclusive and the rectangle is clipped to the image, so callers may pass
// coordinates beyond its border.
void Fill(Image& image, int x0, int y0, int x1, int y1, const Color& c, float grain = 0.0f,
          uint32_t seed = 0) {
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
            // A grain of 0.05 spreads brightness from 0.95 to 1.05; at zero the colour is written
            // unchanged.
            image.SetPixel(
                x, y, grain > 0.0f ? Shade(c, 1.0f - grain + 2.0f * grain * Grain(x, y, seed)) : c);
        }
    }
}

/// A window: frame, glass darker toward the top with a sky reflection, some lit warm.
void Window(Image& image, int x0, int y0, int x1, int y1, bool lit, bool shutters) {
    const Color frame(0.93f, 0.93f, 0.9f);
    // The frame is a full rectangle three pixels larger on each side; the glass painted next
    // leaves just its border showing.
    Fill(image, x0 - 3, y0 - 3, x1 + 3, y1 + 3, frame);
    for (int y = y0; y < y1; ++y) {
        // Since y grows upward here, t is 0 at the sill and nears 1 at the top.
        const float t = static_cast<float>(y - y0) / static_cast<float>(y1 - y0);
        const Color glass =
            lit ? Color::Lerp(Color(1.0f, 0.86f, 0.55f), Color(0.95f, 0.72f, 0.4f), t)
                : Color::Lerp(Color(0.42f, 0.52f, 0.62f), Color(0.16f, 0.2f, 0.27f), t);
        for (int x = x0; x < x1; ++x) {
            image.SetPixel(x, y, glass);
        }
    }
    // Glazing bars.
    Fill(image, (x0 + x1) / 2 - 1, y0, (x0 + x1) / 2 + 2, y1, frame);
    // Multiplying before dividing keeps the integer precision: a pane 76 high gets its bar 50 rows
    // up.
    Fill(image, x0, y0 + (y1 - y0) * 2 / 3, x1, y0 + (y1 - y0) * 2 / 3 + 3, frame);
    // Shutter offsets are fixed pixels and do not scale with the image, so the wall beside a
    // window needs 18 pixels to spare.
    if (shutters) {
        const Color green(0.36f, 0.5f, 0.42f);
        Fill(image, x0 - 18, y0, x0 - 4, y1, green, 0.08f, 3);
        Fill(image, x1 + 4, y0, x1 + 18, y1, green, 0.08f, 4);
    }
    // A sill.
    Fill(image, x0 - 6, y0 - 7, x1 + 6, y0 - 2, Color(0.82f, 0.81f, 0.78f));
}

/// Rows are laid out bottom first; images are stored top row first, hence the flip.
Image Finish(Image image) {
    image.FlipVertically();
    return image;
}

}  // namespace

Image Plaster(int size) {
    Image image(size, size);
    Fill(image, 0, 0, size, size, Color(0.95f, 0.94f, 0.92f), 0.05f, 1);
    const int cell = size / 2;
    for (int fy = 0; fy < 2; ++fy) {
        for (int bx = 0; bx < 2; ++bx) {
            const int x0 = bx * cell + cell * 30 / 100;
            const int x1 = bx * cell + cell * 70 / 100;
            const int y0 = fy * cell + cell * 25 / 100;
            const int y1 = fy * cell + cell * 85 / 100;
            // The four windows give 0 to 3 for fy * 2 + bx, and just 1 passes the test, so the
            // lower right one is lit.
            Window(image, x0, y0, x1, y1, (fy * 2 + bx) % 3 == 1, true);
        }
        // A string course between floors.
        Fill(image, 0, fy * cell, size, fy * cell + 4, Color(0.85f, 0.84f, 0.8f));
    }
    return Finish(std::move(image));
}

Image Brick(int size) {
    Image image(size, size);
    // At 256 a course is 5 pixels high and a brick 20 long. The minimum of 4 keeps small sizes
    // from making the modulo divide by zero.
    const int course = std::max(4, size / 48);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int row = y / course;
            // Odd rows shift by two courses, half a brick, to give a running bond.
            const int offset = (row % 2) * course * 2;
            const bool joint = y % course == 0 || (x + offset) % (course * 4) == 0;
            // Hashing the brick's index, with the same shift as the joints, gives each brick a
            // single tone.
            const float g = Grain((x + offset) / (course * 4), row, 7);
            const Color brick(0.78f + 0.12f * g, 0.5f + 0.08f * g, 0.42f + 0.06f * g);
            image.SetPixel(x, y, joint ? Color(0.86f, 0.84f, 0.8f) : brick);
        }
    }
    const int cell = size / 2;
    for (int fy = 0; fy < 2; ++fy) {
        for (int bx = 0; bx < 2; ++bx) {
            Window(image, bx * cell + cell * 25 / 100, fy * cell + cell * 28 / 100,
                   bx * cell + cell * 75 / 100, fy * cell + cell * 82 / 100, (fy + bx * 3) % 4 == 0,
                   false);
        }
    }
    return Finish(std::move(image));
}

Image OfficeGlass(int size) {
    Image image(size, size);
    // The size must be at least 4, as the cell is a divisor below.
    const int cell = size / 4;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int cx = x / cell;
            const int cy = y / cell;
            const int lx = x % cell;
            const int ly = y % cell;
            // Bars are drawn on the left and bottom of each cell; the neighbouring cell or repeat
            // closes the other two sides.
            const bool mullion = lx < 3 || ly < 6;
            const float t = static_cast<float>(ly) / static_cast<float>(cell);
            const bool lit = Grain(cx, cy, 11) > 0.78f;
            Color glass = lit ? Color(0.96f, 0.88f, 0.66f)
                              : Color::Lerp(Color(0.5f, 0.62f, 0.72f), Color(0.22f, 0.3f, 0.4f), t);
            // A different seed from the lit test keeps a pane's brightness independent of whether
            // it is lit.
            glass = Shade(glass, 0.92f + 0.16f * Grain(cx, cy, 12));
            image.SetPixel(x, y, mullion ? Color(0.8f, 0.82f, 0.84f) : glass);
        }
    }
    return Finish(std::move(image));
}

Image ShopFront(int size) {
    const int h = size / 2;
    Image image(size, h);
    Fill(image, 0, 0, size, h, Color(0.35f, 0.33f, 0.32f), 0.06f, 21);
    // Plinth, the shop window, a door at one side and a coloured fascia above.
    Fill(image, 0, 0, size, h / 14, Color(0.5f, 0.48f, 0.46f));
    const int x0 = size / 16;
    const int x1 = size * 11 / 16;
    for (int y = h / 14; y < h * 70 / 100; ++y) {
        const float t = static_cast<float>(y) / static_cast<float>(h);
        for (int x = x0; x < x1; ++x) {
            // Goods are blocks of 10 pixels, kept to the lower third of the front.
            const bool goods = y < h / 3 && Grain(x / 10, y / 10, 5) > 0.55f;
            Color c = Color::Lerp(Color(0.62f, 0.7f, 0.74f), Color(0.3f, 0.36f, 0.42f), t);
            if (goods) {
                c = Color(0.85f, 0.62f + 0.2f * Grain(x / 10, 1, 6), 0.35f);
            }
            image.SetPixel(x, y, c);
        }
    }
    Fill(image, size * 12 / 16, h / 14, size * 15 / 16, h * 68 / 100, Color(0.3f, 0.2f, 0.15f));
    // Insetting the pane by 6 pixels leaves the darker fill around it as the door frame.
    Fill(image, size * 12 / 16 + 6, h / 14, size * 15 / 16 - 6, h * 60 / 100,
         Color(0.45f, 0.55f, 0.6f));
    Fill(image, 0, h * 74 / 100, size, h * 92 / 100, Color(0.72f, 0.2f, 0.18f), 0.05f, 9);
    Fill(image, size / 8, h * 79 / 100, size * 5 / 8, h * 87 / 100, Color(0.96f, 0.94f, 0.86f));
    return Finish(std::move(image));
}

Image Water(int size) {
    Image image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // u and v make one full turn across the image and are used in whole multiples, so
            // opposite edges meet without a seam.
            const float u = 6.2831853f * static_cast<float>(x) / static_cast<float>(size);
            const float v = 6.2831853f * static_cast<float>(y) / static_cast<float>(size);
            // The two waves add at most 0.25 each to 0.5, which keeps the blend factor within 0 to
            // 1.
            const float ripple = 0.5f + 0.25f * std::sin(3.0f * u + 2.0f * std::sin(2.0f * v)) +
                                 0.25f * std::sin(5.0f * v + std::sin(3.0f * u));
            const Color c =
                Color::Lerp(Color(0.12f, 0.3f, 0.42f), Color(0.42f, 0.62f, 0.72f), ripple);
            image.SetPixel(x, y, Color(c.r, c.g, c.b, 0.82f));
        }
    }
    return image;
}

Image Sand(int size) {
    Image image(size, size);
    Fill(image, 0, 0, size, size, Color(0.86f, 0.8f, 0.64f), 0.12f, 31);
    return image;
}

}  // namespace openmoto::maptextures
