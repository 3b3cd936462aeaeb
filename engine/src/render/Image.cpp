/*
 * Holds a picture as rows of 8-bit RGBA, four bytes per pixel, and moves it between memory, PNG
 * data and files. Pixel access converts between bytes and float colours, with blending built on
 * the same getter and setter. Loading reads a whole file, then hands the bytes to the decoder;
 * writing encodes to memory first and opens the file only once there is data. Failures come back
 * as an empty optional, an empty vector or false, not as exceptions thrown here.
 */
#include "engine/render/Image.h"

#include "engine/log/Log.h"

#include <algorithm>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <fstream>

namespace engine::render {
namespace {

// Clamps before scaling so out-of-range colours saturate instead of wrapping, and rounds to
// nearest: 0.5 gives 127.5, stored as 128.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Callback for stb's PNG writer; context must be the byte vector that EncodePng passes in. It
// appends, so earlier output is kept.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

// Negative sizes become zero, giving an empty pixel buffer. The sizes are widened before
// multiplying so that a large picture does not overflow int.
Image::Image(int w, int h, Color fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const uint8_t rgba[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    for (size_t i = 0; i < pixels.size(); i += 4) {
        std::copy(rgba, rgba + 4, pixels.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

Color Image::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return Color::Clear();
    }
    // Rows are tightly packed: in a picture 10 wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4
    // = 92.
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return Color(pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f,
                 pixels[i + 3] / 255.0f);
}

void Image::SetPixel(int x, int y, const Color& color) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return;
    }
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    pixels[i] = ToByte(color.r);
    pixels[i + 1] = ToByte(color.g);
    pixels[i + 2] = ToByte(color.b);
    pixels[i + 3] = ToByte(color.a);
}

// Source-over blending with colours not premultiplied by alpha. Positions outside the picture need
// no check here, because GetPixel tolerates them and SetPixel drops the write.
void Image::BlendPixel(int x, int y, const Color& color) {
    if (color.a <= 0.0f) {
        return;
    }
    const Color under = GetPixel(x, y);
    const float a = color.a + under.a * (1.0f - color.a);
    if (a <= 0.0f) {
        return;
    }
    // Weights each colour by its share of the final alpha. Half-transparent over half-transparent
    // gives a = 0.75, so the top counts 0.5 / 0.75 = 2/3 and the bottom 1/3.
    auto mix = [&](float top, float bottom) {
        return (top * color.a + bottom * under.a * (1.0f - color.a)) / a;
    };
    SetPixel(x, y, Color(mix(color.r, under.r), mix(color.g, under.g), mix(color.b, under.b), a));
}

// Overwrites the target, alpha included, without blending. Parts of the source that fall outside
// are clipped, so x and y may be negative.
void Image::Blit(const Image& source, int x, int y) {
    for (int sy = 0; sy < source.height; ++sy) {
        const int ty = y + sy;
        if (ty < 0 || ty >= height) {
            continue;
        }
        for (int sx = 0; sx < source.width; ++sx) {
            const int tx = x + sx;
            if (tx < 0 || tx >= width) {
                continue;
            }
            const size_t from = (static_cast<size_t>(sy) * source.width + sx) * 4;
            const size_t to = (static_cast<size_t>(ty) * width + tx) * 4;
            std::copy_n(source.pixels.begin() + static_cast<std::ptrdiff_t>(from), 4,
                        pixels.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
}

void Image::FlipVertically() {
    const size_t row = static_cast<size_t>(width) * 4;
    // Stops at half height, since going further would swap the rows back. With height 5, rows 0
    // and 4 then 1 and 3 trade places, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        auto top = pixels.begin() + static_cast<std::ptrdiff_t>(y * row);
        auto bottom = pixels.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row);
        std::swap_ranges(top, top + static_cast<std::ptrdiff_t>(row), bottom);
    }
}

std::optional<Image> DecodeImage(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        log::Error("Image decoding failed: no data");
        return std::nullopt;
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    // The final 4 makes stb expand the data to RGBA whatever the file holds; channels only
    // receives the file's own count.
    stbi_uc* data =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (data == nullptr) {
        log::Error("Image decoding failed: {}", stbi_failure_reason());
        return std::nullopt;
    }
    Image image;
    image.width = w;
    image.height = h;
    // The pixels are copied out because stb owns its buffer, which must be released with
    // stbi_image_free.
    image.pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    return image;
}

std::optional<Image> LoadImageFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log::Error("Image {} could not be opened", path.string());
        return std::nullopt;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    std::optional<Image> image = DecodeImage(bytes);
    if (!image) {
        log::Error("Image {} is not a readable picture", path.string());
    }
    return image;
}

std::vector<uint8_t> EncodePng(const Image& image) {
    std::vector<uint8_t> out;
    if (image.IsEmpty()) {
        return out;
    }
    // The last argument is the row stride in bytes, matching the packed rows.
    stbi_write_png_to_func(AppendBytes, &out, image.width, image.height, 4, image.pixels.data(),
                           image.width * 4);
    return out;
}

bool WritePng(const std::filesystem::path& path, const Image& image) {
    const std::vector<uint8_t> png = EncodePng(image);
    if (png.empty()) {
        log::Error("Screenshot {} not written: the picture is empty", path.string());
        return false;
    }
    // If opening fails, the write does nothing and the stream stays in a failed state, so the test
    // after it catches both cases.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
        log::Error("Picture {} could not be written", path.string());
        return false;
    }
    return true;
}

}  // namespace engine::render
