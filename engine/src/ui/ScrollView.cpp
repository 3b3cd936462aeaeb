/*
 * Scrolls content by moving its node, through dragging, leftover momentum or a spring towards a
 * target. These routes meet in MoveRelative, which shifts the clip offset the opposite way, so the
 * visible window stays put while the content slides beneath it. At the end of a drag CenterOnChild
 * estimates where the momentum would carry the content, picks the child nearest the centre there
 * and replaces the momentum with a spring. Positions are compared in the space of the view's
 * parent, the space in which the node's local position is expressed.
 */
#include "engine/ui/ScrollView.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widget.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>

namespace engine::ui {
namespace {

Vec3 CentreOf(const Node& node) {
    if (const Widget* w = node.GetComponent<Widget>()) {
        const std::array<Vec3, 4> c = w->GetWorldCorners();
        // Corners 0 and 2 are opposite each other, so their average is the centre whatever the
        // pivot.
        return (c[0] + c[2]) * 0.5f;
    }
    return node.GetPosition();
}

}  // namespace

Panel* ScrollView::GetPanel() const {
    return GetComponent<Panel>();
}

// Gives the centre of the clip window, or the node's own position without clipping. The result is
// in the parent's space, so a difference from it can be added to the local position directly.
Vec3 ScrollView::GetPanelCentre() const {
    const Node& node = GetNode();
    Vec3 centre = node.GetPosition();
    if (const Panel* panel = GetPanel(); panel != nullptr && panel->HasClipping()) {
        const glm::vec4 r = panel->GetClipRect();
        centre = node.TransformPoint(Vec3((r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f, 0.0f));
    }
    const Node* parent = node.GetParent();
    return parent != nullptr ? parent->InverseTransformPoint(centre) : centre;
}

void ScrollView::MoveRelative(const Vec3& delta) {
    Node& node = GetNode();
    node.SetLocalPosition(node.GetLocalPosition() + delta);
    if (Panel* panel = GetPanel()) {
        const Vec3 scale = node.GetLocalScale();
        // The delta is in parent space but the clip offset is in the node's own, scaled space: at
        // scale 2, a move of 10 changes the offset by -5. A zero scale counts as 1 to avoid
        // dividing by zero.
        panel->SetClipOffset(panel->GetClipOffset() -
                             Vec2(delta.x / (scale.x != 0.0f ? scale.x : 1.0f),
                                  delta.y / (scale.y != 0.0f ? scale.y : 1.0f)));
    }
}

Vec3 ScrollView::Constrain(const Vec2& delta) const {
    switch (movement) {
        case Movement::Horizontal:
            return Vec3(delta.x, 0.0f, 0.0f);
        case Movement::Vertical:
            return Vec3(0.0f, delta.y, 0.0f);
        case Movement::Free:
            break;
    }
    return Vec3(delta, 0.0f);
}

bool ScrollView::OnPress(bool pressed) {
    if (pressed) {
        // Grabbing the content stops it, including a spring that was centring it.
        DisableMomentum();
        if (auto* spring = GetComponent<SpringPanel>()) {
            spring->SetEnabled(false);
        }
    }
    return false;
}

bool ScrollView::OnDragStart() {
    mDragging = true;
    mMomentum = Vec3(0.0f);
    mLastDragTime = GetTime().GetUnscaledTime();
    // Iterates over a copy, so a callback may add or remove listeners without breaking the loop.
    for (const auto& callback : std::vector<std::function<void()>>(onDragStarted)) {
        callback();
    }
    return true;
}

bool ScrollView::OnDrag(const Vec2& delta) {
    const Vec3 move = Constrain(delta);
    MoveRelative(move);
    const double now = GetTime().GetUnscaledTime();
    // The floor keeps two drag events in the same frame from dividing by zero or producing a huge
    // speed.
    const float dt = std::max(static_cast<float>(now - mLastDragTime), 1.0f / 120.0f);
    mLastDragTime = now;
    // Averages the old speed with the new one to smooth jitter. A move of 10 in 0.02 s is 500
    // units per second, and half of that, times momentumAmount, enters at once.
    mMomentum = glm::mix(mMomentum, move / dt * momentumAmount, 0.5f);
    return true;
}

bool ScrollView::OnDragEnd() {
    mDragging = false;
    // A finger that rested before lifting does not throw the content.
    if (GetTime().GetUnscaledTime() - mLastDragTime > 0.1) {
        mMomentum = Vec3(0.0f);
    }
    // Runs after the momentum is settled, because Recenter is called from here and reads it.
    for (const auto& callback : std::vector<std::function<void()>>(onDragFinished)) {
        callback();
    }
    return true;
}

void ScrollView::Update() {
    if (mDragging || glm::length(mMomentum) < 0.5f) {
        return;
    }
    const float dt = GetTime().GetUnscaledDeltaTime();
    MoveRelative(mMomentum * dt);
    // Exponential decay depends on elapsed time and not on frame count: two short frames slow the
    // content as much as one frame of their combined length.
    mMomentum *= std::exp(-momentumDecay * dt);
}

SpringPanel* SpringPanel::Begin(Node& node, const Vec3& target, float strength) {
    SpringPanel* spring = node.GetComponent<SpringPanel>();
    if (spring == nullptr) {
        spring = node.AddComponent<SpringPanel>();
    }
    spring->target = target;
    spring->strength = strength;
    // The node's one spring is reused, so a callback meant for the earlier target must not fire
    // for this one. Callers set onFinished after Begin, not before.
    spring->onFinished = nullptr;
    spring->SetEnabled(true);
    return spring;
}

void SpringPanel::Update() {
    Advance(GetTime().GetUnscaledDeltaTime());
}

void SpringPanel::Advance(float seconds) {
    Node& node = GetNode();
    const Vec3 current = node.GetLocalPosition();
    // An enormous strength (the largest float) arrives at once, even in a frame of no time.
    const float exponent = strength * seconds;
    const bool jump = strength >= 1e30f || !std::isfinite(exponent);
    // Covers a share of the remaining distance that depends on time: strength 10 over 0.1 s gives
    // 1 - e^-1, about 63 percent.
    const float factor = jump ? 1.0f : 1.0f - std::exp(-exponent);
    Vec3 next = current + (target - current) * factor;
    // The curve approaches the target without reaching it, so the last hundredth of a unit is
    // snapped.
    const bool arrived = glm::distance(next, target) < 0.01f;
    if (arrived) {
        next = target;
    }
    if (ScrollView* view = GetComponent<ScrollView>()) {
        view->MoveRelative(next - current);
    } else {
        node.SetLocalPosition(next);
    }
    if (arrived) {
        // Disabling comes before the callback, which may call Begin again; the other order would
        // switch off the new spring.
        SetEnabled(false);
        if (onFinished) {
            // Begin clears onFinished, so a copy is run; otherwise the function could be destroyed
            // while it is executing.
            const std::function<void()> callback = onFinished;
            callback();
        }
    }
}

ScrollView* CenterOnChild::GetScrollView() const {
    return GetNode().GetComponentInParent<ScrollView>(true);
}

// Registers once per view. Start and CenterOn both call it, and the remembered view keeps a second
// call from adding a second callback.
void CenterOnChild::Hook() {
    ScrollView* view = GetScrollView();
    if (view == nullptr || mHooked.Get() == view) {
        return;
    }
    mHooked = view;
    const Ref<CenterOnChild> self(this);
    view->onDragFinished.push_back([self] {
        // The callback stays in the view's list while this component is disabled, so its state is
        // tested at the time of the call.
        if (CenterOnChild* c = self.Get(); c != nullptr && c->IsActiveAndEnabled()) {
            c->Recenter();
        }
    });
}

void CenterOnChild::Start() {
    Hook();
}

void CenterOnChild::OnDisable() {}

void CenterOnChild::Recenter() {
    ScrollView* view = GetScrollView();
    if (view == nullptr) {
        return;
    }
    const Node* parent = view->GetNode().GetParent();
    const Vec3 centre = view->GetPanelCentre();
    // Where the glide would end: the content moves by momentum / decay in total.
    const Vec3 glide =
        view->momentumDecay > 0.0f ? view->GetMomentum() / view->momentumDecay : Vec3(0.0f);
    Node* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    const Node& node = GetNode();
    for (size_t i = 0; i < node.GetChildCount(); ++i) {
        Node* child = node.GetChild(i);
        if (!child->IsActiveInHierarchy()) {
            continue;
        }
        Vec3 p = CentreOf(*child);
        p = parent != nullptr ? parent->InverseTransformPoint(p) : p;
        // Compares where the child would come to rest: momentum 300 with decay 3 adds a glide of
        // 100. On equal distances the earlier child wins, and without active children nothing is
        // centred.
        const float d = glm::distance(Vec2(p + glide), Vec2(centre));
        if (d < bestDistance) {
            bestDistance = d;
            best = child;
        }
    }
    CenterOn(best);
}

void CenterOnChild::CenterOn(Node* child) {
    ScrollView* view = GetScrollView();
    if (view == nullptr || child == nullptr) {
        return;
    }
    Hook();
    Node& viewNode = view->GetNode();
    const Node* parent = viewNode.GetParent();
    Vec3 childCentre = CentreOf(*child);
    childCentre = parent != nullptr ? parent->InverseTransformPoint(childCentre) : childCentre;
    // The content moves opposite to the child's displacement: a child at x 120 with the centre at
    // 0 needs an offset of -120. The axes the view does not scroll are cleared below.
    Vec3 offset = view->GetPanelCentre() - childCentre;
    if (view->movement == ScrollView::Movement::Horizontal) {
        offset.y = 0.0f;
    } else if (view->movement == ScrollView::Movement::Vertical) {
        offset.x = 0.0f;
    }
    offset.z = 0.0f;
    // Momentum would otherwise keep moving the node in Update and work against the spring.
    view->DisableMomentum();
    SpringPanel* spring =
        SpringPanel::Begin(viewNode, viewNode.GetLocalPosition() + offset, springStrength);
    const Ref<CenterOnChild> self(this);
    spring->onFinished = [self] {
        if (CenterOnChild* c = self.Get()) {
            for (const auto& callback : std::vector<std::function<void()>>(c->onFinished)) {
                callback();
            }
        }
    };
    mCentered = child;
    // Tells listeners which child was chosen as the spring starts; onFinished follows when it
    // arrives.
    for (const auto& callback : std::vector<std::function<void(Node*)>>(onCenter)) {
        callback(child);
    }
}

}  // namespace engine::ui
