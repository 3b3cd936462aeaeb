#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace engine::ui {

class UiSystem;

/// The root of one interface tree. It is the screen: its size is the screen's in interface
/// units, with the origin at the screen's centre and y up. The interface is designed for a
/// fixed height (720 units by default), so it scales with the screen's height and widens
/// with its aspect. Keep the node at the origin, unrotated and unscaled.
class UiRoot : public Copyable<UiRoot> {
public:
    UiRoot() = default;
    UiRoot(const UiRoot& other);
    ~UiRoot() override;

    int GetManualHeight() const { return mManualHeight; }
    void SetManualHeight(int height);
    /// Higher roots draw over lower ones and are hit first.
    int GetDepth() const { return mDepth; }
    void SetDepth(int depth) { mDepth = depth; }

    /// Screen pixels per interface unit.
    float GetPixelScale() const { return mPixelScale; }
    /// The screen in interface units.
    Vec2 GetSize() const { return mSize; }
    /// Applied by the toolkit when the screen changes; updates every anchor below.
    void SetScreenSize(int widthPixels, int heightPixels);

    /// Screen pixels (origin top-left, y down) to this root's space, and back.
    Vec2 ScreenToLocal(const Vec2& pixels) const;
    Vec2 LocalToScreen(const Vec2& local) const;

    /// Applies every widget's anchors below the root, parents before children.
    void UpdateAllAnchors();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;

    int mManualHeight = 720;
    int mDepth = 0;
    int mScreenWidth = 1280;
    int mScreenHeight = 720;
    float mPixelScale = 1.0f;
    Vec2 mSize{1280.0f, 720.0f};
    UiSystem* mSystem = nullptr;
};

}  // namespace engine::ui
