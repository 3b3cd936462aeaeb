/*
 * Maps a screen of any pixel size to an interface of fixed height, with the origin at the centre
 * and y up. SetScreenSize derives the pixel scale and the interface size, then lays out the
 * anchors again if either changed. Enabling registers the root with the scene's UiSystem, which
 * sets mSystem and supplies the screen size; disabling or destroying it unregisters.
 */
#include "engine/ui/UiRoot.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widget.h"

#include <algorithm>

namespace engine::ui {
namespace {

void UpdateTree(Node& node) {
    if (!node.IsActiveInHierarchy()) {
        return;
    }
    // A node's own widgets come before its children, so children anchored to it see its new size.
    for (Widget* w : node.GetComponents<Widget>()) {
        if (w->IsEnabled()) {
            w->UpdateAnchors();
        }
    }
    for (size_t i = 0; i < node.GetChildCount(); ++i) {
        UpdateTree(*node.GetChild(i));
    }
}

}  // namespace

// Registration and screen size stay behind; the copy gets its own when it is enabled.
UiRoot::UiRoot(const UiRoot& other)
    : Copyable<UiRoot>(other), mManualHeight(other.mManualHeight), mDepth(other.mDepth) {}

UiRoot::~UiRoot() {
    if (mSystem != nullptr) {
        mSystem->Unregister(*this);
    }
}

void UiRoot::SetManualHeight(int height) {
    mManualHeight = std::max(height, 1);
    // Runs the stored screen size through again to refresh the scale and layout.
    SetScreenSize(mScreenWidth, mScreenHeight);
}

void UiRoot::SetScreenSize(int widthPixels, int heightPixels) {
    mScreenWidth = std::max(widthPixels, 1);
    mScreenHeight = std::max(heightPixels, 1);
    // With 1920x1080 pixels and a manual height of 720 the scale is 1.5 and the interface size
    // 1280x720.
    const float scale = static_cast<float>(mScreenHeight) / static_cast<float>(mManualHeight);
    const Vec2 size(static_cast<float>(mScreenWidth) / scale, static_cast<float>(mManualHeight));
    const bool changed = scale != mPixelScale || size != mSize;
    mPixelScale = scale;
    mSize = size;
    if (changed && IsActiveAndEnabled()) {
        UpdateAllAnchors();
    }
}

// In that example pixel (0, 0) becomes (-640, 360); LocalToScreen is the inverse.
Vec2 UiRoot::ScreenToLocal(const Vec2& pixels) const {
    return Vec2((pixels.x - static_cast<float>(mScreenWidth) * 0.5f) / mPixelScale,
                (static_cast<float>(mScreenHeight) * 0.5f - pixels.y) / mPixelScale);
}

Vec2 UiRoot::LocalToScreen(const Vec2& local) const {
    return Vec2(static_cast<float>(mScreenWidth) * 0.5f + local.x * mPixelScale,
                static_cast<float>(mScreenHeight) * 0.5f - local.y * mPixelScale);
}

void UiRoot::UpdateAllAnchors() {
    UpdateTree(GetNode());
}

void UiRoot::OnEnable() {
    if (UiSystem* system = GetScene().GetService<UiSystem>()) {
        system->Register(*this);
    }
}

void UiRoot::OnDisable() {
    // Unregister clears mSystem, so the destructor does not unregister a second time.
    if (mSystem != nullptr) {
        mSystem->Unregister(*this);
    }
}

}  // namespace engine::ui
