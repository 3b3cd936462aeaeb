/*
 * Lays out marked-up text in a box and turns it into textured quads. Setters that affect the
 * layout mark it dirty, and GetLayout redoes it only when it is asked for and something has
 * changed. Relayout applies the overflow mode, which may shrink the font or resize the label
 * itself. Fill then places the laid glyphs in the box, fetches their images from the font and
 * emits quads, effects first.
 */
#include "engine/ui/Label.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/SpriteAtlas.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include <cmath>

namespace engine::ui {

void Label::SetText(std::string text) {
    // Setting the same text again costs no new layout, so callers may do it each frame.
    if (text != mText) {
        mText = std::move(text);
        mDirty = true;
    }
}

void Label::SetFontSize(float size) {
    size = std::max(size, 1.0f);
    if (size != mFontSize) {
        mFontSize = size;
        mDirty = true;
    }
}

void Label::SetAlignment(TextAlignment alignment) {
    mAlignment = alignment;
    mDirty = true;
}

void Label::SetOverflow(Overflow overflow) {
    mOverflow = overflow;
    mDirty = true;
}

void Label::SetLineSpacing(float spacing) {
    mLineSpacing = spacing;
    mDirty = true;
}

// Does not mark the layout dirty, because the effect is read only in Fill and moves no glyph.
void Label::SetEffect(Effect effect, const Color& color, float distance) {
    mEffect = effect;
    mEffectColor = color;
    mEffectDistance = distance;
}

void Label::SetFont(std::shared_ptr<Font> font) {
    mFont = std::move(font);
    mDirty = true;
}

// The label's own font wins over the UiSystem's default. The result can be null, which Fill checks
// for.
Font* Label::ResolveFont() const {
    if (mFont) {
        return mFont.get();
    }
    const UiSystem* system = GetScene().GetService<UiSystem>();
    return system != nullptr ? system->GetDefaultFont() : nullptr;
}

const TextLayout& Label::GetLayout() {
    const Font* font = ResolveFont();
    const bool wraps = mOverflow != Overflow::ResizeFreely;
    // The font is compared as well as the flag, since the default font can change without any
    // setter being called. The width matters only to modes that wrap.
    if (mDirty || font != mLaidFont || (wraps && GetWidth() != mLaidWidth) ||
        (mOverflow == Overflow::ShrinkContent && GetHeight() != mLayout.height)) {
        Relayout();
    }
    return mLayout;
}

Vec2 Label::GetPrintedSize() {
    const TextLayout& layout = GetLayout();
    return Vec2(layout.width, layout.height);
}

float Label::GetFinalFontSize() {
    GetLayout();
    return mFinalFontSize;
}

void Label::Relayout() {
    const Font* font = ResolveFont();
    mLaidFont = font;
    mDirty = false;
    const std::vector<StyledChar> text = ParseMarkup(mText);
    const bool wraps = mOverflow != Overflow::ResizeFreely;
    const float maxWidth = wraps ? GetWidth() : 0.0f;
    mLaidWidth = GetWidth();
    mFinalFontSize = mFontSize;
    mLayout = LayoutText(text, font, mFinalFontSize, maxWidth, mAlignment, mLineSpacing);
    if (mOverflow == Overflow::ShrinkContent) {
        // Lays the text out again one unit smaller until it fits or the size is 4 or less: from 20
        // it tries 19, then 18. The 0.01 absorbs rounding in the measured width.
        while (mFinalFontSize > 4.0f &&
               (mLayout.height > GetHeight() || mLayout.width > GetWidth() + 0.01f)) {
            mFinalFontSize -= 1.0f;
            mLayout = LayoutText(text, font, mFinalFontSize, maxWidth, mAlignment, mLineSpacing);
        }
    }
    if (mOverflow == Overflow::ResizeFreely) {
        SetSize(mLayout.width, mLayout.height);
    } else if (mOverflow == Overflow::ResizeHeight) {
        SetHeight(mLayout.height);
    }
    mLaidWidth = GetWidth();
}

void Label::Fill(std::vector<UiQuad>& out, float pixelScale) {
    // Must come before the rectangle is read, because a new layout can resize the label.
    const TextLayout& layout = GetLayout();
    Font* font = ResolveFont();
    if (font == nullptr || layout.glyphs.empty() || pixelScale <= 0.0f) {
        return;
    }
    const glm::vec4 rect = GetLocalRect();
    const float boxHeight = rect.w - rect.y;
    const float x0 = rect.x;
    // The pivot decides where spare height goes. With a box of 100, text of 40 and a pivot of 0.5,
    // the text starts 30 below the top; a pivot of 1 puts it at the top.
    const float y0 = rect.w - (boxHeight - layout.height) * (1.0f - GetPivot().y);
    const Color own = GetDrawColor();
    const float lineHeight = font->GetLineHeight(mFinalFontSize) + mLineSpacing;

    std::vector<Vec2> offsets;
    if (mEffect == Effect::Shadow) {
        offsets = {Vec2(mEffectDistance, -mEffectDistance)};
    } else if (mEffect == Effect::Outline) {
        const float d = mEffectDistance;
        offsets = {Vec2(-d, 0), Vec2(d, 0), Vec2(0, -d), Vec2(0, d)};
    }
    offsets.emplace_back(0.0f, 0.0f);  // the text itself, last so it sits on top
    const float inv = 1.0f / pixelScale;
    for (size_t pass = 0; pass < offsets.size(); ++pass) {
        const bool effect = pass + 1 < offsets.size();
        for (const LaidGlyph& g : layout.glyphs) {
            if (mOverflow == Overflow::ClampContent &&
                lineHeight * static_cast<float>(g.line + 1) > boxHeight + 0.5f) {
                continue;
            }
            // Glyphs are rendered at their size on screen to stay sharp: size 16 at scale 1.5
            // gives 24 pixels. Multiplying by inv turns the bitmap's measures back into label
            // units.
            const int px = std::max(1, static_cast<int>(std::lround(g.size * pixelScale)));
            const Glyph& glyph = font->GetGlyph(g.code, px, g.bold);
            if (glyph.page == nullptr) {
                continue;
            }
            const float left =
                x0 + g.pen.x + static_cast<float>(glyph.left) * inv + offsets[pass].x;
            // The pen runs downwards from the top of the text while y grows upwards, hence the
            // subtraction; glyph.top is the bitmap's height above the baseline.
            const float top = y0 - g.pen.y + static_cast<float>(glyph.top) * inv + offsets[pass].y;
            const float right = left + static_cast<float>(glyph.width) * inv;
            const float bottom = top - static_cast<float>(glyph.height) * inv;
            UiQuad q;
            q.corners = {Vec2(left, top), Vec2(right, top), Vec2(right, bottom),
                         Vec2(left, bottom)};
            q.uvs = {glyph.uvMin, Vec2(glyph.uvMax.x, glyph.uvMin.y), glyph.uvMax,
                     Vec2(glyph.uvMin.x, glyph.uvMax.y)};
            if (effect) {
                // The effect fades together with the label: alphas of 0.5 and 0.5 give 0.25.
                q.color = mEffectColor.WithAlpha(mEffectColor.a * own.a);
            } else if (g.colored) {
                // Markup sets the colour, but the alpha stays the label's, so coloured words fade
                // with the rest.
                q.color = Color(g.color.r, g.color.g, g.color.b, own.a);
            } else {
                q.color = own;
            }
            q.texture = glyph.page;
            q.snap = true;
            out.push_back(q);
        }
    }
}

}  // namespace engine::ui
