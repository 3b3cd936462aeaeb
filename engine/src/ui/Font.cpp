/*
 * Loads a scalable font with FreeType, measures its characters and draws them on demand into
 * texture pages. GetAdvance works from unscaled font units, so text can be laid out without
 * drawing anything. GetGlyph renders a character once per pixel size and weight, and Place packs
 * the result into the newest page in rows. The FreeType face is shared by these calls and holds a
 * current size, which GetGlyph changes as needed.
 */
#include "engine/ui/Font.h"

#include "engine/log/Log.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <algorithm>

#include <array>
#include <cmath>

namespace engine::ui {
namespace {

constexpr int kPageSize = 1024;

}  // namespace

// Holds the FreeType handles. The face belongs to the library, so it is released first.
// currentPixelSize mirrors the size last set on the face.
struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int currentPixelSize = 0;
    ~Impl() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

// Returns null on failure; the early returns rely on the destructor of Impl to free whatever was
// already opened.
std::shared_ptr<Font> Font::Load(const std::filesystem::path& path, int faceIndex) {
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0) {
        log::Error("Font {}: the font library did not start", path.string());
        return nullptr;
    }
    if (FT_New_Face(impl->library, path.c_str(), faceIndex, &impl->face) != 0) {
        log::Error("Font {} could not be read", path.string());
        return nullptr;
    }
    if (!FT_IS_SCALABLE(impl->face)) {
        log::Error("Font {} has no outlines", path.string());
        return nullptr;
    }
    std::shared_ptr<Font> font(new Font(std::move(impl), path));
    return font;
}

Font::Font(std::unique_ptr<Impl> impl, std::filesystem::path path)
    : mImpl(std::move(impl)), mPath(std::move(path)) {
    const FT_Face face = mImpl->face;
    // Metrics are stored as fractions of the em, to be multiplied by a font size later. FreeType's
    // descender is normally negative, hence the sign change. With 1000 units per em, ascender 800,
    // descender -200 and height 900, the line height is 1.0, since ascent plus descent exceeds
    // 0.9.
    mUnitsPerEm = static_cast<float>(std::max<int>(face->units_per_EM, 1));
    mAscent = static_cast<float>(face->ascender) / mUnitsPerEm;
    mDescent = -static_cast<float>(face->descender) / mUnitsPerEm;
    mLineHeight = std::max(static_cast<float>(face->height) / mUnitsPerEm, mAscent + mDescent);
}

Font::~Font() = default;

// Returns the first candidate that is a regular file, or an empty path if there is none. A missing
// preferred font is only logged, and the search goes on.
std::filesystem::path Font::FindSystemFont(const std::filesystem::path& preferred) {
    std::vector<std::filesystem::path> candidates;
    if (!preferred.empty()) {
        candidates.push_back(preferred);
    }
    for (const char* p : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                          "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
                          "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                          "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
        candidates.emplace_back(p);
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidates[i], ec)) {
            return candidates[i];
        }
        if (i == 0 && !preferred.empty()) {
            log::Warning("The font {} does not exist; using a system font", preferred.string());
        }
    }
    return {};
}

bool Font::HasGlyph(char32_t code) const {
    return FT_Get_Char_Index(mImpl->face, code) != 0;
}

// The cache holds font units, so one entry serves all sizes and both weights. An advance of 512 at
// 1024 units per em gives 10 at size 20, or 10.8 in bold.
float Font::GetAdvance(char32_t code, float size, bool bold) const {
    auto it = mAdvances.find(code);
    if (it == mAdvances.end()) {
        FT_Fixed advance = 0;
        const FT_UInt index = FT_Get_Char_Index(mImpl->face, code);
        FT_Get_Advance(mImpl->face, index, FT_LOAD_NO_SCALE, &advance);
        it = mAdvances.emplace(code, static_cast<float>(advance)).first;
    }
    // Bold is drawn by thickening the outline, which widens the glyph by this much.
    return it->second / mUnitsPerEm * size + (bold ? size * 0.04f : 0.0f);
}

const Glyph& Font::GetGlyph(char32_t code, int pixelSize, bool bold) {
    pixelSize = std::clamp(pixelSize, 1, 256);
    // The clamp above keeps pixelSize within 9 bits (bits 1 to 9), below the code and above the
    // bold bit, so different requests cannot share a key.
    const uint64_t key = (static_cast<uint64_t>(code) << 10) |
                         (static_cast<uint64_t>(pixelSize) << 1) | (bold ? 1u : 0u);
    auto found = mGlyphs.find(key);
    if (found != mGlyphs.end()) {
        return found->second;
    }
    // The entry is stored before drawing, so a character that fails or has no ink, such as a
    // space, is remembered too and not tried again.
    Glyph& glyph = mGlyphs[key];
    const FT_Face face = mImpl->face;
    if (mImpl->currentPixelSize != pixelSize) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
        mImpl->currentPixelSize = pixelSize;
    }
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) {
        return glyph;
    }
    if (bold && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Outline units are 1/64 pixel: at 20 pixels the strength is 51, about 0.8 pixel, which
        // matches the 0.04 of the size that GetAdvance adds.
        FT_Outline_Embolden(&face->glyph->outline, static_cast<FT_Pos>(pixelSize * 64 * 0.04f));
    }
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        return glyph;
    }
    // This bitmap belongs to the face and is replaced when the next glyph is loaded, so Place
    // copies it now.
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    if (bitmap.width > 0 && bitmap.rows > 0) {
        Place(glyph, bitmap.buffer, static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows),
              bitmap.pitch);
    }
    return glyph;
}

// Fills the page from left to right in rows, each as high as its tallest glyph. Anything larger
// than a page less its border is cropped.
void Font::Place(Glyph& glyph, const uint8_t* bitmap, int width, int height, int pitch) {
    width = std::min(width, kPageSize - 2);
    height = std::min(height, kPageSize - 2);
    // Starts a new row when the glyph and its gap no longer fit: at pen 1000, a width of 30 would
    // reach 1031, past 1024.
    if (mPages.empty() || mPenX + width + 1 > kPageSize) {
        mPenX = 1;
        mPenY += mRowHeight + 1;
        mRowHeight = 0;
    }
    if (mPages.empty() || mPenY + height + 1 > kPageSize) {
        // White ink with coverage as alpha, so that vertex colours tint the text.
        mPages.push_back(
            render::Texture::Create(render::Image(kPageSize, kPageSize, Color(1, 1, 1, 0))));
        mPenX = 1;
        mPenY = 1;
        mRowHeight = 0;
    }
    render::Texture& page = *mPages.back();
    render::Image& image = page.EditImage();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i =
                (static_cast<size_t>(mPenY + y) * kPageSize + static_cast<size_t>(mPenX + x)) * 4;
            // Only the alpha byte is written. Rows are stepped by pitch because FreeType may pad
            // them beyond the glyph's width.
            image.pixels[i + 3] = bitmap[static_cast<ptrdiff_t>(y) * pitch + x];
        }
    }
    page.MarkChanged();
    glyph.page = &page;
    glyph.width = width;
    glyph.height = height;
    const float inv = 1.0f / static_cast<float>(kPageSize);
    glyph.uvMin = Vec2(static_cast<float>(mPenX) * inv, static_cast<float>(mPenY) * inv);
    glyph.uvMax =
        Vec2(static_cast<float>(mPenX + width) * inv, static_cast<float>(mPenY + height) * inv);
    // The empty pixel between glyphs keeps texture filtering from picking up a neighbour's edge.
    mPenX += width + 1;
    mRowHeight = std::max(mRowHeight, height);
}

}  // namespace engine::ui
