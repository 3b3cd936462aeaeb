#pragma once

#include "engine/render/Color.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace engine::render {

/// An RGBA8 picture in memory, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  ///< width * height * 4 bytes

    Image() = default;
    Image(int w, int h, Color fill = Color::Clear());

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    /// Out-of-range coordinates read as transparent black and are ignored on write.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& color);
    /// Alpha-blends `color` over the pixel.
    void BlendPixel(int x, int y, const Color& color);
    /// Copies `source` with its top-left corner at (x, y); parts outside are clipped.
    void Blit(const Image& source, int x, int y);
    void FlipVertically();
};

/// PNG, JPEG, BMP or TGA bytes; nullopt (logged) when they cannot be decoded.
std::optional<Image> DecodeImage(std::span<const uint8_t> bytes);
std::optional<Image> LoadImageFile(const std::filesystem::path& path);
/// PNG bytes of the image; empty for an empty image.
std::vector<uint8_t> EncodePng(const Image& image);
/// Writes a PNG file; false (logged) when it cannot.
bool WritePng(const std::filesystem::path& path, const Image& image);

}  // namespace engine::render
