#pragma once

#include "engine/math/Types.h"
#include "engine/ui/Markup.h"

#include <vector>

namespace engine::ui {

class Font;

enum class TextAlignment : uint8_t { Left, Center, Right };

/// One placed character: pen position on its baseline, in units of the label, with the
/// origin at the top-left of the text block and y growing downward.
struct LaidGlyph {
    char32_t code = 0;
    Vec2 pen{0.0f};
    float size = 0.0f;  ///< font size it is drawn at (smaller for superscript)
    Color color = Color::White();
    bool colored = false;
    bool bold = false;
    int line = 0;
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;
    std::vector<float> lineWidths;
    float width = 0.0f;   ///< widest line
    float height = 0.0f;  ///< all lines
    int GetLineCount() const { return static_cast<int>(lineWidths.size()); }
};

/// Breaks styled text into lines and places each character. With `maxWidth` > 0 lines wrap
/// at spaces, around CJK characters (which need no spaces), or inside a word that alone is
/// too wide; spaces at a wrap are dropped. Without a font, rough metrics are used.
TextLayout LayoutText(const std::vector<StyledChar>& text, const Font* font, float fontSize,
                      float maxWidth, TextAlignment alignment, float lineSpacing = 0.0f);

/// Whether a line may break before or after this character without a space.
bool IsWideCharacter(char32_t code);

}  // namespace engine::ui
