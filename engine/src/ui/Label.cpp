#include "engine/ui/Label.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/SpriteAtlas.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include <cmath>

namespace engine::ui {

void Label::SetText(std::string text) {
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

void Label::SetEffect(Effect effect, const Color& color, float distance) {
    mEffect = effect;
    mEffectColor = color;
    mEffectDistance = distance;
}

void Label::SetFont(std::shared_ptr<Font> font) {
    mFont = std::move(font);
    mDirty = true;
}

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
    const TextLayout& layout = GetLayout();
    Font* font = ResolveFont();
    if (font == nullptr || layout.glyphs.empty() || pixelScale <= 0.0f) {
        return;
    }
    const glm::vec4 rect = GetLocalRect();
    const float boxHeight = rect.w - rect.y;
    const float x0 = rect.x;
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
            const int px = std::max(1, static_cast<int>(std::lround(g.size * pixelScale)));
            const Glyph& glyph = font->GetGlyph(g.code, px, g.bold);
            if (glyph.page == nullptr) {
                continue;
            }
            const float left =
                x0 + g.pen.x + static_cast<float>(glyph.left) * inv + offsets[pass].x;
            const float top = y0 - g.pen.y + static_cast<float>(glyph.top) * inv + offsets[pass].y;
            const float right = left + static_cast<float>(glyph.width) * inv;
            const float bottom = top - static_cast<float>(glyph.height) * inv;
            UiQuad q;
            q.corners = {Vec2(left, top), Vec2(right, top), Vec2(right, bottom),
                         Vec2(left, bottom)};
            q.uvs = {glyph.uvMin, Vec2(glyph.uvMax.x, glyph.uvMin.y), glyph.uvMax,
                     Vec2(glyph.uvMin.x, glyph.uvMax.y)};
            if (effect) {
                q.color = mEffectColor.WithAlpha(mEffectColor.a * own.a);
            } else if (g.colored) {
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

void Sprite::SetSpriteName(std::string name) {
    mSpriteName = std::move(name);
}

void Sprite::MakePixelPerfect() {
    UiSystem* system = GetScene().GetService<UiSystem>();
    if (system == nullptr) {
        return;
    }
    if (const SpriteInfo* info = system->GetAtlas().Find(mSpriteName)) {
        SetSize(static_cast<float>(info->width), static_cast<float>(info->height));
    }
}

void Sprite::Fill(std::vector<UiQuad>& out, float /*pixelScale*/) {
    UiSystem* system = GetScene().GetService<UiSystem>();
    if (system == nullptr || mSpriteName.empty()) {
        return;
    }
    SpriteAtlas& atlas = system->GetAtlas();
    const SpriteInfo* info = atlas.Find(mSpriteName);
    if (info == nullptr) {
        if (mWarnedName != mSpriteName) {
            log::Warning("Sprite \"{}\" is not in the atlas ({})", mSpriteName,
                         GetNode().GetName());
            mWarnedName = mSpriteName;
        }
        return;
    }
    const render::Texture* texture = atlas.GetTexture().get();
    const Color color = GetDrawColor();
    const glm::vec4 r = GetLocalRect();
    const glm::ivec4 b = info->border;
    if (mType == Type::Simple || b == glm::ivec4(0)) {
        AddRectQuad(out, r, info->uvMin, info->uvMax, color, texture);
        return;
    }
    // Nine pieces: the borders keep their size (shrunk only when the widget is smaller).
    const float w = r.z - r.x;
    const float h = r.w - r.y;
    const float sx = std::min(1.0f, w / static_cast<float>(std::max(b.x + b.z, 1)));
    const float sy = std::min(1.0f, h / static_cast<float>(std::max(b.y + b.w, 1)));
    const float xs[4] = {r.x, r.x + static_cast<float>(b.x) * sx,
                         r.z - static_cast<float>(b.z) * sx, r.z};
    const float ys[4] = {r.y, r.y + static_cast<float>(b.y) * sy,
                         r.w - static_cast<float>(b.w) * sy, r.w};
    const float du = (info->uvMax.x - info->uvMin.x) / static_cast<float>(info->width);
    const float dv = (info->uvMax.y - info->uvMin.y) / static_cast<float>(info->height);
    const float us[4] = {info->uvMin.x, info->uvMin.x + static_cast<float>(b.x) * du,
                         info->uvMax.x - static_cast<float>(b.z) * du, info->uvMax.x};
    // v runs down the atlas while y runs up the screen.
    const float vs[4] = {info->uvMax.y, info->uvMax.y - static_cast<float>(b.y) * dv,
                         info->uvMin.y + static_cast<float>(b.w) * dv, info->uvMin.y};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) {
                continue;
            }
            AddRectQuad(out, glm::vec4(xs[i], ys[j], xs[i + 1], ys[j + 1]), Vec2(us[i], vs[j + 1]),
                        Vec2(us[i + 1], vs[j]), color, texture);
        }
    }
}

void TextureWidget::Fill(std::vector<UiQuad>& out, float /*pixelScale*/) {
    if (!mTexture || mTexture->GetImage().IsEmpty()) {
        return;
    }
    AddRectQuad(out, GetLocalRect(), Vec2(mUvRect.x, mUvRect.y),
                Vec2(mUvRect.x + mUvRect.z, mUvRect.y + mUvRect.w), GetDrawColor(), mTexture.get());
}

}  // namespace engine::ui
