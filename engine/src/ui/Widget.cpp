/*
 * Holds a rectangle placed around a pivot and keeps its edges tied to other nodes. UpdateAnchors
 * turns the anchor targets into edges in the parent's space, then writes a new size and local
 * position; it runs when the widget is enabled and when its root lays out the tree. Setting an
 * anchor alone moves nothing. Hit tests, world corners and the quads of subclasses build on
 * GetLocalRect, so they follow the pivot and size.
 */
#include "engine/ui/Widget.h"

#include "engine/core/CloneMap.h"
#include "engine/core/Node.h"
#include "engine/ui/Panel.h"
#include "engine/ui/UiRoot.h"

#include <algorithm>

namespace engine::ui {
namespace {

// Left, bottom, right, top of an anchor target in `space` (the anchored widget's parent).
glm::vec4 TargetRect(const Node& target, const Node* space) {
    // Without a parent, local and world space are the same.
    auto toSpace = [&](const Vec3& world) {
        return space != nullptr ? space->InverseTransformPoint(world) : world;
    };
    std::array<Vec3, 2> corners{};  // bottom-left, top-right in world space
    if (const Widget* w = target.GetComponent<Widget>()) {
        const std::array<Vec3, 4> c = w->GetWorldCorners();
        // Relies on the order of GetWorldCorners, where 0 is bottom-left and 2 is top-right.
        corners = {c[0], c[2]};
    } else if (const UiRoot* root = target.GetComponent<UiRoot>()) {
        const Vec2 half = root->GetSize() * 0.5f;
        corners = {target.TransformPoint(Vec3(-half, 0.0f)),
                   target.TransformPoint(Vec3(half, 0.0f))};
    } else if (const Panel* panel = target.GetComponent<Panel>(); panel && panel->HasClipping()) {
        const glm::vec4 r = panel->GetClipRect();
        corners = {target.TransformPoint(Vec3(r.x, r.y, 0.0f)),
                   target.TransformPoint(Vec3(r.z, r.w, 0.0f))};
    } else {
        // A node without any extent counts as a point; relative then has no effect and absolute is
        // the distance from it.
        corners = {target.GetPosition(), target.GetPosition()};
    }
    const Vec3 a = toSpace(corners[0]);
    const Vec3 b = toSpace(corners[1]);
    return glm::vec4(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                     std::max(a.y, b.y));
}

}  // namespace

Widget::~Widget() = default;

float Widget::GetFinalAlpha() const {
    const Panel* panel = FindPanel();
    // The panel's alpha multiplies the widget's own: 0.5 under a panel at 0.5 gives 0.25.
    return mColor.a * (panel != nullptr ? panel->GetFinalAlpha() : 1.0f);
}

void Widget::SetWidth(float width) {
    mWidth = std::max(width, 0.0f);
}

void Widget::SetHeight(float height) {
    mHeight = std::max(height, 0.0f);
}

void Widget::SetSize(float width, float height) {
    SetWidth(width);
    SetHeight(height);
}

void Widget::SetAspectRatio(AspectRatio mode, float aspect) {
    mAspectMode = mode;
    // UpdateAnchors divides by this value, so zero and negative ratios become 1.
    mAspect = aspect > 0.0f ? aspect : 1.0f;
}

// Places the edge at a fraction of the target's extent plus a fixed offset. It takes effect at the
// next UpdateAnchors.
void Widget::SetAnchor(Side side, Node* target, float relative, float absolute) {
    Anchor& a = mAnchors[static_cast<size_t>(side)];
    a.target = target;
    a.relative = relative;
    a.absolute = absolute;
}

void Widget::ClearAnchor(Side side) {
    mAnchors[static_cast<size_t>(side)] = Anchor{};
}

void Widget::SetAnchors(Node* target, float left, float bottom, float right, float top) {
    SetAnchor(Side::Left, target, left, 0.0f);
    SetAnchor(Side::Bottom, target, bottom, 0.0f);
    SetAnchor(Side::Right, target, right, 0.0f);
    SetAnchor(Side::Top, target, top, 0.0f);
}

bool Widget::HasAnchors() const {
    return std::any_of(mAnchors.begin(), mAnchors.end(), [](const Anchor& a) { return a.IsSet(); });
}

void Widget::UpdateAnchors() {
    if (!HasAnchors()) {
        return;
    }
    Node& node = GetNode();
    const Node* parent = node.GetParent();
    Vec3 pos = node.GetLocalPosition();
    const Vec3 scale = node.GetLocalScale();
    // A zero scale counts as 1, since the size is divided by it below.
    const float sx = scale.x != 0.0f ? scale.x : 1.0f;
    const float sy = scale.y != 0.0f ? scale.y : 1.0f;
    // Current edges in the parent's space; anchored ones are replaced below.
    float edges[4] = {pos.x - mPivot.x * mWidth * sx, pos.x + (1.0f - mPivot.x) * mWidth * sx,
                      pos.y - mPivot.y * mHeight * sy, pos.y + (1.0f - mPivot.y) * mHeight * sy};
    // The index is shared by mAnchors and edges, so Side must run left, right, bottom, top.
    for (size_t side = 0; side < 4; ++side) {
        const Anchor& a = mAnchors[side];
        Node* target = a.target.Get();
        // Edges without a target stay where they are, so a single anchor stretches the widget.
        // Anchoring to itself is ignored, as the result would feed back into its own input.
        if (target == nullptr || target == &node) {
            continue;
        }
        const glm::vec4 r = TargetRect(*target, parent);
        const bool horizontal = side < 2;
        const float lo = horizontal ? r.x : r.y;
        const float hi = horizontal ? r.z : r.w;
        // For a target from 0 to 200, relative 1 and absolute -10 put the edge at 190.
        edges[side] = lo + (hi - lo) * a.relative + a.absolute;
    }
    float width = edges[1] - edges[0];
    float height = edges[3] - edges[2];
    // Worked out before the aspect ratio changes the size, so the widget resizes around its pivot.
    // Edges 0 and 200 with pivot 0.5 put it at 100; a width cut to 50 then spans 75 to 125.
    float x = edges[0] + mPivot.x * width;
    float y = edges[2] + mPivot.y * height;
    if (mAspectMode == AspectRatio::BasedOnHeight) {
        width = height * mAspect;
    } else if (mAspectMode == AspectRatio::BasedOnWidth) {
        height = width / mAspect;
    }
    // Edges are in the parent's space but the size is in the widget's own units: 200 at scale 2 is
    // stored as 100. Crossed edges give 0.
    mWidth = std::max(width / sx, 0.0f);
    mHeight = std::max(height / sy, 0.0f);
    pos.x = x;
    pos.y = y;
    node.SetLocalPosition(pos);
}

glm::vec4 Widget::GetLocalRect() const {
    // A pivot of 0.5 with width 100 gives -50 to 50; a pivot of 0 starts the rectangle at the
    // node.
    const float left = -mPivot.x * mWidth;
    const float bottom = -mPivot.y * mHeight;
    return glm::vec4(left, bottom, left + mWidth, bottom + mHeight);
}

std::array<Vec3, 4> Widget::GetWorldCorners() const {
    const glm::vec4 r = GetLocalRect();
    const Node& node = GetNode();
    return {node.TransformPoint(Vec3(r.x, r.y, 0.0f)), node.TransformPoint(Vec3(r.x, r.w, 0.0f)),
            node.TransformPoint(Vec3(r.z, r.w, 0.0f)), node.TransformPoint(Vec3(r.z, r.y, 0.0f))};
}

bool Widget::ContainsWorldPoint(const Vec2& point) const {
    // Testing in local space makes rotation and scale count; points on the border are inside.
    const Vec3 local = GetNode().InverseTransformPoint(Vec3(point, 0.0f));
    const glm::vec4 r = GetLocalRect();
    return local.x >= r.x && local.x <= r.z && local.y >= r.y && local.y <= r.w;
}

Panel* Widget::FindPanel() const {
    return GetNode().GetComponentInParent<Panel>(true);
}

UiRoot* Widget::FindRoot() const {
    return GetNode().GetComponentInParent<UiRoot>(true);
}

void Widget::OnEnable() {
    UpdateAnchors();
}

void Widget::OnCloned(const CloneMap& map) {
    for (Anchor& a : mAnchors) {
        if (Node* target = a.target.Get()) {
            // Lets anchors to nodes that were cloned along point at the new nodes instead of the
            // originals.
            a.target = map.Remap(target);
        }
    }
}

Color Widget::GetDrawColor() const {
    Color c = mColor;
    c.a = GetFinalAlpha();
    return c;
}

void Widget::AddRectQuad(std::vector<UiQuad>& out, const glm::vec4& r, const Vec2& uvMin,
                         const Vec2& uvMax, const Color& color,
                         const render::Texture* texture) const {
    UiQuad q;
    // Corners run clockwise from the top-left. uvMin belongs to the top-left corner, so v grows
    // downwards while y grows upwards.
    q.corners = {Vec2(r.x, r.w), Vec2(r.z, r.w), Vec2(r.z, r.y), Vec2(r.x, r.y)};
    q.uvs = {Vec2(uvMin.x, uvMin.y), Vec2(uvMax.x, uvMin.y), Vec2(uvMax.x, uvMax.y),
             Vec2(uvMin.x, uvMax.y)};
    q.color = color;
    q.texture = texture;
    out.push_back(q);
}

}  // namespace engine::ui
