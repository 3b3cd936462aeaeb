#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "engine/ui/PointerHandler.h"

#include <functional>
#include <vector>

namespace engine::ui {

class Panel;

/// A scrolling panel: dragging anywhere on its content moves the content. It sits on a node
/// with a clipping Panel and moves that node, shifting the panel's clip offset the other way
/// so the visible area stays put. Released drags glide on (momentum) in real time.
class ScrollView : public Copyable<ScrollView>, public PointerHandler {
public:
    enum class Movement : uint8_t { Horizontal, Vertical, Free };

    Movement movement = Movement::Horizontal;
    /// Fraction of the release speed that glides on (0 = stops at once).
    float momentumAmount = 1.0f;
    /// Per second: how fast a glide slows down.
    float momentumDecay = 6.0f;

    /// Moves the content by `delta` interface units (the clip area stays).
    void MoveRelative(const Vec3& delta);
    /// Stops any glide.
    void DisableMomentum() { mMomentum = Vec3(0.0f); }
    Vec3 GetMomentum() const { return mMomentum; }
    bool IsDragging() const { return mDragging; }
    Panel* GetPanel() const;
    /// Centre of the clip area in the scroll view's parent space.
    Vec3 GetPanelCentre() const;

    /// Called when a drag of the content starts and when it ends.
    std::vector<std::function<void()>> onDragStarted;
    std::vector<std::function<void()>> onDragFinished;

    bool OnPress(bool pressed) override;
    bool OnDragStart() override;
    bool OnDrag(const Vec2& delta) override;
    bool OnDragEnd() override;
    void Update() override;

private:
    Vec3 Constrain(const Vec2& delta) const;

    Vec3 mMomentum{0.0f};  // units per second
    double mLastDragTime = 0.0;
    bool mDragging = false;
};

/// Springs its node's local position toward a target with a strength (higher is faster;
/// the largest float arrives in one frame), in real time. ScrollView nodes are moved
/// through the scroll view so that their clipping follows.
class SpringPanel : public Copyable<SpringPanel> {
public:
    Vec3 target{0.0f};
    float strength = 8.0f;
    /// Called once when the node reaches the target.
    std::function<void()> onFinished;

    /// Starts (or retargets) the spring on `node`, adding the component when needed.
    static SpringPanel* Begin(Node& node, const Vec3& target, float strength);

    void Update() override;
    /// Moves by `seconds` as Update would.
    void Advance(float seconds);
};

/// Centres one child of its node in the enclosing ScrollView's clip area: on request, and
/// after every drag of the scroll view (the child nearest the centre, allowing for the
/// glide). Announces the centred child at once and the arrival when the spring settles.
class CenterOnChild : public Copyable<CenterOnChild> {
public:
    /// The spring strength used by the next centring (8 by default).
    float springStrength = 8.0f;
    /// Raised with the child being centred, when the centring begins.
    std::vector<std::function<void(Node*)>> onCenter;
    /// Raised when the panel has arrived.
    std::vector<std::function<void()>> onFinished;

    /// Springs the scroll view so that `child` sits in its centre. Null does nothing.
    void CenterOn(Node* child);
    /// Centres the child nearest to the centre (what a released drag does).
    void Recenter();
    Node* GetCenteredObject() const { return mCentered.Get(); }
    ScrollView* GetScrollView() const;

    void Start() override;
    void OnDisable() override;

private:
    void Hook();

    Ref<Node> mCentered;
    Ref<ScrollView> mHooked;
};

}  // namespace engine::ui
