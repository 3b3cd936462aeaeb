/*
 * Paints road, ground and cloud images pixel by pixel from layered noise, and offers the same
 * noise over world coordinates. The randomness comes from PixelHash with fixed seeds, so a given
 * size yields the same picture each time. Noise cells, cracks and blades wrap at the borders so
 * that the images tile, and Tiling turns one into a repeating texture. Sizes must be positive,
 * since pixel positions are divided by them.
 */
#include "game/vehicles/SurfaceTextures.h"

#include <algorithm>

#include <cmath>
#include <cstdint>

namespace openmoto::textures {
namespace {

using engine::Color;
using engine::render::Image;

/// 0..1 from a hash.
float Unit(uint32_t h) {
    // Uses the low 24 bits, which a float holds exactly, so both 0 and 1 can be reached.
    return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0xFFFFFF);
}

int Wrap(int i, int period) {
    // The remainder of a negative number is negative in C++, hence the second step: -1 with period
    // 4 gives -1, then 3.
    return ((i % period) + period) % period;
}

/// Value noise over the unit square with `period` cells a side, wrapping at its edges.
float TiledNoise(float u, float v, int period, uint32_t seed) {
    const float x = u * static_cast<float>(period);
    const float y = v * static_cast<float>(period);
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(x0);
    float fy = y - static_cast<float>(y0);
    // Smoothstep flattens the slope at the lattice points, which hides the cell borders; a
    // fraction of 0.25 becomes 0.156.
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);
    auto at = [&](int i, int j) {
        // Wrapping the corners joins the edges: with period 4, the right side of cell 3 reads
        // column 0.
        return Unit(PixelHash(Wrap(x0 + i, period), Wrap(y0 + j, period), seed));
    };
    const float a = at(0, 0) + (at(1, 0) - at(0, 0)) * fx;
    const float b = at(0, 1) + (at(1, 1) - at(0, 1)) * fx;
    return a + (b - a) * fy;
}

/// Octaves of tiled noise from `period` cells up, 0..1.
float Fbm(float u, float v, int period, int octaves, uint32_t seed) {
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        // Doubling a whole period keeps each octave tiling, and the shifted seed stops octaves
        // from repeating one another's values.
        sum += TiledNoise(u, v, period << i, seed + static_cast<uint32_t>(i)) * weight;
        total += weight;
        weight *= 0.5f;
    }
    // Brings the sum back to 0..1: three octaves weigh 0.5 + 0.25 + 0.125 = 0.875. At least one
    // octave is needed, or this divides zero by zero.
    return sum / total;
}

Color Grey(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return Color(v * 0.98f, v, v * 1.04f, 1.0f);
}

/// A crooked dark line that wanders from a random start, wrapping over the edges.
void Crack(Image& image, uint32_t seed, int steps, float darkness) {
    float x = Unit(PixelHash(1, 2, seed)) * static_cast<float>(image.width);
    float y = Unit(PixelHash(3, 4, seed)) * static_cast<float>(image.height);
    float heading = Unit(PixelHash(5, 6, seed)) * 6.2832f;
    for (int i = 0; i < steps; ++i) {
        // Turns by at most 0.45 radians either way per one-pixel step, so the line bends without
        // doubling back at once.
        heading += (Unit(PixelHash(i, 7, seed)) - 0.5f) * 0.9f;
        x += std::cos(heading);
        y += std::sin(heading);
        const int px = Wrap(static_cast<int>(x), image.width);
        const int py = Wrap(static_cast<int>(y), image.height);
        image.BlendPixel(px, py, Color(0.05f, 0.05f, 0.05f, darkness));
    }
}

/// The part of the pixel span [p, p + 1) / size that lies in [from, to), for crisp edges.
float Coverage(int p, int size, float from, float to) {
    const float a = static_cast<float>(p) / static_cast<float>(size);
    const float b = static_cast<float>(p + 1) / static_cast<float>(size);
    // At size 100, an edge at 0.035 covers half of pixel 3, which spans 0.03 to 0.04. A pixel
    // outside the range gets a negative overlap, clamped to 0.
    return std::clamp((std::min(b, to) - std::max(a, from)) / (b - a), 0.0f, 1.0f);
}

}  // namespace

Image Asphalt(int size) {
    Image image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            // Noise is centred by subtracting 0.5, so the layers vary the brightness around 0.25
            // without shifting it.
            float value = 0.25f + 0.07f * (Fbm(u, v, 4, 4, 11) - 0.5f);
            value += 0.03f * (Fbm(u, v, 48, 2, 23) - 0.5f);
            // Worn and patched stretches.
            const float patch = Fbm(u, v, 3, 3, 37);
            // Patches start where the noise passes 0.6 and reach the full 7 percent darkening at
            // about 0.683.
            value *= 1.0f - 0.07f * std::clamp((patch - 0.6f) * 12.0f, 0.0f, 1.0f);
            const uint32_t h = PixelHash(x, y, 101);
            const float grain = Unit(h);
            value += (grain - 0.5f) * 0.07f;
            if (grain > 0.965f) {
                value += 0.14f;  // a stone of the aggregate catching the light
            } else if (grain < 0.03f) {
                value -= 0.09f;
            }
            image.SetPixel(x, y, Grey(value));
        }
    }
    for (uint32_t i = 0; i < 7; ++i) {
        // Each crack has its own seed, and its length grows with the image so that it spans the
        // same share of it.
        Crack(image, 500 + i, size / 3, 0.55f);
    }
    return image;
}

Image Road(int size) {
    Image image = Asphalt(size);
    const Color paint(0.93f, 0.92f, 0.86f, 1.0f);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            // Tyres polish two darker tracks in each lane.
            float track = 0.0f;
            for (float centre : {0.22f, 0.36f, 0.64f, 0.78f}) {
                const float d = (u - centre) / 0.05f;
                // Each track fades as a bell curve, down to about 37 percent at 0.05 from its
                // centre. Neighbours add up, so the sum is capped below.
                track += std::exp(-d * d);
            }
            Color c = image.GetPixel(x, y);
            const float shade = 1.0f - 0.12f * std::min(track, 1.0f);
            c = Color(c.r * shade, c.g * shade, c.b * shade, 1.0f);

            // The painted areas do not overlap, so their coverages can be added. Multiplying the x
            // and y coverage below gives the part of a pixel inside the dash.
            float cover = Coverage(x, size, 0.035f, 0.05f) + Coverage(x, size, 0.95f, 0.965f);
            // The centre dash: three metres of every eight on an eight-metre road.
            cover += Coverage(x, size, 0.4925f, 0.5075f) * Coverage(y, size, 0.0f, 0.375f);
            if (cover > 0.0f) {
                // Paint keeps 75 to 100 percent of its strength, letting some asphalt show
                // through.
                const float wear = 0.75f + 0.25f * Fbm(u, v, 16, 3, 71);
                c = Color::Lerp(c, paint, std::min(cover, 1.0f) * wear);
            }
            image.SetPixel(x, y, c);
        }
    }
    return image;
}

Image Grass(int size) {
    Image image(size, size);
    const Color lush(0.27f, 0.40f, 0.16f, 1.0f);
    const Color fresh(0.42f, 0.52f, 0.22f, 1.0f);
    const Color dry(0.55f, 0.52f, 0.30f, 1.0f);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            Color c = Color::Lerp(lush, fresh, Fbm(u, v, 6, 4, 201));
            // Dry patches begin at a noise of 0.6 and stop growing at 0.725, so at most a quarter
            // of the dry colour is mixed in.
            const float dryness = std::clamp((Fbm(u, v, 3, 4, 211) - 0.6f) * 2.0f, 0.0f, 0.25f);
            c = Color::Lerp(c, dry, dryness);
            const float grain = 0.85f + 0.3f * Unit(PixelHash(x, y, 223));
            image.SetPixel(x, y, Color(c.r * grain, c.g * grain, c.b * grain, 1.0f));
        }
    }
    // Blades: short strokes, lighter or darker than the ground under them.
    const int blades = size * size / 24;
    // The count follows the area, keeping the density alike at different sizes: 512 pixels a side
    // give 10922 blades. The second hash argument separates a blade's random values from each
    // other.
    for (int i = 0; i < blades; ++i) {
        const uint32_t h = PixelHash(i, 0, 307);
        float x = Unit(h) * static_cast<float>(size);
        float y = Unit(PixelHash(i, 1, 307)) * static_cast<float>(size);
        // From 1.2 to 1.9 radians, so a blade leans less than 0.4 radians from the vertical.
        const float angle = 1.2f + Unit(PixelHash(i, 2, 307)) * 0.7f;
        const int length = 3 + static_cast<int>(Unit(PixelHash(i, 3, 307)) * 6.0f);
        // The top four bits pick light for half the values. Unit reads only the low 24 bits, so
        // the shade is not tied to the x position taken from the same hash.
        const bool light = (h >> 28) > 7;
        const Color tint =
            light ? Color(0.55f, 0.70f, 0.30f, 0.45f) : Color(0.10f, 0.22f, 0.06f, 0.4f);
        for (int s = 0; s < length; ++s) {
            image.BlendPixel(Wrap(static_cast<int>(x), size), Wrap(static_cast<int>(y), size),
                             tint);
            x += std::cos(angle);
            y -= std::sin(angle);
        }
    }
    return image;
}

Image Concrete(int size, bool blocks) {
    Image image(size, size);
    const int joint = std::max(2, size / 96);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            float value = 0.60f + 0.08f * (Fbm(u, v, 4, 4, 401) - 0.5f);
            value += (Unit(PixelHash(x, y, 409)) - 0.5f) * 0.05f;
            if (blocks) {
                // Two courses of two blocks, the second shifted by half a block: at size 512
                // blocks are 256 pixels wide and the shift is 128. With blocks the size must be at
                // least 2, or the half size is zero.
                const int course = y / (size / 2);
                const int offset = (course % 2) * size / 4;
                const int bx = Wrap(x + offset, size) % (size / 2);
                const int by = y % (size / 2);
                if (bx < joint || by < joint) {
                    value = 0.42f + (Unit(PixelHash(x, y, 419)) - 0.5f) * 0.05f;
                } else {
                    // Each block its own shade.
                    const int block = Wrap(x + offset, size) / (size / 2);
                    // The wrapped index gives a block cut by the image edge one shade on both
                    // sides: at size 512 in the second course, x = 400 and x = 0 both fall in
                    // block 0.
                    value += (Unit(PixelHash(block, course, 421)) - 0.5f) * 0.06f;
                }
            }
            image.SetPixel(x, y, Color(value * 1.02f, value, value * 0.96f, 1.0f));
        }
    }
    return image;
}

Image Clouds(int size) {
    Image image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            const float density = Fbm(u, v, 4, 5, 601);
            // Sky stays clear up to a density of 0.5 and cover is full from 0.8125; alpha then
            // tops out at 0.9.
            const float cover = std::clamp((density - 0.5f) * 3.2f, 0.0f, 1.0f);
            // Thick middles are greyer, as if lit from above.
            const float shade = 1.0f - 0.22f * cover * cover;
            image.SetPixel(x, y, Color(shade, shade, shade * 1.02f, cover * 0.9f));
        }
    }
    return image;
}

float WorldNoise(float x, float z, float metres, uint32_t seed) {
    // A period far beyond any map keeps the lattice from ever repeating in view.
    constexpr int kPeriod = 1 << 16;
    // One noise cell spans `metres`, and the added half puts the world origin mid-lattice, away
    // from the wrapping edge.
    const float u = x / metres / static_cast<float>(kPeriod) + 0.5f;
    const float v = z / metres / static_cast<float>(kPeriod) + 0.5f;
    // The second layer has cells half as wide. The weights add up to 1, so the result stays within
    // 0..1.
    return 0.6f * TiledNoise(u, v, kPeriod, seed) + 0.4f * TiledNoise(u, v, kPeriod * 2, seed + 1);
}

// Unsigned arithmetic makes negative coordinates and overflow well defined. The shifts carry high
// bits down into the low ones that Unit reads. A changed constant alters the pictures generated
// above.
uint32_t PixelHash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
                 seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

// Repeat continues the wrapped edges of the images, and linear filtering then blends across the
// seam too.
std::shared_ptr<engine::render::Texture> Tiling(Image image) {
    return engine::render::Texture::Create(std::move(image),
                                           engine::render::Texture::Filter::Linear,
                                           engine::render::Texture::Wrap::Repeat);
}

}  // namespace openmoto::textures
