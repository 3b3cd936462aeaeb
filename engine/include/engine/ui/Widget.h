#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "engine/render/Color.h"

#include <array>
#include <vector>

namespace engine {
class Node;
namespace render {
class Texture;
}
}  // namespace engine

namespace engine::ui {

class Panel;
class UiRoot;

/// A textured quad a widget draws, in the widget's local space (x right, y up, units of the
/// interface). Corners run top-left, top-right, bottom-right, bottom-left.
struct UiQuad {
    std::array<Vec2, 4> corners{};
    std::array<Vec2, 4> uvs{};
    Color color = Color::White();
    const render::Texture* texture = nullptr;
    bool snap = false;  ///< round to whole screen pixels (crisp text)
};

/// A rectangle of the interface on its node: colour, alpha, size, depth, pivot and one
/// anchor per side. The node's local position is the pivot point in the parent's space;
/// units are those of the UiRoot (its virtual pixels), y up.
///
/// An anchored side follows a target: the point at `relative` (0..1, may lie outside)
/// between the target's two edges on that axis, plus `absolute` units. The target is
/// another widget (its rectangle), a UiRoot (the screen) or a clipping Panel (its clip
/// area); any other node counts as a point. Anchors are applied when the widget is enabled,
/// when the screen size changes, and when UpdateAnchors is called; unanchored sides stay
/// where they are.
class Widget : public Copyable<Widget> {
public:
    enum class Side : uint8_t { Left = 0, Right = 1, Bottom = 2, Top = 3 };
    struct Anchor {
        Ref<Node> target;
        float relative = 0.0f;
        float absolute = 0.0f;
        bool IsSet() const { return static_cast<bool>(target); }
    };
    /// Keeps width / height in proportion when anchors change one of them.
    enum class AspectRatio : uint8_t { Free, BasedOnWidth, BasedOnHeight };

    Widget() = default;
    Widget(const Widget& other) = default;
    ~Widget() override;

    Color GetColor() const { return mColor; }
    void SetColor(const Color& color) { mColor = color; }
    float GetAlpha() const { return mColor.a; }
    void SetAlpha(float alpha) { mColor.a = alpha; }
    /// Own alpha times the alpha of every enclosing panel.
    float GetFinalAlpha() const;

    float GetWidth() const { return mWidth; }
    float GetHeight() const { return mHeight; }
    void SetWidth(float width);
    void SetHeight(float height);
    void SetSize(float width, float height);
    /// Higher depths draw over lower ones within the same panel.
    int GetDepth() const { return mDepth; }
    void SetDepth(int depth) { mDepth = depth; }
    /// The point of the rectangle at the node's position: (0, 0) bottom-left, (1, 1)
    /// top-right; centred by default.
    Vec2 GetPivot() const { return mPivot; }
    void SetPivot(const Vec2& pivot) { mPivot = pivot; }
    AspectRatio GetAspectRatioMode() const { return mAspectMode; }
    /// `aspect` = width / height to keep.
    void SetAspectRatio(AspectRatio mode, float aspect);

    /// Whether the pointer can hit this widget (buttons, drag areas); off by default.
    bool IsRaycastTarget() const { return mRaycastTarget; }
    void SetRaycastTarget(bool on) { mRaycastTarget = on; }

    const Anchor& GetAnchor(Side side) const { return mAnchors[static_cast<size_t>(side)]; }
    void SetAnchor(Side side, Node* target, float relative, float absolute);
    void ClearAnchor(Side side);
    /// All four sides to one target: relative left, bottom, right, top; no offsets.
    void SetAnchors(Node* target, float left, float bottom, float right, float top);
    bool HasAnchors() const;
    /// Moves and resizes the widget to its anchors now.
    void UpdateAnchors();
    /// The same as UpdateAnchors (targets are kept as handles, so nothing is stale).
    void ResetAndUpdateAnchors() { UpdateAnchors(); }

    /// Left, bottom, right, top edges in the widget's own space.
    glm::vec4 GetLocalRect() const;
    /// Corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> GetWorldCorners() const;
    /// Whether a world-space point (z ignored) lies on the widget's rectangle.
    bool ContainsWorldPoint(const Vec2& point) const;

    /// The nearest panel at or above this node (null: directly under the root).
    Panel* FindPanel() const;
    UiRoot* FindRoot() const;

    /// Appends what the widget draws; `pixelScale` = screen pixels per interface unit.
    virtual void Fill(std::vector<UiQuad>& /*out*/, float /*pixelScale*/) {}

    void OnEnable() override;
    /// Anchors to nodes inside a copied subtree follow to the copies.
    void OnCloned(const CloneMap& map) override;

protected:
    /// A quad covering the rectangle with one texture region.
    void AddRectQuad(std::vector<UiQuad>& out, const glm::vec4& rect, const Vec2& uvMin,
                     const Vec2& uvMax, const Color& color, const render::Texture* texture) const;
    Color GetDrawColor() const;

private:
    Color mColor = Color::White();
    float mWidth = 100.0f;
    float mHeight = 100.0f;
    int mDepth = 0;
    Vec2 mPivot{0.5f, 0.5f};
    AspectRatio mAspectMode = AspectRatio::Free;
    float mAspect = 1.0f;
    bool mRaycastTarget = false;
    std::array<Anchor, 4> mAnchors{};
};

}  // namespace engine::ui
