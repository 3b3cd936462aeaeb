#pragma once

#include "engine/math/Types.h"
#include "engine/render/Texture.h"

#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine::ui {

/// A glyph drawn into one of the font's atlas pages.
struct Glyph {
    const render::Texture* page = nullptr;  ///< null for glyphs without ink (spaces)
    Vec2 uvMin{0.0f};                       ///< top-left in the page
    Vec2 uvMax{0.0f};
    int width = 0;  ///< bitmap pixels
    int height = 0;
    int left = 0;  ///< pixels from the pen position to the bitmap's left edge
    int top = 0;   ///< pixels from the baseline up to the bitmap's top edge
};

/// A scalable font file (TrueType, OpenType or a collection) read with FreeType. Metrics for
/// layout come from the outlines at any size, so text lays out the same with or without a
/// window; bitmaps are drawn on demand at the pixel size the screen needs and kept in
/// atlas pages (textures).
class Font {
public:
    /// Null (logged) when the file is missing or not a font.
    static std::shared_ptr<Font> Load(const std::filesystem::path& path, int faceIndex = 0);
    /// The first existing file of: `preferred` (when not empty), the CJK fonts Debian ships
    /// (WenQuanYi Micro Hei and Zen Hei, Noto Sans CJK, Droid Sans Fallback), then DejaVu
    /// Sans. Empty when none exists.
    static std::filesystem::path FindSystemFont(const std::filesystem::path& preferred = {});

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::filesystem::path& GetPath() const { return mPath; }
    /// Horizontal advance of the character at `size` (pixels per em), bold adds its width.
    float GetAdvance(char32_t code, float size, bool bold = false) const;
    float GetAscent(float size) const { return mAscent * size; }
    float GetDescent(float size) const { return mDescent * size; }
    /// Distance between baselines.
    float GetLineHeight(float size) const { return mLineHeight * size; }
    bool HasGlyph(char32_t code) const;
    /// The bitmap of the character at a whole pixel size.
    const Glyph& GetGlyph(char32_t code, int pixelSize, bool bold);
    const std::vector<std::shared_ptr<render::Texture>>& GetPages() const { return mPages; }

    struct Impl;

private:
    explicit Font(std::unique_ptr<Impl> impl, std::filesystem::path path);
    void Place(Glyph& glyph, const uint8_t* bitmap, int width, int height, int pitch);

    std::unique_ptr<Impl> mImpl;
    std::filesystem::path mPath;
    float mAscent = 0.8f;  // per em
    float mDescent = 0.2f;
    float mLineHeight = 1.2f;
    float mUnitsPerEm = 1000.0f;
    mutable std::unordered_map<char32_t, float> mAdvances;  // font units
    std::unordered_map<uint64_t, Glyph> mGlyphs;
    std::vector<std::shared_ptr<render::Texture>> mPages;
    int mPenX = 1;
    int mPenY = 1;
    int mRowHeight = 0;
};

}  // namespace engine::ui
