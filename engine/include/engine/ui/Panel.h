#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"

#include <glm/vec4.hpp>

namespace engine::ui {

/// Groups the widgets below it: its alpha multiplies theirs, its depth orders whole panels
/// (higher draws over lower), and it may clip them to a rectangle. A scroll view moves its
/// panel's node and shifts the clip offset the other way, so the clip area stays put.
class Panel : public Copyable<Panel> {
public:
    float GetAlpha() const { return mAlpha; }
    void SetAlpha(float alpha);
    /// Own alpha times the enclosing panels'.
    float GetFinalAlpha() const;
    int GetDepth() const { return mDepth; }
    void SetDepth(int depth) { mDepth = depth; }

    /// Clip area in the panel's own space: centre (x, y) and size (z, w); size 0 = no clip.
    void SetClipRegion(const glm::vec4& centreAndSize) { mClip = centreAndSize; }
    glm::vec4 GetClipRegion() const { return mClip; }
    bool HasClipping() const { return mClip.z > 0.0f && mClip.w > 0.0f; }
    Vec2 GetClipOffset() const { return mClipOffset; }
    void SetClipOffset(const Vec2& offset) { mClipOffset = offset; }
    /// Left, bottom, right, top of the clip area (offset included) in the panel's space.
    glm::vec4 GetClipRect() const;
    /// The nearest panel above this one, or null.
    Panel* GetParentPanel() const;

private:
    float mAlpha = 1.0f;
    int mDepth = 0;
    glm::vec4 mClip{0.0f};
    Vec2 mClipOffset{0.0f};
};

}  // namespace engine::ui
