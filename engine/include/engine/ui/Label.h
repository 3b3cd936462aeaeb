#pragma once

#include "engine/ui/TextLayout.h"
#include "engine/ui/Widget.h"

#include <memory>
#include <string>

namespace engine::ui {

class Font;

/// Text with the inline markup of Markup.h, drawn with the toolkit's font (or its own).
/// Uncoloured text takes the label's colour; colour spans replace red, green and blue and
/// keep the label's alpha.
class Label : public Copyable<Label, Widget> {
public:
    /// How the text and the widget's size relate.
    enum class Overflow : uint8_t {
        ResizeFreely,   ///< no wrapping; the widget takes the text's size
        ResizeHeight,   ///< wraps at the width; the height follows the text
        ClampContent,   ///< wraps at the width; lines below the height are not drawn
        ShrinkContent,  ///< wraps at the width; the font shrinks until the text fits
    };
    enum class Effect : uint8_t { None, Shadow, Outline };

    Label() = default;
    Label(const Label& other) = default;

    const std::string& GetText() const { return mText; }
    void SetText(std::string text);
    /// Interface units per em (default 24).
    float GetFontSize() const { return mFontSize; }
    void SetFontSize(float size);
    TextAlignment GetAlignment() const { return mAlignment; }
    void SetAlignment(TextAlignment alignment);
    Overflow GetOverflow() const { return mOverflow; }
    void SetOverflow(Overflow overflow);
    /// Extra units between lines.
    void SetLineSpacing(float spacing);
    void SetEffect(Effect effect, const Color& color = Color(0, 0, 0, 0.8f), float distance = 1.5f);
    /// Null: the toolkit's default font.
    void SetFont(std::shared_ptr<Font> font);

    /// The laid-out text (laid out now if anything changed); glyph pens are relative to the
    /// top-left of the text block.
    const TextLayout& GetLayout();
    /// Size of the printed text in interface units.
    Vec2 GetPrintedSize();
    /// The font size actually used (smaller than the set one when shrinking).
    float GetFinalFontSize();

    void Fill(std::vector<UiQuad>& out, float pixelScale) override;

private:
    Font* ResolveFont() const;
    void Relayout();

    std::string mText;
    float mFontSize = 24.0f;
    float mFinalFontSize = 24.0f;
    float mLineSpacing = 0.0f;
    TextAlignment mAlignment = TextAlignment::Left;
    Overflow mOverflow = Overflow::ResizeFreely;
    Effect mEffect = Effect::None;
    Color mEffectColor = Color(0, 0, 0, 0.8f);
    float mEffectDistance = 1.5f;
    std::shared_ptr<Font> mFont;
    TextLayout mLayout;
    const Font* mLaidFont = nullptr;
    float mLaidWidth = -1.0f;
    bool mDirty = true;
};

}  // namespace engine::ui
