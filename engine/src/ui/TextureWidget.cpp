/*
 * Draws one texture stretched over the widget's rectangle, and adds no quad while the texture is
 * missing or its image is empty.
 */
#include "engine/ui/TextureWidget.h"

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

void TextureWidget::Fill(std::vector<UiQuad>& out, float /*pixelScale*/) {
    if (!mTexture || mTexture->GetImage().IsEmpty()) {
        return;
    }
    // mUvRect holds an offset and a size, so (0.25, 0, 0.5, 1) becomes the corners (0.25, 0) and
    // (0.75, 1).
    AddRectQuad(out, GetLocalRect(), Vec2(mUvRect.x, mUvRect.y),
                Vec2(mUvRect.x + mUvRect.z, mUvRect.y + mUvRect.w), GetDrawColor(), mTexture.get());
}

}  // namespace engine::ui
