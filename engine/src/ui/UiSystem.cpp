/*
 * Draws the registered interface roots and turns pointer events into handler calls. Both jobs
 * start from CollectAll, which lists the enabled widgets in drawing order: BuildOverlay walks it
 * forwards to emit quads, HitTest backwards to find the topmost widget. Platform events wait in
 * mQueue until OnInput, which updates the screen size first and then feeds presses, moves and
 * releases to the Handle methods. These keep one PointerState per pointer id, and Deliver passes
 * their calls up the node tree.
 */
#include "engine/ui/UiSystem.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Font.h"
#include "engine/ui/Panel.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/SpriteAtlas.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include <cmath>
#include <functional>

namespace engine::ui {
namespace {

// One widget with what is needed to sort, clip and place it. The pointers are borrowed, so the
// list is built afresh for every use and not kept.
struct DrawEntry {
    Widget* widget = nullptr;
    UiRoot* root = nullptr;
    int rootDepth = 0;
    int panelDepth = 0;
    int depth = 0;
    size_t order = 0;
    bool clip = false;
    glm::vec4 clipRect{0.0f};  // pixels: left, top, right, bottom
};

// Rectangles that do not overlap give a right edge left of the left edge, or a bottom above the
// top. HitTest finds no point inside such a result and BuildOverlay skips it.
glm::vec4 Intersect(const glm::vec4& a, const glm::vec4& b) {
    return glm::vec4(std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.z, b.z),
                     std::min(a.w, b.w));
}

// The panel's clip area in screen pixels (left, top, right, bottom).
glm::vec4 ClipInPixels(const Panel& panel, const UiRoot& root) {
    const glm::vec4 r = panel.GetClipRect();
    const Node& node = panel.GetNode();
    const Node& rootNode = root.GetNode();
    // Takes the top-left and bottom-right corners from panel space through world space to root
    // space. Taking the minimum and maximum afterwards keeps the edges in order even when the
    // panel is mirrored.
    const Vec3 a = rootNode.InverseTransformPoint(node.TransformPoint(Vec3(r.x, r.w, 0.0f)));
    const Vec3 b = rootNode.InverseTransformPoint(node.TransformPoint(Vec3(r.z, r.y, 0.0f)));
    const Vec2 pa = root.LocalToScreen(Vec2(a));
    const Vec2 pb = root.LocalToScreen(Vec2(b));
    return glm::vec4(std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::max(pa.x, pb.x),
                     std::max(pa.y, pb.y));
}

// Depth and clip state are passed by value, so a panel affects its own node and the nodes below it
// but not its siblings.
void Collect(Node& node, UiRoot& root, int panelDepth, bool clip, glm::vec4 clipRect,
             std::vector<DrawEntry>& out) {
    if (!node.IsActiveInHierarchy()) {
        return;
    }
    if (const Panel* panel = node.GetComponent<Panel>(); panel != nullptr && panel->IsEnabled()) {
        // A nested panel's depth replaces the outer one rather than adding to it, while clip areas
        // narrow: an inner panel can't show what an outer one cuts off.
        panelDepth = panel->GetDepth();
        if (panel->HasClipping()) {
            const glm::vec4 own = ClipInPixels(*panel, root);
            clipRect = clip ? Intersect(clipRect, own) : own;
            clip = true;
        }
    }
    for (size_t i = 0; i < node.GetComponentCount(); ++i) {
        auto* widget = dynamic_cast<Widget*>(node.GetComponentAt(i));
        if (widget != nullptr && widget->IsEnabled()) {
            DrawEntry e;
            e.widget = widget;
            e.root = &root;
            e.rootDepth = root.GetDepth();
            e.panelDepth = panelDepth;
            e.depth = widget->GetDepth();
            // The position in the tree walk breaks ties, so at equal depths a child is drawn over
            // its parent and a later sibling over an earlier one.
            e.order = out.size();
            e.clip = clip;
            e.clipRect = clipRect;
            out.push_back(e);
        }
    }
    for (size_t i = 0; i < node.GetChildCount(); ++i) {
        Collect(*node.GetChild(i), root, panelDepth, clip, clipRect, out);
    }
}

std::vector<DrawEntry> CollectAll(const std::vector<UiRoot*>& roots) {
    std::vector<DrawEntry> entries;
    for (UiRoot* root : roots) {
        Collect(root->GetNode(), *root, 0, false, glm::vec4(0.0f), entries);
    }
    // Root depth outweighs panel depth, which outweighs widget depth: a widget of depth 100 in
    // panel 0 lies below one of depth 0 in panel 1 of the same root.
    std::stable_sort(entries.begin(), entries.end(), [](const DrawEntry& a, const DrawEntry& b) {
        return std::tie(a.rootDepth, a.panelDepth, a.depth, a.order) <
               std::tie(b.rootDepth, b.panelDepth, b.depth, b.order);
    });
    return entries;
}

// Offers an event to the handlers of `start`, then of its ancestors, until one takes it.
// Returns the node whose handler took it, or null.
Node* Deliver(Node* start, const std::function<bool(PointerHandler&)>& call) {
    for (Node* node = start; node != nullptr; node = node->GetParent()) {
        // Handlers are gathered as references before any is called, because a call may remove
        // components or destroy the node.
        std::vector<Ref<Component>> handlers;
        for (size_t i = 0; i < node->GetComponentCount(); ++i) {
            Component* c = node->GetComponentAt(i);
            if (dynamic_cast<PointerHandler*>(c) != nullptr) {
                handlers.emplace_back(c);
            }
        }
        const Ref<Node> self(node);
        bool taken = false;
        for (const Ref<Component>& ref : handlers) {
            Component* c = ref.Get();
            // Checked just before each call, since an earlier handler may have disabled or
            // destroyed this one. An event taken by one handler still reaches the others on the
            // same node.
            if (c != nullptr && c->IsActiveAndEnabled() &&
                call(*dynamic_cast<PointerHandler*>(c))) {
                taken = true;
            }
        }
        if (taken) {
            // Null if the handler that took the event destroyed its node.
            return self.Get();
        }
        // The walk ends at the root's node, after its own handlers were asked, or when the node is
        // gone and its parent can no longer be read.
        if (!self || node->GetComponent<UiRoot>() != nullptr) {
            return nullptr;
        }
    }
    return nullptr;
}

}  // namespace

// The atlas gets its default and folder sprites before Build, and is built before the renderer and
// the scene learn of this system. Without a renderer the screen size comes from WindowResized
// events or direct SetScreenSize calls.
UiSystem::UiSystem(Scene& scene, render::Renderer* renderer, const UiSettings& settings)
    : mScene(scene),
      mRenderer(renderer),
      mSettings(settings),
      mAtlas(std::make_unique<SpriteAtlas>()) {
    const std::filesystem::path fontPath = Font::FindSystemFont(settings.fontPath);
    if (fontPath.empty()) {
        log::Error(
            "No font found for the interface; install fonts-wqy-microhei. Text will not show");
    } else {
        mFont = Font::Load(fontPath);
        if (mFont) {
            log::Info("Interface font: {}", fontPath.string());
        }
    }
    mAtlas->AddDefaultSprites();
    if (!settings.spriteFolder.empty()) {
        mAtlas->AddFolder(settings.spriteFolder);
    }
    mAtlas->Build();
    if (mRenderer != nullptr) {
        mScreenWidth = mRenderer->GetScreenWidth();
        mScreenHeight = mRenderer->GetScreenHeight();
        mRenderer->AddOverlay(*this);
    }
    mScene.SetService<UiSystem>(this);
    mScene.AddSystem(*this);
}

UiSystem::~UiSystem() {
    // Roots may outlive the system; clearing their pointer keeps their later OnDisable or
    // destructor from calling into it.
    for (UiRoot* root : mRoots) {
        root->mSystem = nullptr;
    }
    if (mRenderer != nullptr) {
        mRenderer->RemoveOverlay(*this);
    }
    mScene.RemoveSystem(*this);
    // Another system may have taken over the service slot; that one is left in place.
    if (mScene.GetService<UiSystem>() == this) {
        mScene.SetService<UiSystem>(nullptr);
    }
}

void UiSystem::SetScreenSize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == mScreenWidth && height == mScreenHeight) {
        return;
    }
    mScreenWidth = width;
    mScreenHeight = height;
    // Loops over a copy, so that roots registering or unregistering during the layout do not upset
    // the iteration.
    for (UiRoot* root : std::vector<UiRoot*>(mRoots)) {
        root->SetScreenSize(width, height);
    }
}

// Registering twice keeps a single entry. The root gets the current screen size at once, so it
// does not have to wait for the next resize.
void UiSystem::Register(UiRoot& root) {
    if (std::find(mRoots.begin(), mRoots.end(), &root) == mRoots.end()) {
        mRoots.push_back(&root);
    }
    root.mSystem = this;
    root.SetScreenSize(mScreenWidth, mScreenHeight);
}

void UiSystem::Unregister(UiRoot& root) {
    std::erase(mRoots, &root);
    root.mSystem = nullptr;
}

std::vector<Widget*> UiSystem::CollectWidgets() const {
    std::vector<Widget*> widgets;
    for (const DrawEntry& e : CollectAll(mRoots)) {
        widgets.push_back(e.widget);
    }
    return widgets;
}

// Goes from the topmost widget down and returns the first raycast target that holds the point.
// Widgets that are not targets let the pointer through to what lies below. Points on a clip edge
// count as inside.
Widget* UiSystem::HitTest(const Vec2& pixels) const {
    const std::vector<DrawEntry> entries = CollectAll(mRoots);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->widget->IsRaycastTarget()) {
            continue;
        }
        if (it->clip && (pixels.x < it->clipRect.x || pixels.x > it->clipRect.z ||
                         pixels.y < it->clipRect.y || pixels.y > it->clipRect.w)) {
            continue;
        }
        // The pixel goes to root space and then to world space, because each widget tests the
        // point against its own transform.
        const Vec2 local = it->root->ScreenToLocal(pixels);
        const Vec3 world = it->root->GetNode().TransformPoint(Vec3(local, 0.0f));
        if (it->widget->ContainsWorldPoint(Vec2(world))) {
            return it->widget;
        }
    }
    return nullptr;
}

UiRoot* UiSystem::RootOf(const Node* node) const {
    return node != nullptr ? node->GetComponentInParent<UiRoot>(true) : nullptr;
}

// Falls back to 1 without a node or root, so callers can divide by the result.
float UiSystem::PixelScaleAt(const Node* node) const {
    const UiRoot* root = RootOf(node);
    return root != nullptr ? root->GetPixelScale() : 1.0f;
}

// Only stores the event; handlers run later, from OnInput. Kinds not listed here are dropped.
void UiSystem::OnPlatformEvent(const input::PlatformEvent& event) {
    if (std::holds_alternative<input::PointerDown>(event) ||
        std::holds_alternative<input::PointerMove>(event) ||
        std::holds_alternative<input::PointerUp>(event) ||
        std::holds_alternative<input::WindowFocus>(event) ||
        std::holds_alternative<input::WindowResized>(event)) {
        mQueue.push_back(event);
    }
}

void UiSystem::OnInput() {
    if (mRenderer != nullptr) {
        // Comes before the events, so their hit tests use the current layout.
        SetScreenSize(mRenderer->GetScreenWidth(), mRenderer->GetScreenHeight());
    }
    std::vector<input::PlatformEvent> queue;
    // Events that arrive while handlers run land in the emptied queue and wait for the next
    // OnInput.
    queue.swap(mQueue);
    for (const input::PlatformEvent& event : queue) {
        if (const auto* down = std::get_if<input::PointerDown>(&event)) {
            HandleDown(down->pointerId, Vec2(down->x, down->y));
        } else if (const auto* move = std::get_if<input::PointerMove>(&event)) {
            HandleMove(move->pointerId, Vec2(move->x, move->y));
        } else if (const auto* up = std::get_if<input::PointerUp>(&event)) {
            HandleUp(up->pointerId, Vec2(up->x, up->y), up->cancelled);
        } else if (const auto* focus = std::get_if<input::WindowFocus>(&event)) {
            if (!focus->focused) {
                // The platform took the pointers away: release everything without clicks.
                std::vector<std::pair<int64_t, Vec2>> held;
                // The ids are copied first because HandleUp erases from mPointers.
                for (const auto& [id, state] : mPointers) {
                    held.emplace_back(id, state.last);
                }
                for (const auto& [id, last] : held) {
                    HandleUp(id, last, true);
                }
            }
        } else if (const auto* resized = std::get_if<input::WindowResized>(&event)) {
            // With a renderer its own size counts, and was already applied above.
            if (mRenderer == nullptr) {
                SetScreenSize(resized->width, resized->height);
            }
        }
    }
}

void UiSystem::HandleDown(int64_t id, const Vec2& pixels) {
    if (mPointers.contains(id)) {
        HandleUp(id, pixels, true);  // a lost release: end the old press first
    }
    PointerState state;
    state.start = pixels;
    state.last = pixels;
    Widget* hit = HitTest(pixels);
    if (hit != nullptr) {
        state.pressed = &hit->GetNode();
    }
    // Stored before the handlers run, and also when nothing was hit. A press on empty space thus
    // keeps a null pressed node, and its moves are ignored until release.
    mPointers[id] = state;
    if (hit != nullptr) {
        Deliver(&hit->GetNode(), [](PointerHandler& h) { return h.OnPress(true); });
    }
}

void UiSystem::HandleMove(int64_t id, const Vec2& pixels) {
    auto it = mPointers.find(id);
    if (it == mPointers.end() || !it->second.pressed) {
        return;
    }
    if (!it->second.dragging) {
        // Distance is measured from the press point, so slow movement adds up. Once the threshold
        // is reached the press stays a drag, even if the pointer comes back.
        if (glm::distance(pixels, it->second.start) < mSettings.dragThresholdPixels) {
            return;
        }
        it->second.dragging = true;
        Node* taker =
            Deliver(it->second.pressed.Get(), [](PointerHandler& h) { return h.OnDragStart(); });
        // A handler may have changed mPointers, so the old iterator can't be trusted and the press
        // may be gone.
        it = mPointers.find(id);
        if (it == mPointers.end()) {
            return;
        }
        // Later drag events start at the node that took the drag start, or at the pressed node if
        // none did.
        it->second.dragTarget = taker != nullptr ? taker : it->second.pressed.Get();
    }
    PointerState& state = it->second;
    Node* target = state.dragTarget.Get();
    const float scale = PixelScaleAt(target);
    // Screen y runs down, interface y up.
    const Vec2 delta((pixels.x - state.last.x) / scale, (state.last.y - pixels.y) / scale);
    state.last = pixels;
    if (target != nullptr && (delta.x != 0.0f || delta.y != 0.0f)) {
        Deliver(target, [&](PointerHandler& h) { return h.OnDrag(delta); });
    }
}

// Ends a press in a fixed order: drag end, release, click, double click. A cancelled press or a
// drag still gets its release but no click.
void UiSystem::HandleUp(int64_t id, const Vec2& pixels, bool cancelled) {
    auto it = mPointers.find(id);
    if (it == mPointers.end()) {
        return;
    }
    const PointerState state = it->second;
    // Erased before any handler runs, so a handler that leads back here finds the press already
    // ended. The copy keeps the rest of this method working.
    mPointers.erase(it);
    if (state.dragging) {
        Deliver(state.dragTarget.Get(), [](PointerHandler& h) { return h.OnDragEnd(); });
    }
    Node* pressed = state.pressed.Get();
    if (pressed == nullptr) {
        return;
    }
    Deliver(pressed, [](PointerHandler& h) { return h.OnPress(false); });
    if (cancelled || state.dragging) {
        return;
    }
    // Tested after the release handlers, which may have moved or destroyed widgets. A click needs
    // the topmost target under the pointer to sit on the node that was pressed.
    const Widget* hit = HitTest(pixels);
    if (hit == nullptr || &hit->GetNode() != state.pressed.Get()) {
        return;
    }
    // Unscaled time keeps the double-click interval the same when the game is slowed or paused.
    const double now = mScene.GetTime().GetUnscaledTime();
    const bool twice = mLastClicked == state.pressed.Get() &&
                       now - mLastClickTime <= static_cast<double>(mSettings.doubleClickSeconds);
    Deliver(state.pressed.Get(), [](PointerHandler& h) { return h.OnClick(); });
    if (twice) {
        // Forgetting the node makes a third click start a new pair. With a limit of 0.3 s, clicks
        // at 0, 0.2 and 0.4 s give click, click plus double click, click.
        mLastClicked = nullptr;
        // The click handler may have destroyed the node, so it is fetched again.
        if (Node* node = state.pressed.Get()) {
            Deliver(node, [](PointerHandler& h) { return h.OnDoubleClick(); });
        }
    } else {
        mLastClicked = state.pressed.Get();
        mLastClickTime = now;
    }
}

// Quads go to the list from back to front, so later ones cover earlier ones.
void UiSystem::BuildOverlay(render::DrawList2D& list, int screenWidth, int screenHeight) {
    SetScreenSize(screenWidth, screenHeight);
    std::vector<UiQuad> quads;
    for (const DrawEntry& e : CollectAll(mRoots)) {
        quads.clear();
        const float scale = e.root->GetPixelScale();
        e.widget->Fill(quads, scale);
        if (quads.empty()) {
            continue;
        }
        const Node& node = e.widget->GetNode();
        const Node& rootNode = e.root->GetNode();
        const Mat4 toRoot = rootNode.GetWorldToLocalMatrix() * node.GetLocalToWorldMatrix();
        // The draw list takes position and size where the entry holds four edges: (10, 20, 110,
        // 70) becomes (10, 20, 100, 50).
        const glm::vec4 clip(e.clipRect.x, e.clipRect.y, e.clipRect.z - e.clipRect.x,
                             e.clipRect.w - e.clipRect.y);
        if (e.clip && (clip.z <= 0.0f || clip.w <= 0.0f)) {
            continue;
        }
        for (const UiQuad& q : quads) {
            if (q.color.a <= 0.0f) {
                continue;
            }
            std::array<Vec2, 4> px{};
            for (size_t i = 0; i < 4; ++i) {
                const glm::vec4 p = toRoot * glm::vec4(q.corners[i], 0.0f, 1.0f);
                px[i] = e.root->LocalToScreen(Vec2(p));
                if (q.snap) {
                    // Rounds to whole pixels: 10.4 becomes 10 and 10.5 becomes 11.
                    px[i] = glm::floor(px[i] + 0.5f);
                }
            }
            list.AddQuad(px, q.uvs, q.color, q.texture, e.clip, clip);
        }
    }
}

}  // namespace engine::ui
