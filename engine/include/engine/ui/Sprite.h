#pragma once

#include "engine/ui/Widget.h"

#include <cstdint>
#include <string>

namespace engine::ui {

/// A picture from the toolkit's sprite atlas, by name. Sliced sprites keep their borders
/// unscaled (rounded panels of any size).
class Sprite : public Copyable<Sprite, Widget> {
public:
    enum class Type : uint8_t { Simple, Sliced };

    Sprite() = default;
    explicit Sprite(std::string spriteName, Type type = Type::Simple)
        : mSpriteName(std::move(spriteName)), mType(type) {}
    Sprite(const Sprite& other) = default;

    const std::string& GetSpriteName() const { return mSpriteName; }
    /// An unknown name logs a warning (once per name) and draws nothing.
    void SetSpriteName(std::string name);
    Type GetType() const { return mType; }
    void SetType(Type type) { mType = type; }
    /// Sizes the widget to the sprite's pixels.
    void MakePixelPerfect();

    void Fill(std::vector<UiQuad>& out, float pixelScale) override;

private:
    std::string mSpriteName;
    std::string mWarnedName;
    Type mType = Type::Simple;
};

}  // namespace engine::ui
