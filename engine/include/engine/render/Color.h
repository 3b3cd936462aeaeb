/*
 * Carries a colour as four floats with constexpr arithmetic that returns new values and leaves its
 * operands unchanged. Channels are not clamped, so products may exceed 1.
 */
#pragma once

#include <cstdint>

namespace engine {

/// Linear RGBA, each channel nominally 0..1 (values above 1 are allowed for light colours).
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1.0f)
        : r(red), g(green), b(blue), a(alpha) {}

    /// From 0xRRGGBB, opaque.
    static constexpr Color FromHex(uint32_t rgb) {
        // 0xFF8000 gives r = 1, g = 128/255 ≈ 0.502 and b = 0; the masks drop bits above the low
        // 24.
        return Color(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f);
    }
    static constexpr Color White() { return Color(1.0f, 1.0f, 1.0f, 1.0f); }
    static constexpr Color Black() { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
    static constexpr Color Clear() { return Color(0.0f, 0.0f, 0.0f, 0.0f); }

    /// t clamped to 0..1.
    static constexpr Color Lerp(const Color& from, const Color& to, float t) {
        // Prevents extrapolation past either end: t = 1.5 acts as 1.
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return Color(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                     from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t);
    }
    constexpr Color WithAlpha(float alpha) const { return Color(r, g, b, alpha); }

    constexpr Color operator*(const Color& o) const {
        return Color(r * o.r, g * o.g, b * o.b, a * o.a);
    }
    // Scales alpha too, so 0.5 also halves opacity; chain WithAlpha to keep it.
    constexpr Color operator*(float s) const { return Color(r * s, g * s, b * s, a * s); }
    // Compares floats exactly, so rounding differences make colours unequal.
    constexpr bool operator==(const Color& o) const = default;
};

}  // namespace engine
