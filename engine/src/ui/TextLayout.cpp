/*
 * Breaks styled text into lines and gives each glyph a pen position. The first pass fills lines
 * greedily and moves an unfinished word to the next line when the width runs out. The second trims
 * trailing spaces, measures the lines and places the glyphs by alignment. Here y grows downwards
 * from the top of the block. Without a font, fixed proportions of the font size stand in for its
 * metrics.
 */
#include "engine/ui/TextLayout.h"

#include "engine/ui/Font.h"

#include <algorithm>

namespace engine::ui {
namespace {

// At font size 20, a superscript is drawn at 15 and raised by 7.
constexpr float kSuperscriptScale = 0.75f;
constexpr float kSuperscriptRise = 0.35f;

struct Item {
    StyledChar c;
    float advance = 0.0f;
};

bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\u3000';
}

float Advance(const Font* font, const StyledChar& c, float fontSize) {
    const float size = c.superscript ? fontSize * kSuperscriptScale : fontSize;
    if (font != nullptr) {
        return font->GetAdvance(c.code, size, c.bold);
    }
    // At size 20, a wide character advances 20 and a narrow one 11.
    return (IsWideCharacter(c.code) ? 1.0f : 0.55f) * size;
}

}  // namespace

bool IsWideCharacter(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

TextLayout LayoutText(const std::vector<StyledChar>& text, const Font* font, float fontSize,
                      float maxWidth, TextAlignment alignment, float lineSpacing) {
    // Starts with one line, so empty text still has a line height and the maximum taken below has
    // an element.
    std::vector<std::vector<Item>> lines(1);
    float width = 0.0f;
    int lastBreak = -1;  // index in the current line after which it may break
    bool wrapped = false;

    // Also removes the trailing spaces from the line it is given; the wrapping code calls it for
    // that effect alone.
    auto trimmedWidth = [](std::vector<Item>& line) {
        while (!line.empty() && IsSpace(line.back().c.code)) {
            line.pop_back();
        }
        float w = 0.0f;
        for (const Item& it : line) {
            w += it.advance;
        }
        return w;
    };

    for (const StyledChar& c : text) {
        if (c.code == U'\n') {
            lines.emplace_back();
            width = 0.0f;
            lastBreak = -1;
            wrapped = false;
            continue;
        }
        std::vector<Item>* line = &lines.back();
        // Spaces are dropped at the start of a wrapped line but kept after an explicit newline,
        // where they are indentation.
        if (wrapped && line->empty() && IsSpace(c.code)) {
            continue;
        }
        const float advance = Advance(font, c, fontSize);
        // A space may hang over the edge, since it is trimmed later. An empty line accepts its
        // first character however wide, so a very small width still makes progress.
        if (maxWidth > 0.0f && width + advance > maxWidth && !line->empty() && !IsSpace(c.code)) {
            std::vector<Item> carry;
            if (lastBreak >= 0 && lastBreak + 1 < static_cast<int>(line->size())) {
                // With room for four equal characters, "ab cd" overflows at 'd' while the line
                // holds "ab c". The 'c' moves down, 'd' joins it and the first line is trimmed to
                // "ab". Without a break position the word is split at the current character.
                carry.assign(line->begin() + lastBreak + 1, line->end());
                line->erase(line->begin() + lastBreak + 1, line->end());
            } else if (lastBreak < 0 || lastBreak + 1 > static_cast<int>(line->size())) {
                carry.clear();
            }
            trimmedWidth(*line);
            lines.push_back(std::move(carry));
            line = &lines.back();
            wrapped = true;
            while (!line->empty() && IsSpace(line->front().c.code)) {
                line->erase(line->begin());
            }
            width = 0.0f;
            for (const Item& it : *line) {
                width += it.advance;
            }
            // Indices into the old line mean nothing in the new one.
            lastBreak = -1;
        }
        if (IsWideCharacter(c.code) && !line->empty()) {
            lastBreak = static_cast<int>(line->size()) - 1;
        }
        line->push_back({c, advance});
        width += advance;
        // A line may break after a space or a wide character, so scripts written without spaces
        // wrap between characters.
        if (IsSpace(c.code) || IsWideCharacter(c.code)) {
            lastBreak = static_cast<int>(line->size()) - 1;
        }
    }

    TextLayout layout;
    const float ascent = font != nullptr ? font->GetAscent(fontSize) : 0.8f * fontSize;
    const float lineHeight =
        (font != nullptr ? font->GetLineHeight(fontSize) : 1.2f * fontSize) + lineSpacing;
    for (std::vector<Item>& line : lines) {
        layout.lineWidths.push_back(trimmedWidth(line));
    }
    layout.width = *std::max_element(layout.lineWidths.begin(), layout.lineWidths.end());
    // Spacing counts only between lines: three lines of 24 with spacing 4 give 3 * 28 - 4 = 80.
    layout.height = lineHeight * static_cast<float>(lines.size()) - lineSpacing;
    // Without a width limit, the lines are aligned within the widest one.
    const float block = maxWidth > 0.0f ? maxWidth : layout.width;
    for (size_t l = 0; l < lines.size(); ++l) {
        const float slack = block - layout.lineWidths[l];
        // A line of 60 in a block of 100 starts at 20 when centred and at 40 when aligned right. A
        // single character wider than the block gives a negative start.
        float x = alignment == TextAlignment::Left     ? 0.0f
                  : alignment == TextAlignment::Center ? slack * 0.5f
                                                       : slack;
        const float baseline = ascent + lineHeight * static_cast<float>(l);
        for (const Item& it : lines[l]) {
            LaidGlyph g;
            g.code = it.c.code;
            g.size = it.c.superscript ? fontSize * kSuperscriptScale : fontSize;
            // Subtracting moves a superscript up, since y grows downwards.
            g.pen = Vec2(x, baseline - (it.c.superscript ? fontSize * kSuperscriptRise : 0.0f));
            g.color = it.c.color;
            g.colored = it.c.colored;
            g.bold = it.c.bold;
            g.line = static_cast<int>(l);
            layout.glyphs.push_back(g);
            x += it.advance;
        }
    }
    return layout;
}

}  // namespace engine::ui
