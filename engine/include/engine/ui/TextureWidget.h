#pragma once

#include "engine/ui/Widget.h"

#include <glm/vec4.hpp>

#include <memory>

namespace engine::render {
class Texture;
}

namespace engine::ui {

/// Shows a whole texture (a downloaded advert image, a render), optionally a part of it.
class TextureWidget : public Copyable<TextureWidget, Widget> {
public:
    TextureWidget() = default;
    explicit TextureWidget(std::shared_ptr<render::Texture> texture)
        : mTexture(std::move(texture)) {}
    TextureWidget(const TextureWidget& other) = default;

    const std::shared_ptr<render::Texture>& GetTexture() const { return mTexture; }
    /// Null shows nothing.
    void SetTexture(std::shared_ptr<render::Texture> texture) { mTexture = std::move(texture); }
    /// Part of the texture shown: (u, v, width, height), 0..1, v from the top.
    void SetUvRect(const glm::vec4& rect) { mUvRect = rect; }
    glm::vec4 GetUvRect() const { return mUvRect; }

    void Fill(std::vector<UiQuad>& out, float pixelScale) override;

private:
    std::shared_ptr<render::Texture> mTexture;
    glm::vec4 mUvRect{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace engine::ui
