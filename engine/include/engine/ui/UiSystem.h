#pragma once

#include "engine/core/FrameSystem.h"
#include "engine/core/Object.h"
#include "engine/input/PlatformEvents.h"
#include "engine/math/Types.h"
#include "engine/render/DrawList2D.h"

#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {
class Node;
class Scene;
namespace render {
class Renderer;
}
}  // namespace engine

namespace engine::ui {

class Font;
class SpriteAtlas;
class UiRoot;
class Widget;

struct UiSettings {
    /// A font file to use instead of the system's CJK font (empty: find one).
    std::filesystem::path fontPath;
    /// Folder of extra sprite PNGs, each named by its file name without extension.
    std::filesystem::path spriteFolder;
    /// Real seconds between two clicks that make a double click.
    float doubleClickSeconds = 0.35f;
    /// Screen pixels the pointer must move while down before it counts as a drag.
    float dragThresholdPixels = 8.0f;
};

/// The widget toolkit of one scene: fonts and sprites, pointer input and drawing.
///
/// It listens to platform events (add it to the window's or a test's PlatformEventHub),
/// handles pointers in the frame's input phase, and draws every UiRoot's widgets as an
/// overlay of the renderer. Registers itself as the scene's UiSystem service. Without a
/// renderer (tests) the screen size is set by hand and BuildOverlay can be called directly.
class UiSystem final : public FrameSystem,
                       public render::OverlayPass,
                       public input::PlatformEventListener {
public:
    UiSystem(Scene& scene, render::Renderer* renderer, const UiSettings& settings = {});
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    /// Null when no font was found (labels then lay out with rough metrics, unseen).
    Font* GetDefaultFont() const { return mFont.get(); }
    void SetDefaultFont(std::shared_ptr<Font> font) { mFont = std::move(font); }
    SpriteAtlas& GetAtlas() { return *mAtlas; }

    /// Pixels; followed automatically from the renderer when there is one.
    void SetScreenSize(int width, int height);
    int GetScreenWidth() const { return mScreenWidth; }
    int GetScreenHeight() const { return mScreenHeight; }

    /// Fingers on the screen, plus one while the left mouse button is held (the desktop's
    /// finger).
    int GetTouchCount() const { return static_cast<int>(mPointers.size()); }
    /// Topmost raycast-target widget at a screen pixel, or null.
    Widget* HitTest(const Vec2& pixels) const;
    /// Every drawn widget of every root in draw order (bottom first).
    std::vector<Widget*> CollectWidgets() const;

    void OnPlatformEvent(const input::PlatformEvent& event) override;
    void OnInput() override;
    void BuildOverlay(render::DrawList2D& list, int screenWidth, int screenHeight) override;

    // Called by the roots themselves.
    void Register(UiRoot& root);
    void Unregister(UiRoot& root);

private:
    struct PointerState {
        Ref<Node> pressed;     // node the press went to (the hit widget's node)
        Ref<Node> dragTarget;  // node that took the drag start
        Vec2 start{0.0f};
        Vec2 last{0.0f};
        bool dragging = false;
    };

    void HandleDown(int64_t id, const Vec2& pixels);
    void HandleMove(int64_t id, const Vec2& pixels);
    void HandleUp(int64_t id, const Vec2& pixels, bool cancelled);
    float PixelScaleAt(const Node* node) const;
    UiRoot* RootOf(const Node* node) const;

    Scene& mScene;
    render::Renderer* mRenderer;
    UiSettings mSettings;
    std::shared_ptr<Font> mFont;
    std::unique_ptr<SpriteAtlas> mAtlas;
    std::vector<UiRoot*> mRoots;
    std::vector<input::PlatformEvent> mQueue;
    std::unordered_map<int64_t, PointerState> mPointers;
    Ref<Node> mLastClicked;
    double mLastClickTime = -1.0;
    int mScreenWidth = 1280;
    int mScreenHeight = 720;
};

}  // namespace engine::ui
