/*
 * Turns a named atlas sprite into textured quads for a widget. Fill looks the name up in the
 * scene's UiSystem atlas on each call, so a rebuilt atlas or a changed name takes effect at the
 * next fill. A simple or borderless sprite is one stretched quad; otherwise the sprite is cut into
 * up to nine pieces.
 */
#include "engine/ui/Sprite.h"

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

void Sprite::SetSpriteName(std::string name) {
    mSpriteName = std::move(name);
}

void Sprite::MakePixelPerfect() {
    UiSystem* system = GetScene().GetService<UiSystem>();
    if (system == nullptr) {
        return;
    }
    // An unknown name leaves the size as it was.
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
        // Remembers the missing name, so repeated fills log it once; a different missing name logs
        // again.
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
    // Borders of 20 and 20 in a widget 30 wide scale by 0.75 to 15 each, leaving no middle. The
    // lower bound of 1 avoids dividing by zero when this axis has no border.
    const float sx = std::min(1.0f, w / static_cast<float>(std::max(b.x + b.z, 1)));
    const float sy = std::min(1.0f, h / static_cast<float>(std::max(b.y + b.w, 1)));
    const float xs[4] = {r.x, r.x + static_cast<float>(b.x) * sx,
                         r.z - static_cast<float>(b.z) * sx, r.z};
    const float ys[4] = {r.y, r.y + static_cast<float>(b.y) * sy,
                         r.w - static_cast<float>(b.w) * sy, r.w};
    // Texture coordinates per sprite pixel. The cuts below use the unshrunk border, so a narrow
    // widget squeezes the corners instead of cropping them.
    const float du = (info->uvMax.x - info->uvMin.x) / static_cast<float>(info->width);
    const float dv = (info->uvMax.y - info->uvMin.y) / static_cast<float>(info->height);
    const float us[4] = {info->uvMin.x, info->uvMin.x + static_cast<float>(b.x) * du,
                         info->uvMax.x - static_cast<float>(b.z) * du, info->uvMax.x};
    // v runs down the atlas while y runs up the screen.
    const float vs[4] = {info->uvMax.y, info->uvMax.y - static_cast<float>(b.y) * dv,
                         info->uvMin.y + static_cast<float>(b.w) * dv, info->uvMin.y};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Skips pieces without area, such as a zero border or a middle squeezed away.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) {
                continue;
            }
            // Row j + 1 is higher on screen and has the smaller v, so it supplies the minimum.
            AddRectQuad(out, glm::vec4(xs[i], ys[j], xs[i + 1], ys[j + 1]), Vec2(us[i], vs[j + 1]),
                        Vec2(us[i + 1], vs[j]), color, texture);
        }
    }
}

}  // namespace engine::ui
